pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Tab 9: the drives attached besides the startup disk, with their space,
// writability and the linked items that lie on each.
Item {
    id: screen
    objectName: "externalDrivesView"

    ExternalDrivesViewModel { id: vm }
    Component.onCompleted: vm.refreshDrives()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 32
            color: Theme.withAlpha(Theme.black, 0.2)
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 16
                spacing: 10
                Text { textFormat: Text.PlainText; text: "External Drives"; color: Theme.white; font: Theme.pageTitle }
                DemoBadge {}
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "drivesNotResponding"
                    visible: vm.notResponding
                    textFormat: Text.PlainText
                    text: "Not Responding"
                    color: Theme.orange
                    font: Theme.font(Theme.subheadlineSize)
                }
                LoadingIndicator {
                    objectName: "drivesSpinner"
                    visible: vm.isScanning
                    // The small spinner (16) at 0.8 of its size.
                    size: 12.8
                }
                SymbolButton {
                    objectName: "refreshDrivesButton"
                    symbol: "arrow.clockwise"
                    tint: Theme.blue
                    tip: "Refresh drives"
                    onClicked: vm.refreshDrives()
                }
            }
        }

        // Nothing attached
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: vm.driveCount === 0 && !vm.isScanning && !vm.notResponding
            ColumnLayout {
                objectName: "noDrivesState"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 420)
                spacing: 16
                SymbolIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "externaldrive.badge.questionmark"
                    color: Theme.orange
                    gradientTo: Theme.red
                    gradientVertical: true
                    size: 60
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    text: "No External Drives Connected"
                    color: Theme.white
                    font: Theme.sectionHeader
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: "Connect a USB drive, external HD, or SD card to see it here"
                    color: Theme.gray
                    font: Theme.itemTitle
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
            }
        }

        FocusScrollView {
            objectName: "drivesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: vm.driveCount > 0 || vm.isScanning
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            // A positioner: a drive mounted or ejected makes the cards anew
            // while they show, and Qt's layouts measured the freed ones.
            Column {
                id: cardColumn
                width: parent.width
                spacing: 12
                Item { width: 1; height: 4 }
                Repeater {
                    model: vm.cards
                    delegate: DriveCard {
                        x: 16
                        width: cardColumn.width - 32
                        onToggleFiles: vm.toggleExpanded(drive.driveId)
                    }
                }
                Item { width: 1; height: 4 }
            }
        }
    }
}
