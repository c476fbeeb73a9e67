pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// A folder as a tree of entries ordered by size, subfolders read when opened.
// The tree, its sizes and its texts live in DiskExplorerViewModel.
Rectangle {
    id: screen
    objectName: "diskExplorerView"
    color: "transparent"

    DiskExplorerViewModel {
        id: vm
        objectName: "diskExplorerViewModel"
        onLinkRequested: (path) => {
            const sheet = linkSheetComponent.createObject(screen, { files: [path] })
            sheet.open()
        }
    }
    Component.onCompleted: vm.appear()
    // The shell keeps the folder shown while a scripted screenshot run
    // borrows the window, and gives it back to the screen made anew.
    function keepState() { return vm.keptState() }
    function restoreState(state) { vm.restoreKeptState(state) }

    property string pendingTrashId: ""
    // The tree takes up any shortfall of height.
    readonly property int layoutMinimumHeight: 360

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 2 * header.anchors.margins
            color: Theme.withAlpha(Theme.black, 0.2)
            ColumnLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    Text { objectName: "explorerTitle"; textFormat: Text.PlainText; text: "Disk Explorer"; color: Theme.white; font: Theme.pageTitle }
                    Item { Layout.fillWidth: true }
                    LoadingIndicator { objectName: "explorerSpinner"; visible: vm.isScanning; size: 16 }
                    Text { objectName: "explorerStatus"; visible: vm.isScanning; textFormat: Text.PlainText; text: vm.statusMessage; color: Theme.gray; font: Theme.font(Theme.captionSize) }
                    SymbolButton {
                        accessibleName: "Refresh"
                        objectName: "explorerRefresh"
                        symbol: "arrow.clockwise"
                        tint: Theme.blue
                        onClicked: vm.refresh()
                    }
                    AppButton { objectName: "changeFolderButton"; text: "Change Folder"; small: true; onClicked: folderDialog.open() }
                }
                Text {
                    objectName: "selectedFolderPath"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: vm.selectedFolderText
                    color: Theme.gray
                    elide: Text.ElideMiddle
                    font: Theme.font(Theme.captionSize)
                }
                RowLayout {
                    Layout.fillWidth: true
                    SymbolIcon { name: "arrow.down.circle.fill"; color: Theme.gray; size: Theme.captionSize }
                    Text { textFormat: Text.PlainText; text: "Sorted by Size"; color: Theme.gray; font: Theme.font(Theme.captionSize) }
                    Item { Layout.fillWidth: true }
                    Text { objectName: "itemCount"; textFormat: Text.PlainText; text: vm.itemCountText; color: Theme.gray; font: Theme.font(Theme.captionSize) }
                }
            }
        }

        Text {
            visible: vm.errorMessage !== ""
            Layout.fillWidth: true
            Layout.margins: 8
            textFormat: Text.PlainText
            text: vm.errorMessage
            color: Theme.orange
            wrapMode: Text.Wrap
            font: Theme.font(Theme.captionSize)
            MouseArea { anchors.fill: parent; onClicked: vm.clearError() }
        }

        ListView {
            id: tree
            objectName: "explorerTree"
            // Tab stops at the list and the arrow keys walk its rows, framed.
            activeFocusOnTab: true
            // Heard as itself until a row is current (while the rows come).
            Accessible.role: Accessible.Tree
            Accessible.name: "Disk Explorer"
            FocusedList { view: tree; radius: 8 }
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: vm
            ScrollBar.vertical: ScrollBar {}
            // The framed row answers the keys as a click does: Return and
            // Space open or close it, Right opens, Left closes, and the Menu
            // key or Shift+F10 shows its menu.
            Keys.onPressed: (event) => {
                const row = tree.currentItem
                if (!row || row.kind !== DiskExplorerViewModel.NodeRow)
                    return
                if (RowKeys.isMenuKey(event)) {
                    screen.openRowMenu(row, 24 + row.depth * 18, row.height)
                } else if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.ShiftModifier)) {
                    return
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    vm.toggleExpanded(row.index)
                } else if (event.key === Qt.Key_Right && row.isDirectory && !row.isExpanded) {
                    vm.setExpanded(row.index, true)
                } else if (event.key === Qt.Key_Left && row.isDirectory && row.isExpanded) {
                    vm.setExpanded(row.index, false)
                } else if (event.key === Qt.Key_Left && row.depth > 0) {
                    // As in any tree: Left on a closed or plain row goes up to its folder.
                    for (let i = row.index - 1; i >= 0; --i) {
                        const up = tree.itemAtIndex(i)
                        if (up && up.kind === DiskExplorerViewModel.NodeRow && up.depth < row.depth) {
                            tree.currentIndex = i
                            break
                        }
                    }
                } else {
                    return
                }
                event.accepted = true
            }
            delegate: Item {
                id: row
                required property int index
                Accessible.role: Accessible.TreeItem
                Accessible.name: name
                Accessible.selectable: true
                Accessible.selected: ListView.isCurrentItem
                // A folder says whether it is open.
                readonly property bool accessibleExpandable: isDirectory
                readonly property bool accessibleExpanded: isExpanded
                required property int kind
                required property int depth
                required property string name
                required property string sizeText
                required property string icon
                required property string colorName
                required property bool isDirectory
                required property bool isExpanded
                required property bool isLoading
                required property string nodeId
                width: ListView.view.width
                height: 28

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12 + row.depth * 18 + (row.kind === DiskExplorerViewModel.NodeRow && !row.isDirectory ? 16 : 0)
                    anchors.rightMargin: 16
                    spacing: 6
                    visible: row.kind === DiskExplorerViewModel.NodeRow
                    Text {
                        visible: row.isDirectory
                        textFormat: Text.PlainText
                        text: row.isExpanded ? "▾" : "▸"
                        color: Theme.gray
                        font: Theme.font(Theme.bodySize)
                        Layout.preferredWidth: 10
                    }
                    SymbolIcon { name: row.icon; color: row.isDirectory ? Theme.blue : Theme.gray; size: 14 }
                    Text { Layout.fillWidth: true; textFormat: Text.PlainText; text: row.name; color: Theme.white; elide: Text.ElideRight; font: Theme.font(Theme.bodySize) }
                    LoadingIndicator { objectName: "rowSpinner"; visible: row.isLoading; size: 12 }
                    Text { visible: !row.isLoading; textFormat: Text.PlainText; text: row.sizeText; color: Theme.gray; font.family: Theme.monoFamily; font.pixelSize: Theme.bodySize }
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12 + row.depth * 18 + 16
                    visible: row.kind !== DiskExplorerViewModel.NodeRow
                    spacing: 6
                    LoadingIndicator { objectName: "scanningRowSpinner"; visible: row.kind === DiskExplorerViewModel.LoadingRow; size: 12 }
                    Text {
                        textFormat: Text.PlainText
                        text: row.kind === DiskExplorerViewModel.LoadingRow ? "Scanning..." : "Empty Folder"
                        color: Theme.gray
                        font: Theme.font(Theme.captionSize)
                    }
                    Item { Layout.fillWidth: true }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: row.kind === DiskExplorerViewModel.NodeRow
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.RightButton) {
                            screen.openRowMenu(row, mouse.x, mouse.y)
                        } else {
                            vm.toggleExpanded(row.index)
                        }
                    }
                }
            }
        }
    }

    function openRowMenu(row, x, y) {
        rowMenu.nodeId = row.nodeId
        rowMenu.isFolder = row.isDirectory
        rowMenu.popup(row, x, y)
    }

    AppMenu {
        id: rowMenu
        objectName: "explorerRowMenu"
        property string nodeId
        property bool isFolder: true
        AppMenuItem { text: "Reveal in " + Workspace.fileManagerName; onTriggered: vm.revealInFinder(rowMenu.nodeId) }
        AppMenuItem {
            objectName: "explorerLinkItem"
            // A file is offered under the file rows' own link wording.
            text: rowMenu.isFolder ? "Link Folder..." : "Tetherfold™..."
            onTriggered: vm.requestLinkFolder(rowMenu.nodeId)
        }
        AppMenuItem {
            objectName: "explorerTrashItem"
            // One item on its way to the Trash at a time; it stays listed until it lands.
            text: vm.isTrashing ? "Moving to Trash…" : "Move to Trash"
            enabled: !vm.isTrashing
            destructive: true
            onTriggered: {
                screen.pendingTrashId = rowMenu.nodeId
                trashConfirm.open()
            }
        }
    }

    AppAlert {
        id: trashConfirm
        objectName: "explorerTrashConfirm"
        title: "Move to Trash?"
        message: visible ? vm.confirmTrashMessage(screen.pendingTrashId) : ""
        cancelText: "Cancel"
        acceptText: "Move to Trash"
        destructive: true
        onAccepted: vm.moveToTrash(screen.pendingTrashId)
    }

    FolderPickerDialog {
        id: folderDialog
        objectName: "explorerFolderPicker"
        title: "Choose a folder to explore"
        acceptLabel: "Select"
        startFolder: vm.selectedFolder
        onFolderChosen: (path) => vm.chooseFolder(path)
    }

    Component {
        id: linkSheetComponent
        MoveAndLinkSheet {
            destroyOnClose: true
            onCompleted: vm.refresh()
        }
    }
}
