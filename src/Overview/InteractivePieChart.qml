pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Kestrelvault
import Kestrelvault.Core

// The donut of the breakdown: one ring sector per category, clockwise from
// twelve o'clock. Slice angles, hit testing and the hole's texts come from
// the view model; the highlight is shared with the legend.
Item {
    id: chart
    objectName: "interactivePieChart"
    property var model          // DiskBreakdownViewModel
    readonly property real outerRadius: Math.max(0, Math.min(width, height) * 0.5 - 30)
    readonly property real innerRadius: 0.55 * outerRadius

    // The ring itself, dim: what no slice covers (space the file system
    // keeps back, neither used nor free) shows as ring, not as nothing.
    Shape {
        objectName: "chartTrack"
        anchors.fill: parent
        visible: chart.model ? chart.model.categories.length > 0 : false
        ShapePath {
            fillColor: Theme.withAlpha(Theme.white, 0.1)
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            PathAngleArc {
                centerX: chart.width / 2; centerY: chart.height / 2
                radiusX: chart.outerRadius; radiusY: chart.outerRadius
                startAngle: 0; sweepAngle: 360
            }
            PathAngleArc {
                centerX: chart.width / 2; centerY: chart.height / 2
                radiusX: chart.innerRadius; radiusY: chart.innerRadius
                startAngle: 0; sweepAngle: 360
            }
        }
    }

    Repeater {
        model: chart.model ? chart.model.categories : []
        Shape {
            id: slice
            required property var modelData
            readonly property bool hovered: chart.model.hoveredCategory === slice.modelData.id
            readonly property color fill: Theme.named(slice.modelData.color)
            readonly property real cx: chart.width / 2
            readonly property real cy: chart.height / 2
            readonly property real outerStartX: cx + chart.outerRadius * Math.cos(slice.modelData.startAngle * Math.PI / 180)
            readonly property real outerStartY: cy + chart.outerRadius * Math.sin(slice.modelData.startAngle * Math.PI / 180)
            anchors.fill: parent
            z: hovered ? 1 : 0
            scale: hovered ? 1.08 : 1.0
            Behavior on scale { SpringAnimation { spring: 4; damping: 0.4 } }
            // Multisampled for smooth edges on the GPU; the software renderer
            // smooths paths itself, and its layers lose part of the shape at
            // fractional scales.
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.samples: 4

            // A soft halo in the slice's colour stands in for its shadow (no
            // blur effect is available to this renderer). Both paths return to
            // the outer start so the outline runs round the whole sector.
            ShapePath {
                fillColor: "transparent"
                strokeColor: slice.hovered ? Theme.withAlpha(slice.fill, 0.3) : "transparent"
                strokeWidth: 10
                joinStyle: ShapePath.RoundJoin
                PathAngleArc {
                    centerX: slice.cx; centerY: slice.cy
                    radiusX: chart.outerRadius; radiusY: chart.outerRadius
                    startAngle: slice.modelData.startAngle
                    sweepAngle: slice.modelData.endAngle - slice.modelData.startAngle
                }
                PathAngleArc {
                    centerX: slice.cx; centerY: slice.cy
                    radiusX: chart.innerRadius; radiusY: chart.innerRadius
                    startAngle: slice.modelData.endAngle
                    sweepAngle: -(slice.modelData.endAngle - slice.modelData.startAngle)
                    moveToStart: false
                }
                PathLine { x: slice.outerStartX; y: slice.outerStartY }
            }
            ShapePath {
                fillColor: slice.fill
                strokeColor: slice.hovered ? Theme.withAlpha(Theme.white, 0.8) : "transparent"
                strokeWidth: 2
                PathAngleArc {
                    centerX: slice.cx; centerY: slice.cy
                    radiusX: chart.outerRadius; radiusY: chart.outerRadius
                    startAngle: slice.modelData.startAngle
                    sweepAngle: slice.modelData.endAngle - slice.modelData.startAngle
                }
                PathAngleArc {
                    centerX: slice.cx; centerY: slice.cy
                    radiusX: chart.innerRadius; radiusY: chart.innerRadius
                    startAngle: slice.modelData.endAngle
                    sweepAngle: -(slice.modelData.endAngle - slice.modelData.startAngle)
                    moveToStart: false
                }
                PathLine { x: slice.outerStartX; y: slice.outerStartY }
            }
        }
    }

    // Invisible disc that follows the pointer; the hole does not block it.
    MouseArea {
        id: pointer
        objectName: "chartPointerArea"
        width: 2 * chart.outerRadius
        height: width
        anchors.centerIn: parent
        hoverEnabled: true
        cursorShape: chart.model && chart.model.hoveredCategory !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        onPositionChanged: (mouse) => chart.model.hoverChartAt(mouse.x, mouse.y, chart.outerRadius)
        onExited: chart.model.hoveredCategory = ""
        onClicked: chart.model.tapChart()
    }

    Rectangle {
        id: centreLabel
        z: 2
        anchors.centerIn: parent
        width: 1.8 * chart.innerRadius
        height: width
        radius: width / 2
        color: Theme.withAlpha(Theme.black, 0.8)
        readonly property var info: chart.model ? chart.model.hoveredInfo : ({})
        readonly property bool showsCategory: info.name !== undefined
        Column {
            anchors.centerIn: parent
            spacing: 2
            visible: !parent.showsCategory
            Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "TOTAL"; color: Theme.gray; font.pixelSize: Theme.caption2Size; font.bold: true; font.letterSpacing: 1 }
            Text { objectName: "chartUsedPercentage"; anchors.horizontalCenter: parent.horizontalCenter; textFormat: Text.PlainText; text: chart.model ? chart.model.usedPercentageText : "0%"; color: Theme.white; font: Theme.font(28, Font.Bold) }
            Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "USED"; color: Theme.gray; font.pixelSize: Theme.caption2Size; font.bold: true; font.letterSpacing: 1 }
        }
        Column {
            anchors.centerIn: parent
            spacing: 2
            visible: parent.showsCategory
            // The icon keeps 4 points below it, apart from the name.
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: centreIcon.implicitWidth
                implicitHeight: centreIcon.implicitHeight + 4
                SymbolIcon {
                    id: centreIcon
                    objectName: "chartCentreIcon"
                    name: centreLabel.info.icon || ""
                    color: Theme.named(centreLabel.info.color)
                    size: Theme.title2Size
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 1.5 * chart.innerRadius)
                textFormat: Text.PlainText
                text: centreLabel.info.name || ""
                color: Theme.white
                font: Theme.font(Theme.captionSize, Font.Medium)
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Theme.captionSize / 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
            }
            Text { anchors.horizontalCenter: parent.horizontalCenter; textFormat: Text.PlainText; text: centreLabel.info.sizeText || ""; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
            Text { anchors.horizontalCenter: parent.horizontalCenter; textFormat: Text.PlainText; text: centreLabel.info.percentText || ""; color: Theme.gray; font: Theme.font(Theme.caption2Size) }
        }
    }
}
