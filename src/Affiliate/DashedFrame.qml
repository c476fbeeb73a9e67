import QtQuick
import QtQuick.Shapes
import Kestrelvault

// A rounded frame drawn inside its item: a 2-point line dashed 5 on, 5 off,
// with butt caps, in the secondary colour.
Shape {
    id: frame
    property real radius: 12
    property color color: Theme.secondaryText
    readonly property real inset: 1

    ShapePath {
        id: outline
        strokeWidth: 2
        strokeColor: frame.color
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        strokeStyle: ShapePath.DashLine
        // In stroke widths.
        dashPattern: [2.5, 2.5]

        readonly property real l: frame.inset
        readonly property real t: frame.inset
        readonly property real r: frame.width - frame.inset
        readonly property real b: frame.height - frame.inset
        readonly property real rad: Math.max(0, Math.min(frame.radius - frame.inset, (r - l) / 2, (b - t) / 2))

        startX: l + rad; startY: t
        PathLine { x: outline.r - outline.rad; y: outline.t }
        PathArc { x: outline.r; y: outline.t + outline.rad; radiusX: outline.rad; radiusY: outline.rad }
        PathLine { x: outline.r; y: outline.b - outline.rad }
        PathArc { x: outline.r - outline.rad; y: outline.b; radiusX: outline.rad; radiusY: outline.rad }
        PathLine { x: outline.l + outline.rad; y: outline.b }
        PathArc { x: outline.l; y: outline.b - outline.rad; radiusX: outline.rad; radiusY: outline.rad }
        PathLine { x: outline.l; y: outline.t + outline.rad }
        PathArc { x: outline.l + outline.rad; y: outline.t; radiusX: outline.rad; radiusY: outline.rad }
    }
}
