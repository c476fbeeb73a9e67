import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Kestrelvault

// The finder's picture while there is nothing to list: a round hero that
// breathes and floats in a soft glow, a turning ring while a scan runs, and
// one line below. Everything scales with the area it is given.
Item {
    id: zero
    objectName: "zeroStateView"

    property bool isScanning: false
    property bool isDeepSearch: false
    property real containerWidth: width
    property real containerHeight: height

    signal tapped()
    signal cancelRequested()

    readonly property real factor: Math.max(0.3, Math.min(1.5, Math.min(containerWidth, containerHeight) / 500))
    Behavior on containerWidth { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    property real breatheAmount: 1.0
    property real floatOffset: 0
    // The endless motions run only while the picture can be seen (not
    // behind the vault, not on another tab, not in a hidden, minimised or
    // inactive window), so an idle window costs nothing. Paused rather
    // than stopped, so that they go on from where they were.
    readonly property bool animating: visible && Window.visibility !== Window.Hidden
                                      && Window.visibility !== Window.Minimized && Window.active
    // The picture breathes by 5 % over 4 s each way and floats 10 points
    // up over 3 s each way, eased at both ends, without end. The motions
    // run on the animation clock; the picture takes their values 30 times a
    // second: a few points a second need no more to look smooth, and each
    // frame redraws the moving picture (half the frames of the display's
    // rate, half the cost on the software renderer).
    property real breathClock: 1.0
    property real floatClock: 0
    SequentialAnimation {
        objectName: "zeroStateBreath"
        loops: Animation.Infinite
        running: true
        paused: !zero.animating
        NumberAnimation { target: zero; property: "breathClock"; from: 1.0; to: 1.05; duration: 4000; easing.type: Easing.InOutQuad }
        NumberAnimation { target: zero; property: "breathClock"; from: 1.05; to: 1.0; duration: 4000; easing.type: Easing.InOutQuad }
    }
    SequentialAnimation {
        objectName: "zeroStateFloat"
        loops: Animation.Infinite
        running: true
        paused: !zero.animating
        NumberAnimation { target: zero; property: "floatClock"; from: 0; to: -10; duration: 3000; easing.type: Easing.InOutQuad }
        NumberAnimation { target: zero; property: "floatClock"; from: -10; to: 0; duration: 3000; easing.type: Easing.InOutQuad }
    }
    Timer {
        objectName: "zeroStateFrames"
        interval: 33
        repeat: true
        running: zero.animating
        onTriggered: {
            zero.breatheAmount = zero.breathClock
            zero.floatOffset = zero.floatClock
        }
    }

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 16 * zero.factor

        Item {
            id: hero
            objectName: "zeroStateHero"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 280 * zero.factor
            height: width

            // Glow, drawn once into a layer: the picture moving over it does
            // not make it fill its gradient again.
            Shape {
                anchors.fill: parent
                layer.enabled: true
                layer.smooth: true
                scale: zero.isDeepSearch ? zero.breatheAmount : 1
                ShapePath {
                    strokeWidth: 0
                    strokeColor: "transparent"
                    fillGradient: RadialGradient {
                        centerX: hero.width / 2; centerY: hero.height / 2
                        focalX: centerX; focalY: centerY
                        centerRadius: (zero.isDeepSearch ? 225 : 150) * zero.factor
                        focalRadius: 20
                        GradientStop { position: 0; color: zero.isDeepSearch ? Theme.withAlpha(Theme.cyan, 0.4) : Theme.withAlpha(Theme.blue, 0.2) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                    PathAngleArc {
                        centerX: hero.width / 2; centerY: hero.height / 2
                        radiusX: hero.width / 2; radiusY: hero.height / 2
                        startAngle: 0; sweepAngle: 360
                    }
                }
            }

            // Ring, turning while a scan runs: seven tenths of a circle whose
            // stroke shades round it from white through grey and back.
            Canvas {
                id: ring
                objectName: "zeroStateRing"
                visible: zero.isScanning
                anchors.centerIn: parent
                width: 260 * zero.factor
                height: width
                onWidthChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const line = 3 * zero.factor
                    // The conical gradient runs against the clock from 3 o'clock,
                    // the arc with it: each stop stands at one minus its place.
                    const g = ctx.createConicalGradient(width / 2, height / 2, 0)
                    g.addColorStop(0, Theme.withAlpha(Theme.white, 0.4))
                    g.addColorStop(1 / 3, Theme.withAlpha(Theme.white, 0.1))
                    g.addColorStop(2 / 3, Theme.withAlpha(Theme.gray, 0.2))
                    g.addColorStop(1, Theme.withAlpha(Theme.white, 0.4))
                    ctx.strokeStyle = g
                    ctx.lineWidth = line
                    ctx.lineCap = "round"
                    ctx.beginPath()
                    ctx.arc(width / 2, height / 2, width / 2 - line / 2, 0, 0.7 * 2 * Math.PI)
                    ctx.stroke()
                }
                RotationAnimation on rotation {
                    running: zero.isScanning && zero.animating
                    from: 0; to: 360; duration: 1500
                    loops: Animation.Infinite
                    onStopped: ring.rotation = 0
                }
            }

            // The artwork with its rim and its coloured shadow, drawn once
            // into a layer (with room for the shadow) that the motion then
            // only moves and scales.
            Item {
                id: artworkLayer
                anchors.centerIn: parent
                anchors.verticalCenterOffset: zero.floatOffset
                width: artwork.width + 2 * artwork.shadowReach
                height: width
                scale: zero.breatheAmount
                layer.enabled: true
                layer.smooth: true
                Item {
                    id: artwork
                    readonly property real shadowReach: Math.ceil(1.5 * 30 * zero.factor) + 2
                    anchors.centerIn: parent
                    width: 240 * zero.factor
                    height: width
                    SoftShadow {
                        objectName: "zeroStateHeroShadow"
                        anchors.fill: parent
                        color: Theme.withAlpha(zero.isDeepSearch ? Theme.cyan : Theme.blue, 0.6)
                        radius: 30 * zero.factor
                        cornerRadius: width / 2
                    }
                    FarsiftHero {
                        anchors.centerIn: parent
                        size: parent.width
                    }
                    Canvas {
                        // The rim: brighter at the top leading edge.
                        anchors.fill: parent
                        onWidthChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            const line = 3 * zero.factor
                            const g = ctx.createLinearGradient(0, 0, width, height)
                            g.addColorStop(0, Theme.withAlpha(Theme.white, 0.6))
                            g.addColorStop(1, Theme.withAlpha(Theme.white, 0.1))
                            ctx.strokeStyle = g
                            ctx.lineWidth = line
                            ctx.beginPath()
                            ctx.arc(width / 2, height / 2, width / 2 - line / 2, 0, 2 * Math.PI)
                            ctx.stroke()
                        }
                    }
                }
            }

            // The hero takes clicks within its circle only.
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: (mouse) => {
                    const dx = mouse.x - width / 2, dy = mouse.y - height / 2
                    if (dx * dx + dy * dy <= width * width / 4)
                        zero.tapped()
                }
            }
        }

        Column {
            id: textColumn
            anchors.horizontalCenter: parent.horizontalCenter
            height: Math.max(100 * zero.factor, implicitHeight)
            spacing: 8
            readonly property font lineFont: Theme.font(Math.max(14, 20 * zero.factor))

            Text {
                objectName: "zeroStateTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: zero.isScanning ? 0 : 8
                textFormat: Text.PlainText
                text: zero.isScanning ? "Scanning..." : "Digital Haystack Scan"
                color: zero.isScanning ? Theme.secondaryText : Theme.orange
                font: parent.lineFont
            }
            AbstractButton {
                objectName: "cancelSearchButton"
                visible: zero.isScanning
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 4; bottomPadding: 4; leftPadding: 12; rightPadding: 12
                contentItem: Text { textFormat: Text.PlainText; text: "Cancel Search"; color: Theme.destructiveText; font: textColumn.lineFont }
                background: Rectangle { radius: 8; color: Theme.withAlpha(Theme.red, 0.1) }
                onClicked: zero.cancelRequested()
            }
        }
    }
}
