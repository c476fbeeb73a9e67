import QtQuick
import Kestrelvault

// The glyph of one joystick direction: dim until its direction is active,
// then in its colour, glowing and a little larger.
Item {
    id: arrow
    property string icon
    property color color
    property bool active: false
    implicitWidth: 24
    implicitHeight: 24
    scale: active ? 1.2 : 1.0
    Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

    SymbolIcon {
        anchors.centerIn: parent
        name: arrow.icon
        size: 20
        color: arrow.active ? arrow.color : Theme.withAlpha(Theme.white, 0.1)
        // The glow: the arrow's own colour, soft, around the glyph.
        glowColor: arrow.active ? Theme.withAlpha(arrow.color, 0.6) : "transparent"
        glowRadius: 5
    }
}
