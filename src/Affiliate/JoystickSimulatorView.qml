import QtQuick
import QtQuick.Shapes
import Kestrelvault

// A still model of the swipe game's joystick for the hand creator: it only
// draws the stick where the creator puts it (already clamped there) and
// takes no input; the creator draws the hand picture over it.
Item {
    id: sim
    objectName: "joystickSimulator"

    // Displacement of the stick from the centre, in points, y downward.
    property size stickOffset: Qt.size(0, 0)
    property real baseSize: 160
    property real stickSize: 70

    implicitWidth: baseSize
    implicitHeight: baseSize

    readonly property real cx: width / 2
    readonly property real cy: height / 2

    // Soft round shadow: a radial fade standing in for a blurred disc.
    component SoftDisc: Shape {
        id: disc
        property real diameter: 50
        property real blur: 8
        property color tint: "black"
        readonly property real outer: diameter / 2 + blur
        width: outer * 2
        height: outer * 2
        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: disc.outer; centerY: disc.outer; centerRadius: disc.outer
                focalX: disc.outer; focalY: disc.outer; focalRadius: 0
                GradientStop { position: 0; color: disc.tint }
                GradientStop { position: Math.max(0, (disc.diameter / 2 - disc.blur) / disc.outer); color: disc.tint }
                GradientStop { position: 1; color: Qt.rgba(disc.tint.r, disc.tint.g, disc.tint.b, 0) }
            }
            PathAngleArc { centerX: disc.outer; centerY: disc.outer; radiusX: disc.outer; radiusY: disc.outer; startAngle: 0; sweepAngle: 360 }
        }
    }

    // 1. Base, with its two shadows behind it.
    SoftDisc {
        diameter: sim.baseSize; blur: 10; tint: Qt.rgba(0, 0, 0, 0.8)
        x: sim.cx - width / 2; y: sim.cy - height / 2 + 5
    }
    SoftDisc {
        diameter: sim.baseSize; blur: 1; tint: Qt.rgba(1, 1, 1, 0.05)
        x: sim.cx - width / 2; y: sim.cy - height / 2 + 1
    }
    Shape {
        objectName: "simulatorBase"
        x: sim.cx - sim.baseSize / 2
        y: sim.cy - sim.baseSize / 2
        width: sim.baseSize
        height: sim.baseSize
        // Multisampled only on the GPU: the software renderer smooths paths
        // itself, and its layers lose part of the shape at fractional scales.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        ShapePath {
            strokeColor: Qt.rgba(0, 0, 0, 0.8)
            strokeWidth: 1
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: sim.baseSize; y2: sim.baseSize
                GradientStop { position: 0; color: Qt.rgba(0.15, 0.15, 0.15, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.1, 0.1, 0.1, 1) }
            }
            PathAngleArc { centerX: sim.baseSize / 2; centerY: sim.baseSize / 2; radiusX: sim.baseSize / 2; radiusY: sim.baseSize / 2; startAngle: 0; sweepAngle: 360 }
        }
    }

    // 2. The four direction arrows, never lit here.
    DirectionArrow { objectName: "simulatorArrowUp"; x: sim.cx - width / 2; y: sim.cy - height / 2 - 60; icon: "arrow.up"; color: Theme.blue; active: false }
    DirectionArrow { objectName: "simulatorArrowDown"; x: sim.cx - width / 2; y: sim.cy - height / 2 + 60; icon: "arrow.down"; color: Theme.orange; active: false }
    DirectionArrow { objectName: "simulatorArrowLeft"; x: sim.cx - width / 2 - 60; y: sim.cy - height / 2; icon: "arrow.left"; color: Theme.red; active: false }
    DirectionArrow { objectName: "simulatorArrowRight"; x: sim.cx - width / 2 + 60; y: sim.cy - height / 2; icon: "arrow.right"; color: Theme.green; active: false }

    // 3. The shaft from the centre to the stick, drawn as in the game.
    Shape {
        objectName: "simulatorShaft"
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(0.2, 0.2, 0.2, 1)
            strokeWidth: 15
            capStyle: ShapePath.FlatCap
            fillColor: "transparent"
            startX: sim.cx; startY: sim.cy
            PathLine { x: sim.cx + sim.stickOffset.width; y: sim.cy + sim.stickOffset.height }
        }
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.1)
            strokeWidth: 2
            capStyle: ShapePath.FlatCap
            fillColor: "transparent"
            startX: sim.cx; startY: sim.cy
            PathLine { x: sim.cx + sim.stickOffset.width; y: sim.cy + sim.stickOffset.height }
        }
    }

    // 4. The stick group.
    SoftDisc {
        objectName: "simulatorContactShadow"
        diameter: 50; blur: 8; tint: Qt.rgba(0, 0, 0, 0.3)
        x: sim.cx - width / 2 + sim.stickOffset.width * 0.5
        y: sim.cy - height / 2 + sim.stickOffset.height * 0.5 + 15
    }
    Rectangle {
        objectName: "simulatorSocket"
        width: 40; height: 40; radius: 20
        x: sim.cx - 20; y: sim.cy - 20
        color: Qt.rgba(0.2, 0.2, 0.2, 1)
    }
    Item {
        id: knob
        objectName: "simulatorKnob"
        width: sim.stickSize
        height: sim.stickSize
        x: sim.cx - width / 2
        y: sim.cy - height / 2
        // Moved first, then tilted about the resting centre, so the knob
        // leans toward where it is pushed.
        transform: [
            Translate { x: sim.stickOffset.width; y: sim.stickOffset.height },
            Rotation {
                origin.x: knob.width / 2; origin.y: knob.height / 2
                axis { x: 1; y: 0; z: 0 }
                angle: sim.stickOffset.height / 5
            },
            Rotation {
                origin.x: knob.width / 2; origin.y: knob.height / 2
                axis { x: 0; y: 1; z: 0 }
                angle: -sim.stickOffset.width / 5
            }
        ]

        SoftDisc {
            diameter: sim.stickSize; blur: 4; tint: Qt.rgba(0, 0, 0, 0.3)
            x: knob.width / 2 - width / 2; y: knob.height / 2 - height / 2 + 4
        }
        Rectangle {
            // Outer disc.
            anchors.fill: parent
            radius: width / 2
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0.25, 0.25, 0.25, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.15, 0.15, 0.15, 1) }
            }
        }
        Shape {
            // Its dashed border, inside the edge.
            anchors.fill: parent
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.samples: 4
            ShapePath {
                strokeColor: Qt.rgba(0.1, 0.1, 0.1, 1)
                strokeWidth: 2
                strokeStyle: ShapePath.DashLine
                dashPattern: [1, 1.5]
                dashOffset: 0
                capStyle: ShapePath.FlatCap
                joinStyle: ShapePath.MiterJoin
                miterLimit: 10
                fillColor: "transparent"
                PathAngleArc { centerX: sim.stickSize / 2; centerY: sim.stickSize / 2; radiusX: sim.stickSize / 2 - 1; radiusY: sim.stickSize / 2 - 1; startAngle: 0; sweepAngle: 360 }
            }
        }
        Shape {
            // Inner cap.
            readonly property real d: sim.stickSize * 0.85
            x: (knob.width - d) / 2
            y: (knob.height - d) / 2
            width: d
            height: d
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.samples: 4
            ShapePath {
                strokeColor: Qt.rgba(1, 1, 1, 0.05)
                strokeWidth: 1
                fillGradient: RadialGradient {
                    centerX: sim.stickSize * 0.425; centerY: sim.stickSize * 0.425; centerRadius: sim.stickSize * 0.5
                    focalX: sim.stickSize * 0.425; focalY: sim.stickSize * 0.425; focalRadius: 5
                    GradientStop { position: 0; color: Qt.rgba(0.12, 0.12, 0.12, 1) }
                    GradientStop { position: 1; color: Qt.rgba(0.18, 0.18, 0.18, 1) }
                }
                PathAngleArc { centerX: sim.stickSize * 0.425; centerY: sim.stickSize * 0.425; radiusX: sim.stickSize * 0.425; radiusY: sim.stickSize * 0.425; startAngle: 0; sweepAngle: 360 }
            }
        }
    }
}
