pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The alert thresholds of the performance screen: where the CPU, memory
// and free-disk alerts start.
AppSheet {
    id: sheet
    title: "Alert Thresholds"
    width: 350
    height: 280
    padding: Theme.defaultPadding
    // One threshold: its label, its value and its slider.
    readonly property Component thresholdRow: ColumnLayout {
        id: threshold
        required property var modelData
        Layout.fillWidth: true
        spacing: 12
        readonly property real current: modelData.key === "cpu" ? Settings.cpuThreshold
                                      : modelData.key === "memory" ? Settings.memoryThreshold : Settings.diskSpaceThreshold
        RowLayout {
            Text { objectName: "thresholdLabel_" + threshold.modelData.key; textFormat: Text.PlainText; text: threshold.modelData.label; color: Theme.grayOn(Theme.sheetBackground); font: Theme.font(Theme.bodySize) }
            Item { Layout.fillWidth: true }
            Text { textFormat: Text.PlainText; text: Math.trunc(threshold.current) + "%"; color: Theme.white; font: Theme.font(Theme.bodySize) }
        }
        Slider {
            id: thresholdSlider
            objectName: "thresholdSlider_" + threshold.modelData.key
            Layout.fillWidth: true
            from: threshold.modelData.from
            to: threshold.modelData.to
            stepSize: 5
            snapMode: Slider.SnapAlways
            value: threshold.current
            // A compact slider, as the platform's regular one: a 16-point
            // knob on a thin track, so three of them fit the panel.
            topPadding: 1
            bottomPadding: 1
            background: Rectangle {
                x: thresholdSlider.leftPadding
                y: thresholdSlider.topPadding + thresholdSlider.availableHeight / 2 - height / 2
                implicitWidth: 200
                implicitHeight: 4
                width: thresholdSlider.availableWidth
                height: implicitHeight
                radius: 2
                color: Theme.withAlpha(Theme.white, 0.2)
                Rectangle {
                    width: thresholdSlider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: Theme.blue
                }
            }
            handle: Rectangle {
                x: thresholdSlider.leftPadding + thresholdSlider.visualPosition * (thresholdSlider.availableWidth - width)
                y: thresholdSlider.topPadding + thresholdSlider.availableHeight / 2 - height / 2
                implicitWidth: 16
                implicitHeight: 16
                radius: 8
                color: thresholdSlider.pressed ? Theme.gray : Theme.white
            }
            // Its label's words without the colon, and the ring of every control.
            Accessible.name: threshold.modelData.label.replace(/:$/, "")
            FocusRing { parent: thresholdSlider.handle; target: thresholdSlider; radius: height / 2; outset: 2 }
            containmentMask: HitArea { target: thresholdSlider }
            onMoved: {
                if (threshold.modelData.key === "cpu") Settings.cpuThreshold = value
                else if (threshold.modelData.key === "memory") Settings.memoryThreshold = value
                else Settings.diskSpaceThreshold = value
            }
        }
    }
    background: Rectangle { color: Theme.sheetBackground; radius: 12; border.color: Theme.menuBorder }
    contentItem: ColumnLayout {
        spacing: 20
        Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Alert Thresholds"; color: Theme.white; font: Theme.sectionHeader }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: [
                    { label: "CPU Warning:", key: "cpu", from: 50, to: 100 },
                    { label: "RAM Warning:", key: "memory", from: 50, to: 100 },
                    { label: "Disk Space Warning (free):", key: "disk", from: 5, to: 30 }
                ]
                delegate: sheet.thresholdRow
            }
        }
        AppButton {
            objectName: "thresholdDoneButton"
            Layout.alignment: Qt.AlignHCenter
            style: "prominent"
            text: "Done"
            onClicked: sheet.close()
        }
    }
}
