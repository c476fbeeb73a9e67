import QtQuick
import QtQuick.Controls

// Gives the keyboard focus back to what held it when `popup` opened (the
// popup below, or the control that opened it). A closing popup hands the
// focus to the window's root item, where no key handler of the window's
// content hears it and Tab starts again from the window's first control;
// an ApplicationWindow keeps its content's focus, a plain Window does not.
QtObject {
    id: keeper
    property QtObject popup
    property Item focusBefore: null

    readonly property Connections watcher: Connections {
        target: keeper.popup
        function onAboutToShow() {
            const w = keeper.popup.parent ? keeper.popup.parent.Window.window : null
            keeper.focusBefore = w ? w.activeFocusItem : null
        }
        function onClosed() {
            const before = keeper.focusBefore
            keeper.focusBefore = null
            const w = before ? before.Window.window : null
            if (w && before.visible && (w.activeFocusItem === null || w.activeFocusItem === w.contentItem))
                before.forceActiveFocus(Qt.PopupFocusReason)
        }
    }
}
