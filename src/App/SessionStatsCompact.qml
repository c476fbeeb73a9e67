import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Kestrelvault
import Kestrelvault.Core

// The session card: a ring toward the next size step with a leaf, the bytes
// freed counting up, and the number of items handled. Its border pulses
// green while a milestone is celebrated.
Rectangle {
    id: card
    objectName: "sessionStatsCompact"
    readonly property var stats: SessionStatsService
    readonly property bool hasActivity: stats.hasActivity
    readonly property real progress: SessionCard.progress(stats.bytesFreed)
    readonly property real itemCount: stats.filesDeleted + stats.filesMoved
    // The figure on show: the current value when the card appears, then
    // following bytesFreed with an animation.
    property real animatedBytes: stats.bytesFreed

    implicitHeight: row.implicitHeight + 12
    radius: 8
    color: hasActivity ? Theme.withAlpha(Theme.green, 0.1) : Theme.withAlpha(Theme.white, 0.05)
    border.width: 2
    border.color: "transparent"

    Behavior on animatedBytes { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
    Connections {
        target: card.stats
        function onShowCelebrationChanged() { pulse.restart() }
    }

    // Three passes of 0.3 s ending on the new state: green, clear, green
    // when a celebration starts; clear, green, clear when it ends.
    SequentialAnimation {
        id: pulse
        readonly property color on: card.stats.showCelebration ? Theme.green : "transparent"
        readonly property color off: card.stats.showCelebration ? "transparent" : Theme.green
        ColorAnimation { target: card; property: "border.color"; to: pulse.on; duration: 300; easing.type: Easing.InOutQuad }
        ColorAnimation { target: card; property: "border.color"; to: pulse.off; duration: 300; easing.type: Easing.InOutQuad }
        ColorAnimation { target: card; property: "border.color"; to: pulse.on; duration: 300; easing.type: Easing.InOutQuad }
    }

    Row {
        id: row
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            // Multisampled for smooth edges on the GPU; the software renderer
            // smooths paths itself, and its layers lose part of the ring at
            // fractional scales.
            Shape {
                anchors.fill: parent
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.samples: 4
                ShapePath {
                    strokeColor: Theme.withAlpha(Theme.white, 0.1)
                    strokeWidth: 3
                    fillColor: "transparent"
                    PathAngleArc { centerX: 14; centerY: 14; radiusX: 12.5; radiusY: 12.5; startAngle: 0; sweepAngle: 360 }
                }
            }
            Shape {
                id: arc
                objectName: "sessionRing"
                anchors.fill: parent
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.samples: 4
                property real shown: card.progress
                Behavior on shown { SpringAnimation { spring: 4; damping: 0.5; epsilon: 0.001 } }
                ShapePath {
                    strokeColor: card.hasActivity ? Theme.green : Theme.gray
                    strokeWidth: 3
                    capStyle: ShapePath.RoundCap
                    fillColor: "transparent"
                    // From the top, clockwise.
                    PathAngleArc { centerX: 14; centerY: 14; radiusX: 12.5; radiusY: 12.5; startAngle: -90; sweepAngle: 360 * arc.shown }
                }
                visible: arc.shown > 0
            }
            SymbolIcon {
                anchors.centerIn: parent
                name: card.hasActivity ? "leaf.fill" : "leaf"
                color: card.hasActivity ? Theme.green : Theme.gray
                size: 10
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            Text {
                objectName: "sessionFreedText"
                textFormat: Text.PlainText
                text: Format.bytes(card.animatedBytes)
                color: card.hasActivity ? Theme.green : Theme.gray
                font: Theme.font(14, Font.Bold)
            }
            Text {
                objectName: "sessionItemsText"
                textFormat: Text.PlainText
                text: card.itemCount + " items"
                color: Theme.secondaryText
                font: Theme.font(9)
            }
        }
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 600
    ToolTip.text: SessionCard.tooltip(card.stats.bytesFreed, card.itemCount)
}
