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
    // The platform's small box: blue with a white tick when ticked, dark
    // with a grey edge when not (the style's own box is a large light
    // square, drawn from a palette that windows other than the main one
    // leave light).
    indicator: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 4
        color: control.checked ? Theme.calmBlue : Theme.controlBackground
        border.color: control.checked ? Theme.calmBlue : Theme.gray
        opacity: control.enabled ? 1 : 0.5
        SymbolIcon {
            anchors.centerIn: parent
            visible: control.checked
            name: "checkmark"
            size: 12
            color: Theme.white
        }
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
