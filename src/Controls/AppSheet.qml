import QtQuick
import QtQuick.Controls

// The one sheet: a modal panel centred over the window. It takes the
// keyboard focus when it opens, so Escape closes it even while one of its
// fields is being typed in, and when it goes it gives the focus back to
// what held it before (the sheet below, or the control that opened it), so
// Escape and Ctrl+W keep working there. A click beside it does nothing. A
// sheet that must not be left while it works sets `closePolicy` to
// `Popup.NoAutoClose` for that time. Ctrl+W closes it as Escape does.
Popup {
    id: sheet
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    // Only the sheet that holds the focus answers, so Ctrl+W closes the top one.
    Shortcut {
        sequences: [StandardKey.Close]
        enabled: sheet.opened && sheet.activeFocus && (sheet.closePolicy & Popup.CloseOnEscape)
        onActivated: sheet.close()
    }

    // A closing popup hands the focus to the window's root item, where no
    // key handler of the window's content hears it.
    property Item focusBefore: null
    Connections {
        target: sheet
        function onAboutToShow() {
            const w = sheet.parent ? sheet.parent.Window.window : null
            sheet.focusBefore = w ? w.activeFocusItem : null
        }
        function onClosed() {
            const before = sheet.focusBefore
            sheet.focusBefore = null
            const w = before ? before.Window.window : null
            if (w && before.visible && (w.activeFocusItem === null || w.activeFocusItem === w.contentItem))
                before.forceActiveFocus(Qt.PopupFocusReason)
        }
    }
}
