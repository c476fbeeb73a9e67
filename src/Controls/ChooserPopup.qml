import QtQuick
import QtQuick.Controls
import Kestrelvault

// The frame of the folder and file choosers: a dark modal popup centred
// over the window, at most 760 × 520, that gives the focus back where it
// was when it goes and reports `canceled` when it closes unanswered.
Popup {
    id: chooser
    // The sentence at the top that says what the choice is for.
    property string title
    // Set once the user answered, so that the close is no cancel.
    property bool answered: false

    signal canceled()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 60 : 760, 760)
    height: Math.min(parent ? parent.height - 60 : 520, 520)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: chooser }
    readonly property HiddenWhileClosed contentHidden: HiddenWhileClosed { popup: chooser }
    onClosed: if (!answered) canceled()

    Overlay.modal: Rectangle { color: Theme.withAlpha(Theme.black, 0.45) }
    background: Rectangle { color: Theme.alertBackground; radius: 12; border.color: Theme.menuBorder }
}
