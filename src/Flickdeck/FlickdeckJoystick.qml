import QtQuick
import QtQuick.Shapes
import Kestrelvault
import Kestrelvault.Core

// The on-screen joystick: pull the stick up (tetherfold), down (tidyloom),
// left (trash) or right (keep) and let go. It reports the direction once per
// drag, at release, and never by itself decides anything.
//
// The host binds translationX/translationY to its shared drag offset and
// writes the offset back in onTranslationRequested; a host that does not
// handle it leaves the joystick moving its own offset.
Item {
    id: stick
    objectName: "flickdeckJoystick"

    // The raw drag offset, in points.
    property real translationX: 0
    property real translationY: 0
    // The joystick asks the host to move the offset (each drag change, and
    // to zero at release).
    signal translationRequested(real x, real y)
    // Once per drag that ends beyond 50 points: "keep", "trash", "tetherfold" or "tidyloom".
    signal action(string name)

    readonly property real baseSize: 160
    readonly property real stickSize: 70
    readonly property real maxExtension: 50
    property bool isDragging: false

    // The hand drawn on the stick, chosen in the hand settings; a missing
    // hand or picture shows the grey "?" badge.
    property url handSource: HandPackService.revision >= 0 ? HandPackService.imageSource(Settings.selectedHandId) : ""
    readonly property bool isLeftHand: Settings.joystickLeftHand

    readonly property size stickOffset: FlickdeckRules.stickOffset(translationX, translationY)
    readonly property string activeDirection: FlickdeckRules.joystickDirection(translationX, translationY)
    readonly property bool displaced: stickOffset.width !== 0 || stickOffset.height !== 0

    function requestTranslation(x, y) {
        stick.translationRequested(x, y)
        // Without a host that takes it, the joystick keeps the offset itself.
        if (stick.translationX !== x || stick.translationY !== y) {
            stick.translationX = x
            stick.translationY = y
        }
    }

    implicitWidth: baseSize
    implicitHeight: baseSize
    width: baseSize
    height: baseSize

    // Base plate: its two shadows (a thin light edge below, a deep dark
    // one), then the plate, lit from the top leading corner.
    SoftShadow {
        objectName: "joystickPlateShadow"
        anchors.fill: parent
        cornerRadius: width / 2
        radius: 10
        offsetY: 5
        color: Theme.withAlpha(Theme.black, 0.8)
    }
    SoftShadow {
        anchors.fill: parent
        cornerRadius: width / 2
        radius: 1
        offsetY: 1
        color: Theme.withAlpha(Theme.white, 0.05)
    }
    Shape {
        id: plate
        objectName: "joystickPlate"
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeColor: Qt.rgba(0, 0, 0, 0.8)
            strokeWidth: 1
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: stick.baseSize; y2: stick.baseSize
                GradientStop { position: 0; color: Qt.rgba(0.15, 0.15, 0.15, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.1, 0.1, 0.1, 1) }
            }
            PathAngleArc {
                centerX: stick.baseSize / 2; centerY: stick.baseSize / 2
                radiusX: stick.baseSize / 2; radiusY: stick.baseSize / 2
                startAngle: 0; sweepAngle: 360
            }
        }
    }

    DirectionArrow { objectName: "arrowUp"; x: stick.baseSize / 2 - width / 2; y: stick.baseSize / 2 - height / 2 - 60; icon: "arrow.up"; color: Theme.blue; active: stick.activeDirection === "tetherfold" }
    DirectionArrow { objectName: "arrowDown"; x: stick.baseSize / 2 - width / 2; y: stick.baseSize / 2 - height / 2 + 60; icon: "arrow.down"; color: Theme.orange; active: stick.activeDirection === "tidyloom" }
    DirectionArrow { objectName: "arrowLeft"; x: stick.baseSize / 2 - width / 2 - 60; y: stick.baseSize / 2 - height / 2; icon: "arrow.left"; color: Theme.red; active: stick.activeDirection === "trash" }
    DirectionArrow { objectName: "arrowRight"; x: stick.baseSize / 2 - width / 2 + 60; y: stick.baseSize / 2 - height / 2; icon: "arrow.right"; color: Theme.green; active: stick.activeDirection === "keep" }

    // The shaft from the base's centre to the knob.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(0.2, 0.2, 0.2, 1)
            strokeWidth: 15
            capStyle: ShapePath.FlatCap
            startX: stick.baseSize / 2; startY: stick.baseSize / 2
            PathLine { x: stick.baseSize / 2 + knobGroup.offsetX; y: stick.baseSize / 2 + knobGroup.offsetY }
        }
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.1)
            strokeWidth: 2
            capStyle: ShapePath.FlatCap
            startX: stick.baseSize / 2; startY: stick.baseSize / 2
            PathLine { x: stick.baseSize / 2 + knobGroup.offsetX; y: stick.baseSize / 2 + knobGroup.offsetY }
        }
    }

    // The stick group, moved as a whole by the stick offset.
    Item {
        id: knobGroup
        objectName: "joystickKnob"
        width: stick.baseSize
        height: stick.baseSize
        property real offsetX: stick.stickOffset.width
        property real offsetY: stick.stickOffset.height
        // Follows the pull quickly while dragging, springs back after release.
        Behavior on offsetX { SpringAnimation { spring: stick.isDragging ? 12 : 5; damping: stick.isDragging ? 0.6 : 0.35; epsilon: 0.25 } }
        Behavior on offsetY { SpringAnimation { spring: stick.isDragging ? 12 : 5; damping: stick.isDragging ? 0.6 : 0.35; epsilon: 0.25 } }
        transform: Translate { x: knobGroup.offsetX; y: knobGroup.offsetY }

        // Drop blob: a 50-point black disc at 60 %, blurred by 8 points. The
        // blur of a disc is drawn as its radial fall-off, so it costs a
        // plain fill in every renderer.
        Shape {
            id: blob
            objectName: "joystickDropBlob"
            readonly property real reach: 25 + 3 * 8
            width: 2 * reach; height: 2 * reach
            x: stick.baseSize / 2 - reach + 0.5 * knobGroup.offsetX
            y: stick.baseSize / 2 - reach + 0.5 * knobGroup.offsetY + 15
            ShapePath {
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: blob.reach; centerY: blob.reach; centerRadius: blob.reach
                    focalX: blob.reach; focalY: blob.reach
                    GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.5995) }
                    GradientStop { position: 0.163; color: Qt.rgba(0, 0, 0, 0.5899) }
                    GradientStop { position: 0.245; color: Qt.rgba(0, 0, 0, 0.5688) }
                    GradientStop { position: 0.327; color: Qt.rgba(0, 0, 0, 0.5218) }
                    GradientStop { position: 0.408; color: Qt.rgba(0, 0, 0, 0.4404) }
                    GradientStop { position: 0.469; color: Qt.rgba(0, 0, 0, 0.3592) }
                    GradientStop { position: 0.51; color: Qt.rgba(0, 0, 0, 0.3) }
                    GradientStop { position: 0.551; color: Qt.rgba(0, 0, 0, 0.2408) }
                    GradientStop { position: 0.612; color: Qt.rgba(0, 0, 0, 0.1596) }
                    GradientStop { position: 0.694; color: Qt.rgba(0, 0, 0, 0.0782) }
                    GradientStop { position: 0.776; color: Qt.rgba(0, 0, 0, 0.0312) }
                    GradientStop { position: 0.878; color: Qt.rgba(0, 0, 0, 0.0073) }
                    GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0) }
                }
                PathAngleArc { centerX: blob.reach; centerY: blob.reach; radiusX: blob.reach; radiusY: blob.reach; startAngle: 0; sweepAngle: 360 }
            }
        }
        // Neck.
        Rectangle {
            width: 40; height: 40; radius: 20
            anchors.centerIn: parent
            color: Qt.rgba(0.2, 0.2, 0.2, 1)
        }
        // Knob, over its shadow.
        SoftShadow {
            objectName: "joystickKnobShadow"
            width: stick.stickSize; height: stick.stickSize
            anchors.centerIn: parent
            cornerRadius: width / 2
            radius: 4
            offsetY: 4
            color: Theme.withAlpha(Theme.black, 0.6)
        }
        Rectangle {
            id: knob
            width: stick.stickSize; height: stick.stickSize; radius: width / 2
            anchors.centerIn: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0.25, 0.25, 0.25, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.15, 0.15, 0.15, 1) }
            }
            // The dashed rim, 2 on and 3 off, just inside the edge.
            Shape {
                objectName: "joystickKnobRim"
                anchors.fill: parent
                antialiasing: true
                ShapePath {
                    id: rim
                    objectName: "joystickKnobRimPath"
                    fillColor: "transparent"
                    strokeColor: Qt.rgba(0.1, 0.1, 0.1, 1)
                    strokeWidth: 2
                    strokeStyle: ShapePath.DashLine
                    dashPattern: [1, 1.5]
                    capStyle: ShapePath.FlatCap
                    PathAngleArc {
                        centerX: stick.stickSize / 2; centerY: stick.stickSize / 2
                        radiusX: stick.stickSize / 2 - 1; radiusY: stick.stickSize / 2 - 1
                        startAngle: 0; sweepAngle: 360
                    }
                }
            }
            // The cap: lighter towards its rim.
            Shape {
                anchors.fill: parent
                antialiasing: true
                ShapePath {
                    strokeColor: Qt.rgba(1, 1, 1, 0.05)
                    strokeWidth: 1
                    fillGradient: RadialGradient {
                        centerX: stick.stickSize / 2; centerY: stick.stickSize / 2; centerRadius: stick.stickSize / 2
                        focalX: stick.stickSize / 2; focalY: stick.stickSize / 2; focalRadius: 5
                        GradientStop { position: 0; color: Qt.rgba(0.12, 0.12, 0.12, 1) }
                        GradientStop { position: 1; color: Qt.rgba(0.18, 0.18, 0.18, 1) }
                    }
                    PathAngleArc {
                        centerX: stick.stickSize / 2; centerY: stick.stickSize / 2
                        radiusX: stick.stickSize * 0.85 / 2; radiusY: stick.stickSize * 0.85 / 2
                        startAngle: 0; sweepAngle: 360
                    }
                }
            }
        }
        // The stick: a grey line from the knob's centre along the pull.
        Shape {
            objectName: "joystickStickLine"
            anchors.fill: parent
            visible: stick.displaced || stick.isDragging
            antialiasing: true
            ShapePath {
                strokeColor: Theme.gray
                strokeWidth: 10
                capStyle: ShapePath.RoundCap
                fillColor: "transparent"
                startX: stick.baseSize / 2; startY: stick.baseSize / 2
                PathLine { x: stick.baseSize / 2 + knobGroup.offsetX; y: stick.baseSize / 2 + knobGroup.offsetY }
            }
        }
        // The hand, or the "?" badge when there is none.
        Image {
            id: hand
            objectName: "joystickHand"
            visible: String(stick.handSource) !== "" && status === Image.Ready
            source: stick.handSource
            width: 120; height: 180
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 240
            sourceSize.height: 360
            asynchronous: true
            mirror: stick.isLeftHand
            // Moved by the offset inside the group that the offset moves
            // already, so it leads the knob along the pull.
            x: stick.baseSize / 2 - width / 2 + knobGroup.offsetX + (stick.isLeftHand ? -20 : 20)
            y: stick.baseSize / 2 - height / 2 + knobGroup.offsetY + 40
            opacity: stick.displaced || stick.isDragging ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        }
        Rectangle {
            objectName: "joystickHandBadge"
            visible: !hand.visible
            width: 50; height: 50; radius: 25
            x: stick.baseSize / 2 - 25 + 20
            y: stick.baseSize / 2 - 25 + 40
            color: Theme.withAlpha(Theme.gray, 0.5)
            opacity: stick.displaced ? 1 : 0
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "?"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
        }

    }

    // Where the stick is taken hold of. It stays put while the knob moves,
    // so the drag is measured against the base, not the moving knob.
    Item {
        objectName: "joystickGrabArea"
        width: stick.stickSize
        height: stick.stickSize
        anchors.centerIn: parent
        DragHandler {
            id: drag
            target: null
            dragThreshold: 10
            onActiveChanged: {
                if (active) {
                    stick.isDragging = true
                } else {
                    stick.isDragging = false
                    const direction = FlickdeckRules.joystickDirection(stick.translationX, stick.translationY)
                    if (direction !== "")
                        stick.action(direction)
                    stick.requestTranslation(0, 0)
                }
            }
            onTranslationChanged: if (active) stick.requestTranslation(translation.x, translation.y)
        }
    }

    // For the keyboard and screen readers the joystick is one control: a
    // Tab stop while `keysReachable`, on which an arrow key decides its
    // direction once, as a drag let go that far does. A host that takes the
    // arrows first (the test view's key monitor) keeps them.
    property bool keysReachable: true
    property string keysHelp: "Arrow keys: Left Delete, Right Keep, Up External, Down Sort."
    activeFocusOnTab: keysReachable
    Accessible.role: Accessible.Button
    Accessible.name: "Joystick"
    Accessible.description: keysHelp
    Accessible.focusable: true
    Keys.onPressed: (event) => {
        const direction = event.key === Qt.Key_Left ? "trash"
                        : event.key === Qt.Key_Right ? "keep"
                        : event.key === Qt.Key_Up ? "tetherfold"
                        : event.key === Qt.Key_Down ? "tidyloom" : ""
        if (direction === "" || event.modifiers !== Qt.NoModifier)
            return
        event.accepted = true
        if (!event.isAutoRepeat && !stick.isDragging)
            stick.action(direction)
    }
    FocusRing { radius: width / 2 }

    // The ring around the whole control.
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: Theme.yellow
    }
}
