pragma Singleton
import QtQuick

// The popups that are open now, each by its PopupFocusReturn, in the order
// they opened. A popup opened from an entry of a menu finds the menu here
// and takes over the item the menu would have given the focus back to, as
// the menu closes right after its entry was chosen.
QtObject {
    property var open: []

    function opened(keeper) {
        closed(keeper)
        open = open.concat([keeper])
    }
    function closed(keeper) {
        open = open.filter(k => k !== keeper)
    }
    // Whether a popup is open; one destroyed while open counts no more.
    function anyOpen() {
        return open.some(k => k && k.popup && k.popup.visible)
    }
    // Whether a modal popup is shown in `window`.
    function anyModalOpenIn(window) {
        return open.some(k => k && k.popup && k.popup.visible && k.popup.modal && k.popup.parent
                              && k.popup.parent.Window.window === window)
    }
    // Whether a modal popup opened after the one of `keeper` is still shown.
    function coveredByModal(keeper) {
        const at = open.indexOf(keeper)
        return at >= 0 && open.slice(at + 1).some(k => k && k.popup && k.popup.visible && k.popup.modal)
    }
    // The open popup, other than `except`, whose content holds `item`.
    function holderOf(item, except) {
        for (let i = open.length - 1; i >= 0; --i) {
            const k = open[i]
            if (!k || !k.popup)
                continue
            if (k !== except && k.holds(item))
                return k
        }
        return null
    }
}
