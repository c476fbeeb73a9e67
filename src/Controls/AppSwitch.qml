import QtQuick
import QtQuick.Controls
import Kestrelvault

// The switch of every screen: the platform's switch with the one focus ring
// around its track. Space, Return and Enter flip the switch that holds the
// keyboard focus, as a click does. Its title is plain text, as the style's
// own label would read it as markup.
Switch {
    id: control
    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()
    function press() {
        toggle()
        toggled()
        clicked()
    }
    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        textFormat: Text.PlainText
        text: control.text
        color: control.enabled ? Theme.white : Theme.disabledText
        font: control.font
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    FocusRing {
        parent: control.indicator
        target: control
        radius: height / 2
        outset: 2
    }
}
