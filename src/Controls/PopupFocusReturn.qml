import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Kestrelvault

// Gives the keyboard focus back to what held it when `popup` opened (the
// popup below, or the control that opened it). A closing popup hands the
// focus to the window's root item, where no key handler of the window's
// content hears it and Tab starts again from the window's first control;
// an ApplicationWindow keeps its content's focus, a plain Window does not.
// A popup opened from a menu's entry gives the focus back to what the menu
// would have: the menu closes just after, and the popup keeps the focus.
QtObject {
    id: keeper
    property T.Popup popup
    property Item focusBefore: null
    // Menus: an entry that opens another popup hands that popup the focus
    // the menu holds in trust.
    property bool handsOnFocus: false

    // Whether `item` lies in the popup's own content.
    function holds(item) {
        const content = popup && popup.contentItem ? popup.contentItem.parent : null
        for (let p = item; p && content; p = p.parent) {
            if (p === content)
                return true
        }
        return false
    }

    // Whether the focus, as the popup left it, lies on nothing or on an item
    // that holds `before` (the window's root, or a list whose row's button
    // opened the popup and which took the focus back from it).
    function fellAbove(focused, before) {
        if (focused === null)
            return true
        for (let p = before.parent; p; p = p.parent) {
            if (p === focused)
                return true
        }
        return false
    }

    readonly property Connections watcher: Connections {
        target: keeper.popup
        function onAboutToShow() {
            const w = keeper.popup.parent ? keeper.popup.parent.Window.window : null
            let before = w ? w.activeFocusItem : null
            const opener = PopupFocusChain.holderOf(before, keeper)
            if (opener && opener.handsOnFocus) {
                before = opener.focusBefore
                opener.focusBefore = null
            }
            keeper.focusBefore = before
            PopupFocusChain.opened(keeper)
        }
        function onClosed() {
            PopupFocusChain.closed(keeper)
            const before = keeper.focusBefore
            keeper.focusBefore = null
            const w = before ? before.Window.window : null
            if (w && before.visible && keeper.fellAbove(w.activeFocusItem, before))
                before.forceActiveFocus(Qt.PopupFocusReason)
        }
    }
}
