pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The "Link Recovery" sheet: pick a connected drive; one that carries
// Kestrelvault's marker can be adopted, which links the items found on it
// again. `dismissRequested` asks the popup that shows it to close.
Item {
    id: sheet
    objectName: "disasterRecoveryView"
    signal dismissRequested()

    implicitWidth: 500
    implicitHeight: 450

    DisasterRecoveryViewModel { id: vm; objectName: "recoveryViewModel" }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.defaultPadding
        spacing: 20

        ColumnLayout {
            objectName: "recoveryHeader"
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "externaldrive.badge.person.crop"; color: Theme.blue; size: 40 }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: "Link Recovery"
                color: Theme.white
                font: Theme.font(Theme.titleSize, Font.Bold)
            }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: "Reconnect your Tetherfold drive to this computer."
                color: Theme.secondaryText
                font: Theme.font(Theme.bodySize)
            }
        }

        Rectangle {
            objectName: "recoveryDriveList"
            visible: vm.connectedDrives.length > 0
            Layout.fillWidth: true
            // 200 high where the sheet has the room; it gives way first
            // when the lines below it need more, so the sheet keeps its size.
            Layout.preferredHeight: 200
            Layout.maximumHeight: 200
            Layout.minimumHeight: 100
            Layout.fillHeight: true
            radius: 10
            color: Theme.withAlpha(Theme.white, 0.05)
            clip: true
            // The scroller of the settings pages: the wheel scrolls it and its
            // bar shows while drives lie below the edge.
            FocusScrollView {
                id: driveScroller
                objectName: "recoveryDriveScroller"
                anchors.fill: parent
                anchors.margins: 6
                contentWidth: availableWidth
                ScrollBar.vertical.policy: contentHeight > height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                Column {
                    width: driveScroller.availableWidth
                    spacing: 4
                    Repeater {
                        id: driveRows
                        model: vm.connectedDrives
                        delegate: DriveRow {
                            required property string modelData
                            required property int index
                            objectName: "recoveryDriveRow_" + modelData
                            width: parent ? parent.width : 0
                            driveURL: modelData
                            isSelected: vm.selectedDrive === modelData
                            onTapped: vm.selectedDrive = modelData
                            // The focus and the choice move together; the
                            // scroller keeps the focused row in sight.
                            onStepped: (step) => {
                                const next = driveRows.itemAt(index + step) as DriveRow
                                if (!next)
                                    return
                                next.forceActiveFocus(Qt.TabFocusReason)
                                next.tapped()
                            }
                        }
                    }
                }
            }
        }
        ColumnLayout {
            objectName: "noRecoveryDrives"
            visible: vm.connectedDrives.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 15
            // Wide as the sheet, so that the lines below centre in it: a
            // layout is otherwise no wider than its widest line.
            Item { Layout.fillHeight: true; Layout.fillWidth: true }
            SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "externaldrive.badge.xmark"; color: Theme.gray; size: 48 }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: "No External Drives Detected"
                color: Theme.white
                font: Theme.font(Theme.headlineSize, Font.DemiBold)
            }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: "Please connect your Tetherfold drive to continue."
                color: Theme.secondaryText
                font: Theme.font(Theme.bodySize)
            }
            Item { Layout.fillHeight: true }
        }

        Item { Layout.fillHeight: vm.connectedDrives.length > 0 }

        // Status line
        RowLayout {
            objectName: "recoveryStatus"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 10
            visible: vm.selectedDrive !== "" || vm.connectedDrives.length > 0
            spacing: 6
            SymbolIcon {
                visible: vm.selectedDrive !== ""
                name: vm.archiveDetected ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
                color: vm.archiveDetected ? Theme.green : Theme.orange
                size: 14
            }
            // Heard as it changes: what the chosen drive holds.
            AnnouncedText {
                objectName: "recoveryStatusText"
                failure: false
                text: vm.selectedDrive === "" ? "Select a drive above to continue"
                    : vm.archiveDetected ? "Kestrelvault Archive Detected" : "No Archive Found on this Drive"
                color: vm.selectedDrive === "" ? Theme.secondaryText : Theme.white
                font: Theme.font(Theme.bodySize)
            }
            LoadingIndicator { visible: vm.isAdopting; size: 14 }
        }

        RowLayout {
            objectName: "recoveryButtons"
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            AppButton {
                objectName: "recoveryCancelButton"
                text: "Cancel"
                onClicked: sheet.dismissRequested()
            }
            AppButton {
                objectName: "adoptDriveButton"
                style: "prominent"
                text: "Adopt This Drive"
                enabled: vm.canAdopt
                onClicked: vm.adoptDrive()
            }
        }
    }

    // Rows that only the drive's own list knows are never linked unasked:
    // every link they would make is listed here first.
    Rectangle {
        objectName: "driveLinksConfirmation"
        anchors.fill: parent
        visible: vm.needsConfirmation
        color: Theme.windowBackground
        radius: 10

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Create Links From This Drive?"
                color: Theme.white
                font: Theme.font(Theme.headlineSize, Font.DemiBold)
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "This drive lists items that this computer has never linked. Linking them creates these links in your home folder:"
                color: Theme.secondaryOn(Theme.windowBackground)
                font: Theme.font(Theme.bodySize)
                wrapMode: Text.Wrap
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 8
                color: Theme.withAlpha(Theme.white, 0.05)
                clip: true
                ListView {
                    objectName: "pendingLinkList"
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 4
                    model: vm.pendingLinkPaths
                    delegate: Text {
                        required property string modelData
                        width: ListView.view.width
                        textFormat: Text.PlainText
                        text: modelData
                        color: Theme.white
                        font: Theme.font(Theme.calloutSize)
                        elide: Text.ElideMiddle
                    }
                }
            }
            Text {
                objectName: "refusedDriveRows"
                visible: vm.refusedDriveRows.length > 0
                Layout.fillWidth: true
                Layout.maximumHeight: 90
                textFormat: Text.PlainText
                text: "Never linked:\n" + vm.refusedDriveRows.join("\n")
                color: Theme.orange
                font: Theme.font(Theme.captionSize)
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 16
                AppButton {
                    objectName: "cancelDriveLinksButton"
                    text: "Don’t Link"
                    onClicked: vm.cancelDriveLinks()
                }
                AppButton {
                    objectName: "confirmDriveLinksButton"
                    style: "prominent"
                    text: "Create Links"
                    onClicked: vm.confirmDriveLinks()
                }
            }
        }
    }

    AppAlert {
        objectName: "adoptionAlert"
        title: vm.alertTitle
        message: vm.alertMessage
        acceptText: "OK"
        shown: vm.showAdoptionSuccess
        onClosed: vm.showAdoptionSuccess = false
    }
}
