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
    // What held it, nearest first: a row's control goes with its row when
    // a list is made anew, and the list is what gets the focus back then.
    property var holdersBefore: []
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
            const holders = []
            for (let p = before ? before.parent : null; p; p = p.parent)
                holders.push(p)
            keeper.holdersBefore = holders
            PopupFocusChain.opened(keeper)
        }
        function onClosed() {
            PopupFocusChain.closed(keeper)
            let before = keeper.focusBefore
            const holders = keeper.holdersBefore
            keeper.focusBefore = null
            keeper.holdersBefore = []
            if (before && !before.Window.window)
                before = holders.find(p => p && p.Window.window && p.activeFocusOnTab) ?? null
            const w = before ? before.Window.window : null
            if (!w || !keeper.fellAbove(w.activeFocusItem, before))
                return
            if (before.visible)
                before.forceActiveFocus(Qt.PopupFocusReason)
            else
                keeper.awaited = before
        }
    }

    // The control was hidden when the popup closed (a list behind a scan's
    // progress): it gets the focus back once it shows again, as long as the
    // focus has stayed where the closing left it or where the screen put it
    // meanwhile (FocusRescue's stand-in). Once it moves on, it stays.
    property Item awaited: null
    property Item standIn: null
    readonly property Connections awaitedWatcher: Connections {
        target: keeper.awaited
        function onVisibleChanged() {
            if (keeper.awaited && keeper.awaited.visible)
                Qt.callLater(keeper.giveBack)
        }
    }
    function giveBack() {
        const before = awaited
        const stand = standIn
        if (!before || !before.visible)
            return
        awaited = null
        standIn = null
        const w = before.Window.window
        const f = w ? w.activeFocusItem : null
        if (w && (fellAbove(f, before) || (stand !== null && f === stand)))
            before.forceActiveFocus(Qt.PopupFocusReason)
    }
    readonly property Item windowFocus: awaited ? awaited.Window.activeFocusItem : null
    onWindowFocusChanged: {
        const f = windowFocus
        if (!awaited || !f || fellAbove(f, awaited))
            return
        if (standIn === null) {
            standIn = f
        } else if (f !== standIn) {
            awaited = null
            standIn = null
        }
    }
}
