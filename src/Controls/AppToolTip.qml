import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// The tooltip of every control: the style's look, its text always plain, as
// a tooltip often quotes a name or a path. configureEngine makes it the one
// instance that `ToolTip.text` and `ToolTip.show()` use.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 3

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: 6
    padding: 6

    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        objectName: "toolTipText"
        textFormat: Text.PlainText
        text: control.text
        font: control.font
        wrapMode: Text.Wrap
        color: control.palette.toolTipText
    }

    // A tip still waiting out its delay when its control leaves the window
    // (a screen taken out while the pointer rests on it) is dropped there:
    // the wait may run out before the control is gone, with no window to
    // open in.
    Connections {
        target: control.parent
        function onWindowChanged(window) {
            if (!window)
                control.close()
        }
    }

    background: Rectangle {
        border.color: control.palette.dark
        color: control.palette.toolTipBase
    }
}
