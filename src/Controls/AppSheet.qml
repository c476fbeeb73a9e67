import QtQuick
import QtQuick.Controls

// The one sheet: a modal panel centred over the window. It takes the
// keyboard focus when it opens, so Escape closes it even while one of its
// fields is being typed in, and it gives the focus back to the sheet below
// when a sheet opened over it goes. A click beside it does nothing. A sheet
// that must not be left while it works sets `closePolicy` to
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
}
