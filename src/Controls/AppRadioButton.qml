import QtQuick
import QtQuick.Controls
import Kestrelvault

// The radio button of every screen: the platform's button with the one
// focus ring around its circle, its title in white. Space, Return and Enter
// choose the button that holds the keyboard focus, as a click does; on the
// chosen one they do nothing.
RadioButton {
    id: control
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()
    function press() {
        if (checked)
            return
        checked = true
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
        radius: height / 2
        outset: 2
    }
}
