import QtQuick
import Kestrelvault

// The glyph of one joystick direction, in the heaviest weight of the text
// face: dim until its direction is active, then in its colour, glowing and
// a little larger.
Item {
    id: arrow
    property string icon
    property color color
    property bool active: false
    implicitWidth: 24
    implicitHeight: 24
    scale: active ? 1.2 : 1.0
    Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

    Text {
        id: glyph
        objectName: "directionGlyph"
        // A symbol drawn with the face's glyph, not a text to read: dim by
        // design until its direction is active, and not read out.
        readonly property bool drawnSymbol: true
        Accessible.ignored: true
        anchors.centerIn: parent
        textFormat: Text.PlainText
        // The face's own arrows, so the weight is the face's black.
        text: ({ "arrow.up": "\u2191", "arrow.down": "\u2193", "arrow.left": "\u2190", "arrow.right": "\u2192" })[arrow.icon] || ""
        font: Theme.font(20, Font.Black)
        color: arrow.active ? arrow.color : Theme.withAlpha(Theme.white, 0.1)
        // The glow: the arrow's own colour, soft, around the glyph.
        TextGlow {
            visible: arrow.active
            color: Theme.withAlpha(arrow.color, 0.6)
            radius: 5
        }
    }
}
