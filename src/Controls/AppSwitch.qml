import QtQuick
import QtQuick.Controls
import Kestrelvault

// The switch of every screen: the platform's switch with the one focus ring
// around its track. Space, Return and Enter flip the switch that holds the
// keyboard focus, as a click does.
Switch {
    id: control
    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()
    function press() {
        toggle()
        toggled()
        clicked()
    }
    FocusRing {
        parent: control.indicator
        target: control
        radius: height / 2
        outset: 2
    }
}
