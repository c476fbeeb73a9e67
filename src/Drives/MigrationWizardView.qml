import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The drive migration wizard: the current link target as the source, a new
// folder as the destination, and the run's progress while it moves the
// linked items. `dismissRequested` asks the popup that shows it to close.
Item {
    id: wizard
    objectName: "migrationWizardView"
    signal dismissRequested()

    readonly property bool migrating: MigrationService.isMigrating
    implicitWidth: 500
    implicitHeight: migrating ? 300 : 450

    MigrationWizardViewModel {
        id: vm
        onDismissRequested: wizard.dismissRequested()
    }

    component Box: Rectangle {
        default property alias content: boxRow.data
        Layout.fillWidth: true
        implicitHeight: boxRow.implicitHeight + 20
        radius: 8
        color: Theme.controlBackground
        RowLayout {
            id: boxRow
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 20

        SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "arrow.triangle.2.circlepath.circle.fill"; color: Theme.blue; size: 48 }
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "Drive Migration Wizard"
            color: Theme.white
            font: Theme.font(Theme.largeTitleSize, Font.Bold)
        }

        // Running
        Rectangle {
            objectName: "migrationProgressPanel"
            visible: wizard.migrating
            Layout.fillWidth: true
            implicitHeight: running.implicitHeight + 40
            radius: 12
            color: Theme.withAlpha(Theme.white, 0.06)
            ColumnLayout {
                id: running
                anchors.fill: parent
                anchors.leftMargin: 40
                anchors.rightMargin: 40
                anchors.topMargin: 20
                anchors.bottomMargin: 20
                spacing: 20
                ProgressBar {
                    objectName: "migrationProgress"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    value: MigrationService.progress
                }
                Text {
                    objectName: "migrationStatus"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: MigrationService.statusMessage
                    color: Theme.white
                    font: Theme.font(Theme.headlineSize, Font.DemiBold)
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    text: "Please do not disconnect drives."
                    color: Theme.secondaryText
                    font: Theme.font(Theme.captionSize)
                }
            }
        }

        // Choosing
        ColumnLayout {
            visible: !wizard.migrating
            Layout.fillWidth: true
            Layout.margins: Theme.defaultPadding
            spacing: 20
            ColumnLayout {
                spacing: 5
                Text { textFormat: Text.PlainText; text: "Source (Old Drive):"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                Box {
                    SymbolIcon { name: "externaldrive.fill"; color: Theme.secondaryText; size: 16 }
                    Text {
                        objectName: "migrationSource"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: vm.sourcePath !== "" ? vm.sourcePath : "No Tetherfold Target Configured"
                        color: Theme.white
                        font: Theme.font(Theme.bodySize)
                        elide: Text.ElideMiddle
                    }
                }
            }
            ColumnLayout {
                spacing: 5
                Text { textFormat: Text.PlainText; text: "Destination (New Drive):"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                Box {
                    SymbolIcon { name: "externaldrive.fill.badge.plus"; color: Theme.blue; size: 16 }
                    Text {
                        objectName: "migrationDestination"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: vm.destinationPath !== "" ? vm.destinationPath : "Select new drive..."
                        color: vm.destinationPath !== "" ? Theme.white : Theme.secondaryText
                        font: Theme.font(Theme.bodySize)
                        elide: Text.ElideMiddle
                    }
                    AppButton {
                        objectName: "selectDestinationButton"
                        text: "Select..."
                        small: true
                        onClicked: destinationPicker.open()
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: guarantee.implicitHeight + 2 * Theme.defaultPadding
                radius: 10
                color: Theme.withAlpha(Theme.green, 0.1)
                RowLayout {
                    id: guarantee
                    anchors.fill: parent
                    anchors.margins: Theme.defaultPadding
                    spacing: 10
                    SymbolIcon { Layout.alignment: Qt.AlignTop; name: "checkmark.shield.fill"; color: Theme.green; size: 20 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text { textFormat: Text.PlainText; text: "Atomic Handoff Guarantee"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "Data is verified with checksums before any links are updated. The old drive will be preserved."
                            color: Theme.secondaryOn(Theme.over(Theme.withAlpha(Theme.green, 0.1), Theme.alertBackground))
                            font: Theme.font(Theme.captionSize)
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            visible: !wizard.migrating
            Layout.fillWidth: true
            AppButton {
                objectName: "migrationCancelButton"
                text: "Cancel"
                onClicked: wizard.dismissRequested()
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "startMigrationButton"
                style: "prominent"
                text: "Start Migration"
                enabled: vm.canStart
                onClicked: vm.startMigration()
            }
        }
    }

    FolderPickerDialog {
        id: destinationPicker
        title: "Choose the empty folder or drive to migrate to."
        acceptLabel: "Select New Drive"
        canCreateFolders: true
        onFolderChosen: (path) => vm.destinationPath = path
    }

    AppAlert {
        objectName: "migrationFailedAlert"
        title: "Migration Failed"
        message: vm.errorMessage
        acceptText: "OK"
        shown: vm.showingError
        onClosed: vm.showingError = false
    }
}
