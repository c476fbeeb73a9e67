pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Fan control: a card per fan with its speed, range and a slider for its
// lowest speed, or a notice where the fan cannot be controlled.
PerformanceCard {
    id: section
    required property PerformanceViewModel vm

    objectName: "fanControlSection"
    visible: !vm.isArm64 && vm.fans.length > 0
    RowLayout {
        Layout.fillWidth: true
        PerformanceCardTitle { icon: "fan.fill"; iconColor: Theme.cyan; text: "FAN CONTROL" }
        Item { Layout.fillWidth: true }
        AppButton { objectName: "resetAllFansButton"; style: "plain"; small: true; tint: Theme.gray; text: "Reset All"; onClicked: section.vm.resetAllFans() }
    }
    // What a card shows for a moment while the fans are fewer than its place.
    readonly property var noFan: ({ id: -1, name: "", currentRPM: 0, minRPM: 0, maxRPM: 0, sliderValue: 0,
                                    controllable: false, showAutoBadge: false, targetText: "", controlNote: "" })
    Repeater {
        // The number of fans alone: each slider step publishes the fans
        // again, and a changed model would build every card anew, the
        // slider under the pointer with it, ending the drag.
        model: section.vm.fans.length
        delegate: Rectangle {
            id: fanCard
            required property int index
            objectName: "fanControlCard"
            Layout.fillWidth: true
            implicitHeight: fanColumn.implicitHeight + 32
            radius: 10
            color: Theme.withAlpha(Theme.white, 0.05)
            readonly property color surface: Theme.over(color, section.surface)
            readonly property var fan: section.vm.fans[index] ?? section.noFan
            ColumnLayout {
                id: fanColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 10
                opacity: fanCard.fan.controllable ? 1 : 0.5
                RowLayout {
                    SymbolIcon { name: "fan.fill"; color: Theme.cyan; size: 15 }
                    Text { textFormat: Text.PlainText; text: fanCard.fan.name; color: Theme.white; font: Theme.sectionHeader }
                    Item { Layout.fillWidth: true }
                    Text { textFormat: Text.PlainText; text: fanCard.fan.currentRPM + " RPM"; color: Theme.white; font: Theme.font(Theme.title2Size, Font.Bold) }
                    Rectangle {
                        visible: fanCard.fan.showAutoBadge
                        implicitWidth: autoText.implicitWidth + 16
                        implicitHeight: autoText.implicitHeight + 4
                        radius: height / 2
                        color: Theme.withAlpha(Theme.green, 0.3)
                        Text { id: autoText; textFormat: Text.PlainText; anchors.centerIn: parent; text: "AUTO"; color: Theme.green; font: Theme.font(Theme.captionSize) }
                    }
                }
                RowLayout {
                    Text { textFormat: Text.PlainText; text: "Min: " + fanCard.fan.minRPM; color: Theme.grayOn(fanCard.surface); font: Theme.font(Theme.caption2Size) }
                    Item { Layout.fillWidth: true }
                    Text { textFormat: Text.PlainText; text: "Max: " + fanCard.fan.maxRPM; color: Theme.grayOn(fanCard.surface); font: Theme.font(Theme.caption2Size) }
                }
                RowLayout {
                    Slider {
                        id: fanSlider
                        objectName: "fanSlider"
                        Accessible.name: fanCard.fan.name + " speed"
                        Layout.fillWidth: true
                        enabled: fanCard.fan.controllable
                        from: fanCard.fan.minRPM
                        to: fanCard.fan.maxRPM
                        stepSize: 100
                        snapMode: Slider.SnapAlways
                        value: fanCard.fan.sliderValue
                        onMoved: section.vm.setFanTarget(fanCard.fan.id, value)
                        background: Rectangle {
                            x: fanSlider.leftPadding
                            y: fanSlider.topPadding + fanSlider.availableHeight / 2 - height / 2
                            implicitWidth: 200
                            implicitHeight: 4
                            width: fanSlider.availableWidth
                            height: implicitHeight
                            radius: 2
                            color: Theme.withAlpha(Theme.white, 0.2)
                            Rectangle {
                                objectName: "fanSliderFill"
                                width: fanSlider.visualPosition * parent.width
                                height: parent.height
                                radius: 2
                                color: Theme.cyan
                            }
                        }
                        handle: Rectangle {
                            x: fanSlider.leftPadding + fanSlider.visualPosition * (fanSlider.availableWidth - width)
                            y: fanSlider.topPadding + fanSlider.availableHeight / 2 - height / 2
                            implicitWidth: 16
                            implicitHeight: 16
                            radius: 8
                            color: fanSlider.pressed ? Theme.grayOn(fanCard.surface) : Theme.white
                            FocusRing { target: fanSlider; radius: height / 2; outset: 2 }
                        }
                    }
                    AbstractButton {
                        id: autoButton
                        objectName: "fanAutoButton"
                        enabled: fanCard.fan.controllable
                        text: "Auto"
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 6
                        bottomPadding: 6
                        focusPolicy: Qt.TabFocus
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                        onClicked: section.vm.resetFanToAuto(fanCard.fan.id)
                        background: Rectangle {
                            radius: height / 2
                            color: Theme.withAlpha(Theme.gray, autoButton.down ? 0.45 : 0.3)
                            FocusRing { target: autoButton; radius: height / 2 }
                        }
                        contentItem: Text {
                            textFormat: Text.PlainText
                            text: autoButton.text
                            color: Theme.white
                            font: Theme.font(Theme.captionSize)
                        }
                    }
                }
                Text {
                    visible: fanCard.fan.targetText !== ""
                    textFormat: Text.PlainText
                    text: fanCard.fan.targetText
                    color: Theme.cyan
                    font: Theme.font(Theme.captionSize)
                }
            }
            Rectangle {
                objectName: "fanControlNotice"
                visible: !fanCard.fan.controllable
                anchors.centerIn: parent
                width: Math.min(parent.width - 24, noticeColumn.implicitWidth + 32)
                height: noticeColumn.implicitHeight + 24
                radius: 8
                color: Theme.withAlpha(Theme.black, 0.7)
                ColumnLayout {
                    id: noticeColumn
                    anchors.centerIn: parent
                    width: parent.width - 32
                    spacing: 4
                    SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "exclamationmark.triangle.fill"; color: Theme.yellow; size: 18 }
                    Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Fan control is not available"; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Medium) }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        text: fanCard.fan.controlNote
                        color: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.black, 0.7), fanCard.surface))
                        font: Theme.font(Theme.caption2Size)
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: "⚠️ Raising minimum increases cooling but may increase noise. System still controls maximum speed."
        color: Theme.grayOn(section.surface)
        font: Theme.font(Theme.captionSize)
        wrapMode: Text.Wrap
    }
}
