pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The Big Files screen: the folder and minimum size, the scan, the list's
// name filter, saved filters, linked-file switch and order, the selection
// and its actions. The logic lives in BigFileScannerViewModel.
Item {
    id: view
    objectName: "bigFileScannerView"

    property var navigator

    property string menuFileId: ""
    property string menuFilePath: ""
    property string failedFileId: ""
    property string renameFileId: ""
    property var linkFiles: []

    BigFileScannerViewModel {
        id: vm
        objectName: "bigFileViewModel"
        onTrashFailed: (id, message, offerAdminRemoval) => {
            view.failedFileId = id
            trashFailedAlert.offersAdminRemoval = offerAdminRemoval
            trashFailedAlert.message = message
            trashFailedAlert.open()
        }
        onAdminRemovalFinished: (id, ok, message) => {
            if (ok)
                return
            adminFailedAlert.message = message
            adminFailedAlert.open()
        }
        onBatchTrashFailed: (title, message) => {
            batchAlert.title = title
            batchAlert.message = message
            batchAlert.open()
        }
        onMoveDestinationRequested: (message) => {
            movePicker.title = message
            movePicker.open()
        }
        onMoveFailed: (message) => {
            batchAlert.title = "Cannot Move"
            batchAlert.message = message
            batchAlert.open()
        }
    }
    Component.onCompleted: vm.appear()
    // The shell keeps what this screen shows while a scripted screenshot
    // run borrows the window, and gives it back to the screen made anew.
    function keepState() { return vm.keptState() }
    function restoreState(state) { vm.restoreKeptState(state) }

    function startLink(id) {
        view.linkFiles = vm.prepareLink(id)
        if (view.linkFiles.length > 0)
            linkSheet.open()
    }
    function startRename(id, path) {
        view.renameFileId = id
        renameSheet.fileUrl = path
        renameSheet.open()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Top panel
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: topPanel.implicitHeight + 32
            color: Theme.withAlpha(Theme.black, 0.2)
            ColumnLayout {
                id: topPanel
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                RowLayout {
                    spacing: 16
                    Text { textFormat: Text.PlainText; text: "Big File Scanner"; font: Theme.pageTitle; color: Theme.white }
                    DemoBadge {}
                    ScanFolderBar {
                        Layout.fillWidth: true
                        pathText: vm.scanPathDisplay
                        startFolder: vm.scanPath
                        pathSize: Theme.calloutSize
                        onFolderChosen: (path) => vm.chooseFolder(path)
                    }
                }

                RowLayout {
                    spacing: 16
                    AbstractButton {
                        id: minSizeButton
                        objectName: "minSizeMenuButton"
                        focusPolicy: Qt.TabFocus
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Accessible.role: Accessible.Button
                        Accessible.name: "Min: " + vm.minSizeText
                        hoverEnabled: true
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: "Adjust minimum file size threshold"
                        contentItem: Row {
                            spacing: 5
                            Text { textFormat: Text.PlainText; text: "Min:"; color: Theme.secondaryText; font: Theme.font(Theme.bodySize); anchors.verticalCenter: parent.verticalCenter }
                            Text { objectName: "minSizeText"; textFormat: Text.PlainText; text: vm.minSizeText; color: Theme.white; font: Theme.font(Theme.bodySize, Font.DemiBold); anchors.verticalCenter: parent.verticalCenter }
                            SymbolIcon { name: "chevron.up.chevron.down"; color: Theme.grayOn(Theme.black); size: 10; anchors.verticalCenter: parent.verticalCenter }
                        }
                        background: null
                        FocusRing { outset: 4 }
                        containmentMask: HitArea { target: minSizeButton }
                        onClicked: minSizeMenu.popup(minSizeButton, 0, minSizeButton.height + 4)
                        AppMenu {
                            id: minSizeMenu
                            objectName: "minSizeMenu"
                            AppMenuItem { text: "Minimum Size"; enabled: false }
                            Repeater {
                                model: [{ label: "100 MB", gb: 0.1 }, { label: "500 MB", gb: 0.5 }, { label: "1 GB", gb: 1 },
                                        { label: "2 GB", gb: 2 }, { label: "5 GB", gb: 5 }, { label: "10 GB", gb: 10 }]
                                AppMenuItem {
                                    required property var modelData
                                    text: modelData.label
                                    markable: true
                                    marked: vm.minSizeText === modelData.label
                                    onTriggered: vm.minSizeGB = modelData.gb
                                }
                            }
                        }
                    }
                    Item { Layout.fillWidth: true }
                    AppPicker {
                        objectName: "sortPicker"
                        Layout.preferredWidth: 200
                        title: "Sort:"
                        model: vm.sortOrderLabels
                        currentIndex: vm.sortOrder
                        onActivated: (index) => vm.sortOrder = index
                    }
                    CapsuleButton {
                        objectName: "scanButton"
                        enabled: !vm.isScanning
                        tint: vm.isScanning ? Theme.gray : Theme.blue
                        symbol: vm.isScanning ? "" : "magnifyingglass"
                        text: vm.isScanning ? "Scanning..." : "Scan Files"
                        onClicked: vm.startScan()
                    }
                }
            }
        }

        FilterBar {
            Layout.fillWidth: true
            viewModel: vm
            saveTip: "Save this filter"
            CapsuleButton {
                objectName: "linkedFilesButton"
                tint: vm.hideLinkedFiles ? Theme.gray : Theme.purple
                fillAlpha: vm.hideLinkedFiles ? 0 : 0.2
                textColor: vm.hideLinkedFiles ? Theme.secondaryText : Theme.purple
                symbol: vm.hideLinkedFiles ? "link.badge.plus" : "link"
                text: vm.hideLinkedFiles ? "Linked Hidden" : "Showing Linked"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: vm.hideLinkedFiles ? "Already-linked files are hidden. Click to show them."
                                                 : "Showing linked files. Click to hide them."
                onClicked: vm.hideLinkedFiles = !vm.hideLinkedFiles
            }
        }

        // Content
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            LoadingState {
                objectName: "scanningState"
                anchors.fill: parent
                visible: vm.isScanning
                size: 40
                text: "Scanning for large files..."
            }

            ColumnLayout {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: !vm.isScanning && !vm.hasFiles
                spacing: 12
                SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "doc.badge.ellipsis"; color: Theme.purple; gradientTo: Theme.blue; gradientVertical: true; size: 60 }
                Text {
                    objectName: "emptyStateTitle"
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: vm.hasScanned ? "No large files found" : "No scan yet"
                    font: Theme.sectionHeader
                    color: Theme.white
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: vm.hasScanned ? "Try lowering the minimum size or scanning a different folder"
                                        : "Choose a folder and a minimum size, then click \"Scan Files\""
                    font: Theme.font(Theme.bodySize)
                    color: Theme.gray
                }
            }

            ColumnLayout {
                anchors.fill: parent
                visible: !vm.isScanning && vm.hasFiles
                spacing: 0

                // The bar: the bulk buttons go to a line of their own when the
                // counts and the selection buttons leave them too little room.
                RowLayout {
                    id: bar
                    objectName: "bigFileBar"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 10
                    spacing: 8
                    // The room the column gives, not the bar's width, which an overfull bar exceeds.
                    readonly property bool bulkFits: parent.width - Layout.leftMargin - Layout.rightMargin
                                                     >= others.implicitWidth + spacing + bulkActions.implicitWidth
                    RowLayout {
                        id: others
                        Layout.fillWidth: true
                        spacing: 8
                        Text { objectName: "countText"; textFormat: Text.PlainText; text: vm.countText; color: Theme.gray; font: Theme.font(Theme.calloutSize) }
                        Text { textFormat: Text.PlainText; text: "•"; color: Theme.gray; font: Theme.font(Theme.calloutSize) }
                        Text { objectName: "totalText"; textFormat: Text.PlainText; text: vm.totalText; color: Theme.orange; font: Theme.font(Theme.calloutSize, Font.DemiBold) }
                        Text { textFormat: Text.PlainText; visible: vm.selectedCount > 0; text: "•"; color: Theme.gray; font: Theme.font(Theme.calloutSize) }
                        Text {
                            objectName: "selectionText"
                            visible: vm.selectedCount > 0
                            textFormat: Text.PlainText
                            text: vm.selectionText
                            color: Theme.orange
                            font: Theme.font(Theme.calloutSize, Font.Bold)
                        }
                        Item { Layout.fillWidth: true }
                        CapsuleButton {
                            objectName: "backedUpCapsule"
                            visible: vm.backedUpCount > 0
                            enabled: false
                            opacity: 1
                            tint: Theme.green
                            fillAlpha: 0.15
                            textColor: Theme.green
                            text: vm.backedUpCount + " backed up"
                        }
                        AppButton { objectName: "selectAllButton"; style: "plain"; tint: Theme.blue; text: "Select All"; onClicked: vm.selectAll() }
                        AppButton { objectName: "deselectAllButton"; style: "plain"; tint: Theme.gray; text: "Deselect All"; onClicked: vm.deselectAll() }
                        CapsuleButton {
                            objectName: "showSelectedButton"
                            visible: vm.selectedCount > 0 || vm.showSelectedOnly
                            tint: vm.showSelectedOnly ? Theme.orange : Theme.gray
                            fillAlpha: vm.showSelectedOnly ? 0.2 : 0
                            textColor: vm.showSelectedOnly ? Theme.orange : Theme.secondaryText
                            symbol: vm.showSelectedOnly ? "eye" : "eye.slash"
                            text: vm.showSelectedOnly ? "Show All" : "Show Selected"
                            onClicked: vm.showSelectedOnly = !vm.showSelectedOnly
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Row {
                        id: bulkActions
                        objectName: "bulkActions"
                        parent: bar.bulkFits ? bar : bulkLine
                        visible: vm.selectedCount > 0
                        spacing: 12
                        CapsuleButton { objectName: "bulkLinkButton"; tint: Theme.purple; symbol: "link.badge.plus"; text: "Tetherfold™ " + vm.selectedCount; onClicked: view.startLink("") }
                        CapsuleButton { objectName: "bulkMoveButton"; tint: Theme.blue; symbol: "folder"; text: "Move to Folder"; onClicked: vm.requestMoveSelected() }
                        // A trash on its way says how far it has come and takes no other.
                        CapsuleButton { objectName: "bulkTrashButton"; tint: Theme.withAlpha(Theme.red, 0.8); symbol: "trash"; text: vm.isTrashing ? vm.trashingText : "Trash"; enabled: !vm.isTrashing; onClicked: vm.trashSelected() }
                    }
                }
                RowLayout {
                    id: bulkLine
                    objectName: "bulkLine"
                    visible: !bar.bulkFits && vm.selectedCount > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 6
                    Item { Layout.fillWidth: true }
                }

                ListView {
                    id: list
                    objectName: "bigFileList"
                    // Tab stops at the list and the arrow keys walk its rows, framed.
                    activeFocusOnTab: true
                    FocusedList { view: list; radius: 8 }
                    // The framed row: Space ticks it as a click does, Return
                    // opens it as a double click does, the Menu key or
                    // Shift+F10 shows its menu.
                    RowListKeys {
                        id: rowKeys
                        listView: list
                        onMenuRequested: (row) => view.openRowMenu(row, true)
                        onToggleRequested: (row) => vm.toggleSelection(row.fileId)
                        onOpenRequested: (row) => vm.quickLook(row.path)
                    }
                    Keys.onPressed: (event) => rowKeys.handle(event)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 8
                    topMargin: 10
                    bottomMargin: 16
                    leftMargin: 16
                    rightMargin: 16
                    model: vm.files
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: BigFileRow {
                        id: fileRow
                        width: list.width - 32
                        trashTip: vm.trashTip(fileId)
                        trashEnabled: !vm.isTrashing
                        onToggleRequested: vm.toggleSelection(fileId)
                        onPreviewRequested: vm.quickLook(path)
                        onRevealRequested: vm.reveal(path)
                        onLinkRequested: view.startLink(fileId)
                        onTrashRequested: vm.moveToTrash(fileId)
                        onDropAccepted: vm.markBackedUp(fileId)
                        onMenuRequested: view.openRowMenu(fileRow, false)
                    }
                }
            }
        }
    }

    // A menu the keyboard opened opens below the row's start; the menu gives
    // the focus back to the list (or hands it to the sheet an entry opened).
    function openRowMenu(row, byKey) {
        menuFileId = row.fileId
        menuFilePath = row.path
        if (byKey)
            rowMenu.popup(row, 24, row.height)
        else
            rowMenu.popup()
    }

    AppMenu {
        id: rowMenu
        objectName: "bigFileRowMenu"
        AppMenuItem { text: "Open"; symbol: "arrow.up.forward.app"; onTriggered: vm.openFile(view.menuFilePath) }
        AppMenuItem { text: "Quick Look"; symbol: "eye"; onTriggered: vm.quickLook(view.menuFilePath) }
        AppMenuItem { text: "Reveal in " + Workspace.fileManagerName; symbol: "folder"; onTriggered: vm.reveal(view.menuFilePath) }
        AppMenuSeparator {}
        AppMenuItem {
            text: rowMenu.visible ? vm.moveMenuTitle(view.menuFileId) : ""
            symbol: "folder.badge.plus"
            onTriggered: vm.requestMove(view.menuFileId)
        }
        AppMenuItem { text: "Rename..."; symbol: "pencil"; onTriggered: view.startRename(view.menuFileId, view.menuFilePath) }
        AppMenuItem {
            text: rowMenu.visible ? vm.linkMenuTitle(view.menuFileId) : ""
            symbol: "link.badge.plus"
            onTriggered: view.startLink(view.menuFileId)
        }
        AppMenuSeparator {}
        AppMenuItem {
            objectName: "menuTrashItem"
            text: rowMenu.visible ? vm.trashMenuTitle(view.menuFileId) : ""
            symbol: "trash"
            destructive: true
            enabled: !vm.isTrashing
            onTriggered: vm.trashFromMenu(view.menuFileId)
        }
    }
    FolderPickerDialog {
        id: movePicker
        objectName: "moveFolderPicker"
        acceptLabel: "Move"
        canCreateFolders: true
        onFolderChosen: (path) => vm.moveTo(path)
        onCanceled: vm.cancelMove()
    }

    AppAlert {
        id: trashFailedAlert
        objectName: "trashFailedAlert"
        // Only a refusal of rights is answered by deleting as administrator.
        property bool offersAdminRemoval: false
        title: "Cannot Delete File"
        cancelText: offersAdminRemoval ? "Cancel" : ""
        otherText: "Reveal in " + Workspace.fileManagerName
        acceptText: offersAdminRemoval ? "Delete with Admin Rights" : "OK"
        destructive: offersAdminRemoval
        onAccepted: if (offersAdminRemoval) vm.deleteWithAdminRights(view.failedFileId)
        onOtherClicked: vm.revealFile(view.failedFileId)
    }

    AppAlert {
        id: adminFailedAlert
        objectName: "adminRemovalFailedAlert"
        title: "Cannot Delete File"
        acceptText: "OK"
    }

    AppAlert {
        id: batchAlert
        objectName: "batchTrashAlert"
        acceptText: "OK"
    }

    MoveAndLinkSheet {
        id: linkSheet
        files: view.linkFiles
        onCompleted: vm.linkCompleted()
    }

    RenameSheet {
        id: renameSheet
        onCompleted: (newPath) => vm.renamed(view.renameFileId, newPath)
    }
}
