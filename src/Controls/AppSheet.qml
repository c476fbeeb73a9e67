import QtQuick
import QtQuick.Controls
import Kestrelvault

// The one sheet: a modal panel centred over the window. It takes the
// keyboard focus when it opens, so Escape closes it even while one of its
// fields is being typed in, and when it goes it gives the focus back to
// what held it before (the sheet below, or the control that opened it), so
// Escape and Ctrl+W keep working there. A click beside it does nothing. A
// sheet that must not be left while it works sets `closePolicy` to
// `Popup.NoAutoClose` for that time. Ctrl+W closes it as Escape does.
// Its `title` names its dialog to screen readers.
Popup {
    id: sheet
    parent: Overlay.overlay
    anchors.centerIn: parent
    // While a modal popup stands over it (a sheet, an alert, a folder
    // picker), this sheet is not modal itself: the overlay lets every modal
    // popup below the top one swallow the wheel events meant for the top
    // one, so its lists would not scroll. The top one still blocks the
    // window, and the dimming stays as it was.
    modal: !PopupFocusChain.coveredByModal(focusReturn)
    dim: true
    // The overlay's own dimming of a modal popup: its shadow colour at half.
    Overlay.modeless: Rectangle { color: Theme.withAlpha(Theme.black, 0.5) }
    focus: true
    closePolicy: Popup.CloseOnEscape
    // What a screen reader says of the sheet: its heading, word for word.
    property string title

    // Only the sheet that holds the focus answers, so Ctrl+W closes the top one.
    Shortcut {
        sequences: [StandardKey.Close]
        enabled: sheet.opened && sheet.activeFocus && (sheet.closePolicy & Popup.CloseOnEscape)
        onActivated: sheet.close()
    }

    // The focus never rests on the sheet's frame or its content's holder
    // (a view's loader) while it is open: left there on opening, or when the control that held it is hidden or
    // disabled (the drives arrive and the empty state goes), it goes on to
    // the sheet's first control, so a screen reader hears a control and Tab
    // goes on from there.
    readonly property Item frame: contentItem ? contentItem.parent : null
    readonly property Item windowFocus: frame && opened ? frame.Window.activeFocusItem : null
    readonly property bool focusLost: windowFocus !== null
                                      && (windowFocus === frame || windowFocus === contentItem
                                          || (focusReturn.holds(windowFocus) && !(windowFocus.visible && windowFocus.enabled)))
    onFocusLostChanged: if (focusLost) Qt.callLater(sheet.focusFirstControl)
    onOpened: focusFirstControl()
    // A sheet that shows no control yet (a check in progress) hands the
    // focus on once one appears.
    readonly property Timer focusRetry: Timer {
        running: sheet.opened && sheet.focusLost
        interval: 150
        repeat: true
        onTriggered: sheet.focusFirstControl()
    }
    function focusFirstControl() {
        if (!sheet.opened || !sheet.focusLost)
            return
        let item = frame.nextItemInFocusChain(true)
        for (let n = 0; item && sheet.focusReturn.holds(item) && n < 500; ++n) {
            if (item.visible && item.enabled) {
                item.forceActiveFocus(Qt.TabFocusReason)
                return
            }
            item = item.nextItemInFocusChain(true)
        }
    }

    // When it goes, the focus goes back where it was.
    readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: sheet }
    readonly property HiddenWhileClosed contentHidden: HiddenWhileClosed { popup: sheet }
}
