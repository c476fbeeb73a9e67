import QtQuick
import QtQuick.Controls
import Kestrelvault

// The check box of every screen: the platform's box with the one focus ring
// around it, its title in white. Space, Return and Enter tick the box that
// holds the keyboard focus, as a click does.
CheckBox {
    id: control
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()
    function press() {
        toggle()
        toggled()
        clicked()
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        textFormat: Text.PlainText
        text: control.text
        color: control.enabled ? Theme.white : Theme.disabledText
        font: control.font
        verticalAlignment: Text.AlignVCenter
    }
    FocusRing {
        parent: control.indicator
        target: control
        radius: 4
        outset: 2
    }
}
