import QtQuick
import QtQuick.Shapes

// An arrow's head: a filled triangle, pointing up before it is turned, the
// size of a 16-point glyph, centred on the arrow's tip and turned along the
// arrow from `tail` to `tip` (view points). The drawn arrow and the live
// one share it.
Shape {
    id: head
    property point tail
    property point tip
    property color color
    x: tip.x - 7
    y: tip.y - 7
    width: 14
    height: 14
    rotation: Math.atan2(tip.y - tail.y, tip.x - tail.x) * 180 / Math.PI + 90
    transformOrigin: Item.Center
    ShapePath {
        strokeColor: "transparent"
        fillColor: head.color
        startX: 7; startY: 0
        PathLine { x: 14; y: 14 }
        PathLine { x: 0; y: 14 }
        PathLine { x: 7; y: 0 }
    }
}
