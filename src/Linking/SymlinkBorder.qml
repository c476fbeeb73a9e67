import QtQuick
import QtQuick.Shapes
import Kestrelvault

// The dashed indigo frame of a row that stands for a symbolic link. Fill the
// row with it; with isSymlink false it draws nothing and takes no room.
Shape {
    id: border
    property bool isSymlink: false
    property real radius: 12
    readonly property real inset: 1

    visible: isSymlink

    ShapePath {
        id: outline
        strokeWidth: 2
        strokeColor: border.isSymlink ? Theme.symlinkIndigo : "transparent"
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 10
        strokeStyle: ShapePath.DashLine
        // In stroke widths: 6 points drawn, 3 points gap.
        dashPattern: [3, 1.5]
        dashOffset: 0

        readonly property real l: border.inset
        readonly property real t: border.inset
        readonly property real r: border.width - border.inset
        readonly property real b: border.height - border.inset
        readonly property real rad: Math.min(border.radius, (r - l) / 2, (b - t) / 2)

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
