import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The settings window's Storage tab: the link target, Tidyloom, the folder
// of each file category, link recovery, migration and the revert of every
// link.
FocusScrollView {
    id: page
    objectName: "driveSettingsView"
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    property bool showDisasterRecovery: false
    property bool showMigrationWizard: false
    property bool showRevertConfirmation: false
    property string routingCategory: ""


    // Created with the page, so drives are followed while it is open.
    readonly property var driveManager: DriveManager

    DriveSettingsViewModel { id: vm }
    onVisibleChanged: if (visible) vm.refresh()

    readonly property var frequencies: [
        { tag: "RealTime", label: "Real-time" },
        { tag: "Daily", label: "Daily" },
        { tag: "Weekly", label: "Weekly" },
        { tag: "OnConnect", label: "When Drive Connects" }
    ]
    function frequencyIndex(tag) {
        for (let i = 0; i < frequencies.length; ++i)
            if (frequencies[i].tag === tag)
                return i
        return -1
    }

    onShowDisasterRecoveryChanged: showDisasterRecovery ? recoverySheet.open() : recoverySheet.close()
    onShowMigrationWizardChanged: showMigrationWizard ? migrationSheet.open() : migrationSheet.close()

    component Row16: ColumnLayout {
        Layout.fillWidth: true
        Layout.preferredWidth: 10000
        Layout.margins: 14
        spacing: 8
    }
    component Divider: Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

    ColumnLayout {
        width: Math.min(page.availableWidth - 40, 760)
        x: (page.availableWidth - width) / 2
        spacing: 24

        Item { implicitHeight: 0 }

        SettingsSection {
            objectName: "targetSection"
            title: "Tetherfold™ Target"
            Row16 {
                Layout.topMargin: 19
                Layout.bottomMargin: 19
                spacing: 10
                RowLayout {
                    spacing: 12
                    SymbolIcon { name: "externaldrive.fill"; color: Theme.purple; size: 22 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            objectName: "targetPathText"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: Settings.tetherfoldTarget !== "" ? Settings.tetherfoldTarget : "No Target Selected"
                            color: Theme.white
                            font: Theme.font(Theme.headlineSize, Font.DemiBold)
                            elide: Text.ElideMiddle
                        }
                        Text {
                            objectName: "targetStatusText"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            visible: Settings.tetherfoldTarget !== "" && text !== ""
                            text: vm.targetStatus
                            color: vm.targetReady ? Theme.secondaryText : Theme.orange
                            font: Theme.font(Theme.captionSize)
                            wrapMode: Text.Wrap
                        }
                    }
                }
                RowLayout {
                    spacing: 10
                    AppButton {
                        objectName: "changeTargetButton"
                        text: "Change Target..."
                        onClicked: targetPicker.open()
                    }
                    AppButton {
                        objectName: "migrateDataButton"
                        visible: Settings.tetherfoldTarget !== ""
                        text: "Migrate Data..."
                        onClicked: page.showMigrationWizard = true
                    }
                }
            }
        }

        SettingsSection {
            objectName: "tidyloomSection"
            title: "Tidyloom"
            Row16 {
                SettingsToggle {
                    objectName: "tidyloomEnabled"
                    title: "Enable Tidyloom"
                    checked: Settings.tidyloomEnabled
                    onToggled: (on) => Settings.tidyloomEnabled = on
                }
            }
            Divider { visible: Settings.tidyloomEnabled }
            Row16 {
                visible: Settings.tidyloomEnabled
                RowLayout {
                    Text { textFormat: Text.PlainText; text: "Frequency"; color: Theme.white; font: Theme.font(Theme.bodySize); Layout.fillWidth: true }
                    AppPicker {
                        objectName: "tidyloomFrequencyPicker"
                        label: "Frequency"
                        Layout.preferredWidth: 220
                        model: page.frequencies
                        textRole: "label"
                        currentIndex: page.frequencyIndex(Settings.tidyloomFrequency)
                        onActivated: (index) => Settings.tidyloomFrequency = page.frequencies[index].tag
                    }
                }
            }
        }

        SettingsSection {
            objectName: "routingSection"
            title: "Category Routing"
            Repeater {
                model: RoutingService.rules
                delegate: ColumnLayout {
                    id: routingRow
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    Divider { visible: routingRow.index > 0 }
                    RowLayout {
                        objectName: "routingRow_" + routingRow.modelData.category
                        Layout.fillWidth: true
                        Layout.margins: 14
                        spacing: 10
                        SymbolIcon { name: routingRow.modelData.symbol; color: Theme.white; size: 16 }
                        Text { textFormat: Text.PlainText; text: routingRow.modelData.category; color: Theme.white; font: Theme.font(Theme.bodySize) }
                        Text {
                            objectName: "routingTarget"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignRight
                            textFormat: Text.PlainText
                            text: routingRow.modelData.targetDrivePath !== "" ? routingRow.modelData.targetDrivePath : "Default"
                            color: routingRow.modelData.targetDrivePath !== "" ? Theme.white : Theme.secondaryText
                            font: Theme.font(Theme.bodySize)
                            elide: Text.ElideMiddle
                        }
                        AppButton {
                            objectName: "routingEdit_" + routingRow.modelData.category
                            style: "plain"
                            tint: Theme.readableOn(Theme.blue, Theme.alertBackground)
                            text: "Edit"
                            Accessible.name: "Edit " + routingRow.modelData.category
                            onClicked: {
                                page.routingCategory = routingRow.modelData.category
                                routingPicker.open()
                            }
                        }
                    }
                }
            }
        }

        SettingsSection {
            objectName: "recoverySection"
            title: "Recovery & Maintenance"
            Row16 {
                AppButton {
                    objectName: "restoreLinksButton"
                    symbol: "arrow.triangle.2.circlepath.circle.fill"
                    text: "Restore Tetherfold™ Links"
                    tip: "Reconnect a Tetherfold™ drive from another computer to restore links"
                    onClicked: page.showDisasterRecovery = true
                }
                AppButton {
                    objectName: "archiveOldFilesButton"
                    symbol: "archivebox"
                    text: "Archive Old Files..."
                    enabled: false
                }
            }
        }

        SettingsSection {
            objectName: "dangerSection"
            title: "Danger Zone"
            titleColor: Theme.readableOn(Theme.red, Theme.windowBackground)
            Row16 {
                AppButton {
                    objectName: "revertAllButton"
                    destructive: true
                    symbol: "arrow.uturn.backward.circle.fill"
                    text: "Revert All Changes [De-Tetherfold™]"
                    tip: "Move files back to your computer and remove links"
                    enabled: !RevertService.isReverting
                    onClicked: page.showRevertConfirmation = true
                }
                // A revert moves real files and can take long: its progress shows here.
                ColumnLayout {
                    objectName: "revertProgress"
                    visible: RevertService.isReverting
                    Layout.fillWidth: true
                    spacing: 4
                    ProgressBar { Layout.fillWidth: true; from: 0; to: 1; value: RevertService.progress }
                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: RevertService.statusMessage
                        color: Theme.secondaryOn(Theme.windowBackground)
                        font: Theme.font(Theme.captionSize)
                        elide: Text.ElideRight
                    }
                }
            }
        }

        Item { implicitHeight: 8 }
    }

    FolderPickerDialog {
        id: targetPicker
        title: "Choose the folder that receives moved files."
        acceptLabel: "Select Tetherfold Target"
        onFolderChosen: (path) => Settings.tetherfoldTarget = path
    }

    FolderPickerDialog {
        id: routingPicker
        title: "Choose the folder for " + page.routingCategory + " files."
        acceptLabel: "Select Drive for " + page.routingCategory
        onFolderChosen: (path) => RoutingService.setTargetForCategory(path, page.routingCategory)
    }

    ViewSheet {
        id: recoverySheet
        objectName: "recoverySheet"
        title: "Link Recovery"
        onClosed: page.showDisasterRecovery = false
        background: Rectangle { radius: 12; color: Theme.alertBackground; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }
        sourceComponent: DisasterRecoveryView {}
    }

    ViewSheet {
        id: migrationSheet
        objectName: "migrationSheet"
        title: "Drive Migration Wizard"
        // No way out while items are being moved.
        closePolicy: MigrationService.isMigrating ? Popup.NoAutoClose : Popup.CloseOnEscape
        onClosed: page.showMigrationWizard = false
        background: Rectangle { radius: 12; color: Theme.alertBackground; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }
        sourceComponent: MigrationWizardView {}
    }

    AppAlert {
        objectName: "revertConfirmation"
        title: "Revert Changes?"
        message: "This will move all linked files back to your computer's internal storage.\n\nEnsure you have enough free space."
        cancelText: "Cancel"
        acceptText: "Revert"
        destructive: true
        shown: page.showRevertConfirmation
        onClosed: page.showRevertConfirmation = false
        onAccepted: RevertService.revertAll()
    }

    AppAlert {
        id: revertResult
        objectName: "revertResultAlert"
        acceptText: "OK"
    }
    Connections {
        target: RevertService
        function onFinished(ok, title, message) {
            revertResult.title = title
            revertResult.message = message
            revertResult.open()
        }
    }
}
