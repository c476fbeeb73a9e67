import QtQuick
import Kestrelvault

// One reason chip of the detail pane: blue for "Contains Text", orange for
// a keyword; filled and slightly larger while it is the active keyword.
Rectangle {
    id: tag
    property string reason
    property bool isActive: false
    readonly property color tint: reason === "Contains Text" ? Theme.blue : Theme.orange

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: isActive ? Theme.blue : Theme.withAlpha(tint, 0.2)
    scale: isActive ? 1.05 : 1.0
    // A critically damped spring of half a second for every change the
    // active flag makes: size, fill, lift.
    Behavior on scale { SpringAnimation { spring: 4; damping: 1.0 } }
    Behavior on color { ColorAnimation { duration: 500; easing.type: Easing.OutCubic } }

    // Lifted off the pane while active.
    SoftShadow {
        objectName: "activeTagShadow"
        z: -1
        anchors.fill: parent
        radius: 2
        cornerRadius: height / 2
        opacity: tag.isActive ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
    }

    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: tag.reason
        color: tag.isActive ? Theme.white : tag.tint
        font: Theme.font(Theme.captionSize, tag.isActive ? Font.Bold : Font.Medium)
    }
}
