pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Moves the given items to another drive and leaves a link at their old path.
// `completed` fires when items were moved (after a fully successful batch the
// sheet then closes itself). Open it with open(); every opening starts with
// no message. A screen that makes one sheet per opening sets
// `destroyOnClose`: the sheet then goes once it is closed and a batch still
// running has ended and told the screen.
AppSheet {
    id: sheet
    objectName: "moveAndLinkSheet"
    title: "Tetherfold™"
    property var files: []
    property bool destroyOnClose: false
    signal completed()

    function releaseIfDone() {
        if (destroyOnClose && !visible && !vm.hasPendingWork)
            sheet.destroy()
    }
    onClosed: Qt.callLater(releaseIfDone)

    width: 600
    // Never taller than the window: the list of drives scrolls instead, so
    // the buttons stay in sight.
    height: Math.min(implicitHeight, parent ? parent.height - 40 : implicitHeight)
    padding: 16
    background: Rectangle { color: Theme.black; radius: 12; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.12), color) }

    MoveAndLinkSheetModel {
        id: vm
        files: (sheet.files || []).map(f => f.toString())
        onCompleted: sheet.completed()
        onDismissRequested: sheet.close()
        onStateChanged: Qt.callLater(sheet.releaseIfDone)
    }
    onAboutToShow: vm.load()

    readonly property int itemCount: vm.files.length

    contentItem: ColumnLayout {
        spacing: 20

        // Header
        RowLayout {
            spacing: 12
            SymbolIcon { name: "link.badge.plus"; color: Theme.calmBlue; gradientTo: Theme.transparentTeal; size: Theme.titleSize + 6 }
            ColumnLayout {
                spacing: 2
                Text { textFormat: Text.PlainText; text: "Tetherfold™"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                Text {
                    objectName: "sheetSubtitle"
                    textFormat: Text.PlainText
                    text: vm.subtitle
                    color: Theme.gray
                    font: Theme.font(Theme.subheadlineSize)
                    elide: Text.ElideMiddle
                    Layout.maximumWidth: 380
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "sheetTotalSize"
                textFormat: Text.PlainText
                text: vm.totalSize >= 0 ? Format.bytes(vm.totalSize) : ""
                color: Theme.orange
                font: Theme.font(Theme.title3Size, Font.Bold)
            }
        }

        // Batch progress (several items)
        ColumnLayout {
            visible: vm.isMoving && sheet.itemCount > 1
            spacing: 4
            Layout.fillWidth: true
            ProgressBar {
                id: batchBar
                objectName: "batchProgress"
                Layout.fillWidth: true
                from: 0
                to: Math.max(1, sheet.itemCount)
                value: vm.processedCount
                background: Rectangle { implicitHeight: 6; radius: 3; color: Theme.controlTrack }
                contentItem: Item {
                    implicitHeight: 6
                    Rectangle { width: batchBar.visualPosition * parent.width; height: parent.height; radius: 3; color: Theme.purple }
                }
            }
            Text {
                textFormat: Text.PlainText
                text: "Processing " + vm.processedCount + "/" + sheet.itemCount + " files..."
                color: Theme.gray
                font: Theme.font(Theme.captionSize)
            }
        }
        // Bytes of the item being copied, so a big item shows it is moving.
        ColumnLayout {
            objectName: "copyProgress"
            visible: vm.isMoving && LinkService.isBusy && LinkService.progressTotal > 0
            spacing: 4
            Layout.fillWidth: true
            ProgressBar { Layout.fillWidth: true; from: 0; to: Math.max(1, LinkService.progressTotal); value: LinkService.progressBytes }
            Text {
                textFormat: Text.PlainText
                text: LinkService.progressName + ": " + Format.bytes(LinkService.progressBytes) + " of " + Format.bytes(LinkService.progressTotal)
                color: Theme.gray
                font: Theme.font(Theme.captionSize)
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.withAlpha(Theme.white, 0.15) }

        // No drive: the empty state
        ColumnLayout {
            objectName: "noDrivesState"
            visible: vm.drives.length === 0
            spacing: 16
            Layout.fillWidth: true
            LoadingIndicator {
                visible: vm.isLoadingDrives
                Layout.alignment: Qt.AlignHCenter
            }
            SymbolIcon { name: "externaldrive.badge.xmark"; color: Theme.orange; gradientTo: Theme.red; gradientVertical: true; size: 60; Layout.alignment: Qt.AlignHCenter }
            Text {
                textFormat: Text.PlainText
                objectName: "noDrivesTitle"
                text: vm.drivesNotResponding ? "Not Responding" : "No External Drives Found"
                color: Theme.white
                font: Theme.font(Theme.title2Size, Font.Bold)
                Layout.alignment: Qt.AlignHCenter
            }
            Text {
                textFormat: Text.PlainText
                text: "Connect a USB drive, external HD, or SD card to use Tetherfold™"
                color: Theme.secondaryText
                font: Theme.font(Theme.bodySize)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            AppButton {
                objectName: "selectManuallyButton"
                text: "Select Destination Manually..."
                style: "prominent"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                onClicked: folderDialog.open()
            }
            AppButton {
                objectName: "emptyStateCancel"
                text: "Cancel"
                Layout.alignment: Qt.AlignHCenter
                onClicked: sheet.close()
            }
        }

        // Drives and destination
        ColumnLayout {
            visible: vm.drives.length > 0
            spacing: 8
            Layout.fillWidth: true
            Layout.fillHeight: true
            RowLayout {
                Text { textFormat: Text.PlainText; text: "Destination Drive"; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "selectOtherFolderButton"
                    style: "plain"
                    text: "Select Other Folder..."
                    font: Theme.font(Theme.captionSize)
                    onClicked: folderDialog.open()
                }
            }
            ListView {
                id: driveList
                objectName: "driveList"
                // Takes what room the sheet has, up to its rows' height.
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: contentHeight
                Layout.maximumHeight: contentHeight
                Layout.minimumHeight: Math.min(contentHeight, 90)
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                // Every row stays made, so Tab reaches each one.
                cacheBuffer: 100000
                // A row reached by Tab scrolls into sight.
                readonly property FocusFollower follower: FocusFollower { flickable: driveList; margin: 4 }
                // The chosen drive is in sight, wherever it stands in the list
                // (below a run of drives that cannot be written, say).
                readonly property string chosenPath: vm.selectedDrive
                function showChosen() {
                    for (let at = 0; at < vm.drives.length; ++at) {
                        if (vm.drives[at].path === vm.selectedDrive && height > 0) {
                            positionViewAtIndex(at, ListView.Contain)
                            return
                        }
                    }
                }
                // Once the rows of a change are laid out.
                Timer { id: showChosenSoon; interval: 0; onTriggered: driveList.showChosen() }
                onChosenPathChanged: showChosenSoon.restart()
                onCountChanged: showChosenSoon.restart()
                onHeightChanged: showChosenSoon.restart()
                ScrollBar.vertical: ScrollBar {
                    objectName: "driveListScrollBar"
                    policy: driveList.contentHeight > driveList.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }
                model: vm.drives
                // Each row is a Tab stop: Space, Return and Enter choose it,
                // as a click does. The rows are one radio group: the arrows
                // move the focus and the choice together, past a drive that
                // cannot be written.
                function step(from, by) {
                    for (let at = from + by; at >= 0 && at < count; at += by) {
                        const row = itemAtIndex(at)
                        if (row && row.enabled) {
                            row.forceActiveFocus(Qt.TabFocusReason)
                            row.clicked()
                            return
                        }
                    }
                }
                delegate: AbstractButton {
                    id: driveButton
                    required property var modelData
                    required property int index
                    readonly property bool chosen: vm.selectedDrive === driveButton.modelData.path
                    objectName: "driveRow_" + driveButton.modelData.name
                    width: driveList.width - (driveList.contentHeight > driveList.height + 0.5 ? 14 : 0)
                    implicitHeight: driveRow.implicitHeight + 2 * driveRow.anchors.margins
                    focusPolicy: Qt.TabFocus
                    checkable: false
                    // Nothing can be written there: shown with its reason, never chosen.
                    enabled: driveButton.modelData.isWritable
                    onClicked: vm.selectDrive(driveButton.modelData.path)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Keys.onUpPressed: driveList.step(index, -1)
                    Keys.onLeftPressed: driveList.step(index, -1)
                    Keys.onDownPressed: driveList.step(index, 1)
                    Keys.onRightPressed: driveList.step(index, 1)
                    readonly property int accessibleRole: Accessible.RadioButton
                    Accessible.name: driveButton.modelData.name
                    Accessible.description: driveButton.modelData.unavailableReason
                    opacity: enabled ? 1 : 0.6
                    Accessible.checkable: true
                    // Its own checked state, which Qt hands on to a screen reader; the
                    // button is not checkable, so a click never flips it.
                    checked: chosen
                    Accessible.onPressAction: clicked()
                    background: Rectangle {
                        radius: 8
                        color: driveButton.chosen ? Theme.withAlpha(Theme.blue, 0.1) : Theme.withAlpha(Theme.gray, 0.1)
                    }
                    FocusRing { radius: 8 }
                    RowLayout {
                        id: driveRow
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 10
                        SymbolIcon { name: driveButton.chosen ? "checkmark.circle.fill" : "circle"; color: driveButton.chosen ? Theme.blue : Theme.gray; size: 16 }
                        SymbolIcon { name: "externaldrive.fill"; color: Theme.orange; size: 16 }
                        ColumnLayout {
                            spacing: 2
                            Text { textFormat: Text.PlainText; text: driveButton.modelData.name; color: Theme.white; font: Theme.font(Theme.bodySize) }
                            Text {
                                textFormat: Text.PlainText
                                text: Format.bytes(driveButton.modelData.freeSpace) + " free of " + Format.bytes(driveButton.modelData.totalSpace)
                                color: Theme.gray
                                font: Theme.font(Theme.captionSize)
                            }
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            objectName: "driveReason"
                            visible: text.length > 0
                            textFormat: Text.PlainText
                            text: driveButton.modelData.unavailableReason
                            color: Theme.red
                            font: Theme.font(Theme.captionSize)
                        }
                        SymbolIcon {
                            name: driveButton.modelData.isWritable ? "checkmark.circle.fill" : "xmark.circle.fill"
                            color: driveButton.modelData.isWritable ? Theme.green : Theme.red
                            size: 16
                        }
                    }
                }
            }
        }

        ColumnLayout {
            visible: vm.drives.length > 0 && vm.suggestedPath.length > 0
            spacing: 8
            Layout.fillWidth: true
            RowLayout {
                Text { textFormat: Text.PlainText; text: "Destination Path"; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
                Item { Layout.fillWidth: true }
                // Titled "Structure"; the title is hidden so that every
                // layout's name fits the picker whole.
                AppPicker {
                    objectName: "structurePicker"
                    label: "Structure"
                    Layout.preferredWidth: 160
                    model: LinkService.folderStructures
                    currentIndex: LinkService.preferredStructureIndex
                    onActivated: (index) => {
                        LinkService.preferredStructureIndex = index
                        vm.updateSuggestedPath()
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    objectName: "pathField"
                    Layout.fillWidth: true
                    placeholderText: "Path"
                    Accessible.name: "Path"
                    text: vm.customPathText
                    onTextEdited: vm.customPathText = text
                    // Return starts the move as the main button does; with
                    // no path, or while a move runs, it does nothing.
                    Keys.onReturnPressed: mainButton.clicked()
                    Keys.onEnterPressed: mainButton.clicked()
                    FocusRing { radius: 6; whileTyping: true }
                }
                AppButton {
                    objectName: "resetPathButton"
                    style: "plain"
                    text: "Reset"
                    onClicked: vm.resetPath()
                }
            }
        }

        // Health banner of the chosen drive
        Rectangle {
            id: healthBanner
            readonly property var health: vm.selectedDriveHealth
            readonly property bool writable: health.isWritable === true
            visible: vm.drives.length > 0 && health.path !== undefined
            Layout.fillWidth: true
            implicitHeight: bannerRow.implicitHeight + 16
            radius: 6
            color: writable ? Theme.withAlpha(Theme.green, 0.1) : Theme.withAlpha(Theme.red, 0.1)
            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.margins: 8
                SymbolIcon { name: healthBanner.writable ? "checkmark.shield.fill" : "exclamationmark.shield.fill"; color: healthBanner.writable ? Theme.green : Theme.red; size: 14 }
                Text {
                    textFormat: Text.PlainText
                    text: healthBanner.writable ? "Drive is healthy and writable" : "Warning: Drive may not be writable"
                    color: healthBanner.writable ? Theme.green : Theme.red
                    font: Theme.font(Theme.captionSize)
                }
                Item { Layout.fillWidth: true }
            }
        }

        Text {
            objectName: "sameDriveWarning"
            visible: text.length > 0
            textFormat: Text.PlainText
            text: vm.sameDriveWarning
            color: Theme.orange
            font: Theme.font(Theme.captionSize)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Rectangle {
            objectName: "sheetError"
            visible: vm.error.length > 0
            Layout.fillWidth: true
            implicitHeight: errorRow.implicitHeight + 2 * errorRow.anchors.margins
            radius: 8
            color: Theme.withAlpha(Theme.red, 0.1)
            RowLayout {
                id: errorRow
                anchors.fill: parent
                anchors.margins: 16
                SymbolIcon { name: "exclamationmark.triangle.fill"; color: Theme.red; size: 14; Layout.alignment: Qt.AlignTop }
                AnnouncedText { objectName: "sheetErrorText"; text: vm.error; color: Theme.red; font: Theme.font(Theme.captionSize); wrapMode: Text.Wrap; Layout.fillWidth: true }
            }
        }

        Rectangle {
            objectName: "sheetSuccess"
            visible: vm.showSuccess
            Layout.fillWidth: true
            implicitHeight: successRow.implicitHeight + 2 * successRow.anchors.margins
            radius: 8
            color: Theme.withAlpha(Theme.green, 0.1)
            RowLayout {
                id: successRow
                anchors.fill: parent
                anchors.margins: 16
                SymbolIcon { name: "checkmark.circle.fill"; color: Theme.green; size: 14 }
                AnnouncedText { failure: false; text: "File moved and linked successfully!"; color: Theme.green; font: Theme.font(Theme.bodySize) }
                Item { Layout.fillWidth: true }
            }
        }

        RowLayout {
            visible: vm.drives.length > 0
            Layout.fillWidth: true
            AppButton {
                objectName: "sheetCancel"
                style: "plain"
                tint: Theme.gray
                text: "Cancel"
                onClicked: sheet.close()
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: mainButton
                objectName: "moveButton"
                readonly property bool enabledNow: !vm.isMoving && vm.customPath.length > 0
                implicitWidth: mainRow.implicitWidth + 40
                implicitHeight: mainRow.implicitHeight + 20
                focusPolicy: Qt.TabFocus
                opacity: enabledNow ? 1.0 : 0.5
                // Stays a Tab stop while it cannot start, so the focus never
                // falls off the sheet when a move begins; a press then does nothing.
                onClicked: if (enabledNow) vm.start()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.role: Accessible.Button
                Accessible.name: "Tetherfold™"
                Accessible.onPressAction: clicked()
                background: Rectangle {
                    radius: height / 2
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.fillForWhiteText(Theme.calmBlue) }
                        GradientStop { position: 1; color: Theme.fillForWhiteText(Theme.transparentTeal) }
                    }
                }
                contentItem: Item {
                    Row {
                        id: mainRow
                        anchors.centerIn: parent
                        spacing: 6
                        LoadingIndicator { visible: vm.isMoving; size: 13; color: Theme.white; anchors.verticalCenter: parent.verticalCenter }
                        Text { textFormat: Text.PlainText; text: vm.isMoving ? "Moving..." : "Tetherfold™"; color: Theme.white; font: Theme.font(Theme.bodySize, Font.DemiBold) }
                    }
                }
                FocusRing { radius: height / 2 }
            }
        }
    }

    FolderPickerDialog {
        id: folderDialog
        objectName: "destinationPicker"
        title: vm.chooserMessage
        acceptLabel: "Select Destination"
        canCreateFolders: true
        onFolderChosen: (path) => vm.chooseCustomFolder(path)
    }

    AppAlert {
        objectName: "developerCacheWarning"
        title: "Developer Cache Warning"
        message: "You are about to move an Xcode/Developer cache folder (e.g. DerivedData) to an external drive.\n\n⚠️ Xcode may recreate these folders on your main drive, or perform slower.\n\nIt is usually better to change the location in Xcode Settings > Locations."
        cancelText: "Cancel"
        acceptText: "Proceed Anyway"
        destructive: true
        shown: vm.showDeveloperCacheWarning
        onAccepted: vm.performMoveAndLink()
        onClosed: vm.showDeveloperCacheWarning = false
    }
    AppAlert {
        objectName: "nestedLinkWarning"
        title: "Contains Linked Files"
        message: "This folder contains files that have ALREADY been linked to an external drive.\n\nIf you proceed, these links might become redundant. We recommend 'Restoring' the individual files first, then linking the entire folder.\n\nHowever, it is safe to proceed."
        cancelText: "Cancel"
        otherText: "Restore First, Then Link"
        acceptText: "Move Anyway"
        shown: vm.showNestedLinkWarning
        onOtherClicked: vm.restoreLinkedFilesAndProceed()
        onAccepted: vm.moveAnyway()
        onClosed: vm.showNestedLinkWarning = false
    }
}
