pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Tab 5: every item moved to another drive and replaced by a link, with
// search, sort, health, restore and a way to link a whole folder.
Item {
    id: screen
    objectName: "linkRegistryView"

    LinkRegistryViewModel { id: vm }
    property string folderToLink: ""
    // The list takes up any shortfall of height.
    readonly property int layoutMinimumHeight: 360

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- Top panel
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: topColumn.implicitHeight + 32
            color: Theme.withAlpha(Theme.black, 0.2)

            ColumnLayout {
                id: topColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                RowLayout {
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        text: "Tetherfold™ Registry"
                        color: Theme.white
                        font: Theme.font(Theme.title2Size, Font.Bold)
                    }
                    DemoBadge {}
                    Item { Layout.fillWidth: true }
                    // A large registry is sorted on a worker: the rows shown
                    // stay until the new order lands.
                    LoadingIndicator {
                        objectName: "sortingIndicator"
                        visible: vm.isSorting
                        size: 16
                        Accessible.role: Accessible.Indicator
                        Accessible.name: "Sorting"
                    }
                    AppPicker {
                        objectName: "sortPicker"
                        Layout.preferredWidth: 220
                        title: "Sort"
                        model: vm.sortOrders
                        currentIndex: vm.sortOrderIndex
                        onActivated: (index) => vm.sortOrderIndex = index
                    }
                    SymbolButton {
                        objectName: "refreshButton"
                        symbol: "arrow.clockwise"; tint: Theme.blue
                        tip: "Check connection status"
                        onClicked: vm.refresh()
                    }
                    SymbolButton {
                        accessibleName: "Settings"
                        objectName: "settingsButton"
                        symbol: "gearshape"; tint: Theme.gray
                        onClicked: settingsSheet.visible ? settingsSheet.close() : settingsSheet.open()
                    }
                    FolderPicker {
                        onFolderSelected: (path) => screen.linkFolder(path)
                    }
                }

                ColumnLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    SearchField {
                        id: searchBox
                        Layout.fillWidth: true
                        placeholderText: "Search (e.g. 'Project', '-Old')..."
                        accessibleName: "Search links"
                        text: vm.searchText
                        onTextEdited: vm.searchText = searchBox.text
                        // The two buttons keep to the field's line, so the bar keeps
                        // its height as the first letter is typed (their hit area
                        // stays 24 by 24).
                        SymbolButton {
                            objectName: "saveSearchButton"
                            Layout.maximumHeight: searchBox.field.implicitHeight
                            visible: vm.searchText.length > 0
                            symbol: vm.searchTermSaved ? "star.fill" : "star"; tint: Theme.yellow
                            tip: "Save this search term"
                            onClicked: vm.toggleKeyword(vm.searchText)
                        }
                        SymbolButton {
                            accessibleName: "Clear Search"
                            Layout.maximumHeight: searchBox.field.implicitHeight
                            visible: vm.searchText.length > 0
                            symbol: "xmark.circle.fill"; tint: Theme.gray
                            onClicked: vm.searchText = ""
                        }
                    }
                    Flickable {
                        visible: vm.savedKeywords.length > 0
                        Layout.fillWidth: true
                        implicitHeight: chipRow.implicitHeight
                        contentWidth: chipRow.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        clip: true
                        Row {
                            id: chipRow
                            spacing: 8
                            Repeater {
                                model: vm.savedKeywords
                                delegate: Rectangle {
                                    id: keywordChip
                                    required property string modelData
                                    readonly property bool active: vm.searchText === keywordChip.modelData
                                    implicitWidth: chip.implicitWidth + 16
                                    implicitHeight: chip.implicitHeight + 8
                                    radius: 12
                                    color: active ? Theme.blue : Theme.withAlpha(Theme.white, 0.1)
                                    MouseArea { anchors.fill: parent; onClicked: vm.searchText = parent.modelData }
                                    Row {
                                        id: chip
                                        anchors.centerIn: parent
                                        spacing: 4
                                        Text { objectName: "keywordChipText"; textFormat: Text.PlainText; text: keywordChip.modelData; color: Theme.white; font: Theme.font(Theme.captionSize); anchors.verticalCenter: parent.verticalCenter }
                                        SymbolButton {
                                            accessibleName: "Remove Keyword"
                                            anchors.verticalCenter: parent.verticalCenter
                                            symbol: "xmark"; tint: Theme.white; size: Theme.caption2Size
                                            onClicked: vm.removeKeyword(keywordChip.modelData)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                RowLayout {
                    visible: vm.hasLinks
                    spacing: 12
                    AppButton { objectName: "selectAllButton"; style: "plain"; text: "Select All"; tint: Theme.blue; onClicked: vm.selectAll() }
                    AppButton {
                        visible: vm.selectedCount > 0
                        style: "plain"; text: "Deselect All"; tint: Theme.gray
                        onClicked: vm.deselectAll()
                    }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        id: batchRestore
                        objectName: "batchRestoreButton"
                        focusPolicy: Qt.TabFocus
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Accessible.role: Accessible.Button
                        Accessible.name: "Restore " + vm.selectedCount + " Items"
                        // Always pressable: with nothing selected, its
                        // confirmation asks about 0 items and restores none.
                        implicitWidth: batchRow.implicitWidth + 24
                        implicitHeight: batchRow.implicitHeight + 12
                        background: Rectangle {
                            radius: height / 2
                            color: Theme.fillForWhiteText(Theme.blue)
                            opacity: batchRestore.down ? 0.8 : 1
                        }
                        contentItem: Item {
                            Row {
                                id: batchRow
                                anchors.centerIn: parent
                                spacing: 6
                                SymbolIcon { name: "arrow.uturn.backward"; color: Theme.white; size: 12; anchors.verticalCenter: parent.verticalCenter }
                                Text { textFormat: Text.PlainText; text: "Restore " + vm.selectedCount + " Items"; color: Theme.white; font: Theme.font(Theme.bodySize); anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                        onClicked: vm.requestBatchRestore()
                        FocusRing { radius: height / 2 }
                    }
                }

                RowLayout {
                    spacing: 20
                    StatusBadge { count: vm.healthyCount; label: "Healthy"; tint: Theme.green; symbol: "checkmark.circle.fill" }
                    StatusBadge { count: vm.brokenCount; label: "Disconnected"; tint: Theme.red; symbol: "exclamationmark.triangle.fill" }
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        objectName: "statusPill"
                        visible: vm.statusPill.length > 0
                        readonly property bool broken: vm.statusPill === "broken"
                        implicitWidth: pillText.implicitWidth + 24
                        implicitHeight: pillText.implicitHeight + 12
                        radius: height / 2
                        color: broken ? Theme.withAlpha(Theme.red, 0.1) : Theme.withAlpha(Theme.green, 0.2)
                        Text {
                            id: pillText
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: parent.broken ? "Check external drive connection" : "All links good"
                            color: parent.broken ? Theme.red : Theme.green
                            font: Theme.font(Theme.captionSize)
                        }
                    }
                }
            }
        }

        // ---- List area
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "linkList"
                // Tab stops at the list and the arrow keys walk its rows, framed.
                activeFocusOnTab: true
                FocusedList { view: list; radius: 12 }
                // The framed row: Space ticks its select circle, Return opens
                // it as a double click does, Delete asks to restore it, and
                // the Menu key or Shift+F10 shows its menu.
                Keys.onPressed: (event) => {
                    const row = list.currentItem
                    if (!row)
                        return
                    if (RowKeys.isMenuKey(event))
                        row.openMenu(true)
                    else if (RowKeys.isSpace(event))
                        vm.toggleSelection(row.linkId)
                    else if (RowKeys.isOpenKey(event))
                        vm.quickLookLink(row.linkId)
                    else if (event.key === Qt.Key_Delete && RowKeys.plain(event))
                        row.restore()
                    else
                        return
                    event.accepted = true
                }
                anchors.fill: parent
                anchors.margins: 16
                visible: vm.hasLinks
                clip: true
                spacing: 8
                model: vm.rows
                ScrollBar.vertical: ScrollBar {}
                delegate: LinkedFileRow {
                    width: list.width
                    viewModel: vm
                }
            }

            ColumnLayout {
                objectName: "emptyState"
                visible: !vm.hasLinks
                anchors.centerIn: parent
                spacing: 16
                SymbolIcon { name: "link.badge.plus"; color: Theme.gray; size: 48; Layout.alignment: Qt.AlignHCenter }
                Text {
                    textFormat: Text.PlainText
                    text: "No Tetherfold™ Files"
                    color: Theme.gray
                    font: Theme.font(Theme.title3Size)
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Use the Big File Scanner or 'Link Folder' to move items to\nan external drive while keeping them accessible."
                    color: Theme.gray
                    font: Theme.font(Theme.captionSize)
                    horizontalAlignment: Text.AlignHCenter
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
    }

    // ---- Progress overlay while restoring
    Rectangle {
        objectName: "restoreOverlay"
        anchors.fill: parent
        visible: vm.isRestoring
        color: Theme.withAlpha(Theme.black, 0.8)
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        Rectangle {
            anchors.centerIn: parent
            width: overlayColumn.implicitWidth + 32
            height: overlayColumn.implicitHeight + 32
            radius: 12
            color: Theme.withAlpha(Theme.white, 0.1)
            ColumnLayout {
                id: overlayColumn
                anchors.centerIn: parent
                spacing: 20
                ProgressBar {
                    Layout.preferredWidth: 200
                    from: 0; to: 1
                    value: vm.restoreProgress
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Restoring... " + vm.restoreCount + "/" + vm.totalRestoreCount
                    color: Theme.white
                    font: Theme.font(Theme.headlineSize, Font.DemiBold)
                    Layout.alignment: Qt.AlignHCenter
                }
                // Bytes of the item being copied back, for big items.
                Text {
                    visible: LinkService.isBusy && LinkService.progressTotal > 0
                    textFormat: Text.PlainText
                    text: Format.bytes(LinkService.progressBytes) + " of " + Format.bytes(LinkService.progressTotal)
                    color: Theme.gray
                    font: Theme.font(Theme.captionSize)
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
    }

    // A restore that went well shows nothing but its row gone: a screen
    // reader hears its result from a line that is only heard. A failure,
    // or a batch that skipped offline rows, has its alert instead.
    AnnouncedText {
        id: restoreResult
        objectName: "restoreResultText"
        failure: false
        color: "transparent"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        property bool wasRestoring: false
        readonly property Connections watcher: Connections {
            target: vm
            function onRestoreStateChanged() {
                // A new restore, or a failure, makes it old news.
                if ((vm.isRestoring && !restoreResult.wasRestoring) || vm.showErrorAlert)
                    restoreResult.text = ""
                else if (!vm.isRestoring && restoreResult.wasRestoring)
                    restoreResult.text = vm.totalRestoreCount === 1
                                         ? "Restored 1 item to its original location"
                                         : "Restored " + vm.totalRestoreCount + " items to their original locations"
                restoreResult.wasRestoring = vm.isRestoring
            }
        }
    }

    // ---- Sheets and alerts
    // Each chosen folder gets a sheet of its own, which starts with no message.
    function linkFolder(path) {
        folderToLink = path
        const sheet = moveSheetComponent.createObject(screen, { files: [path] })
        if (sheet)
            sheet.open()
    }
    Component {
        id: moveSheetComponent
        MoveAndLinkSheet {
            id: moveSheet
            destroyOnClose: true
            onCompleted: {
                moveSheet.close()
                vm.refresh()
            }
            onClosed: if (screen.folderToLink === files[0]) screen.folderToLink = ""
        }
    }

    LinkSettingsSheet { id: settingsSheet }

    AppAlert {
        objectName: "restoreConfirm"
        title: "Restore File?"
        message: "This will copy \"" + vm.selectedFileName + "\" back to its original location and remove the symlink."
        cancelText: "Cancel"
        acceptText: "Restore"
        shown: vm.showRestoreConfirm
        onAccepted: vm.confirmRestore()
        // The row asked about may be gone by now: the list, not the
        // window, gets the focus back.
        property bool fromList: false
        onAboutToShow: fromList = list.activeFocus
        onClosed: {
            vm.showRestoreConfirm = false
            if (fromList && list.visible && !list.activeFocus)
                list.forceActiveFocus(Qt.PopupFocusReason)
        }
    }
    AppAlert {
        objectName: "batchRestoreConfirm"
        title: "Restore " + vm.selectedCount + " Items?"
        message: "This will copy " + vm.selectedCount + " items back to their original locations and remove the symlinks."
        cancelText: "Cancel"
        acceptText: "Restore All"
        shown: vm.showBatchRestoreConfirm
        onAccepted: vm.confirmBatchRestore()
        onClosed: vm.showBatchRestoreConfirm = false
    }
    AppAlert {
        objectName: "restoreFailedAlert"
        title: "Restore Failed"
        message: vm.errorMessage
        acceptText: "OK"
        shown: vm.showErrorAlert
        onClosed: vm.showErrorAlert = false
    }
    AppAlert {
        objectName: "registryWarningAlert"
        title: LinkService.registryWarningTitle
        message: LinkService.registryWarning
        acceptText: "OK"
        shown: LinkService.registryWarning.length > 0
        onClosed: LinkService.dismissRegistryWarning()
    }

    // The count badge of the summary line.
    component StatusBadge: Row {
        property int count
        property string label
        property color tint
        property string symbol
        spacing: 6
        SymbolIcon { name: parent.symbol; color: parent.tint; size: Theme.subheadlineSize + 2; anchors.verticalCenter: parent.verticalCenter }
        Text { textFormat: Text.PlainText; text: parent.count; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.Bold); anchors.verticalCenter: parent.verticalCenter }
        Text { textFormat: Text.PlainText; text: parent.label; color: Theme.gray; font: Theme.font(Theme.subheadlineSize); anchors.verticalCenter: parent.verticalCenter }
    }
}
