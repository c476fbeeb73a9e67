import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The System Junk screen: what the cleanup service found, with the name
// filter, sort orders, selection and the clean, delete, move and link
// actions. The logic lives in CleanupViewModel; this file lays it out.
Item {
    id: view
    objectName: "cleanupView"

    property var navigator
    property var cleanupService
    // The move-and-link sheet belongs to a subsystem above this one, so the
    // shell hands it in.
    property Component linkSheet: null

    property string hoveredItemId: ""
    property string menuItemId: ""
    property string menuItemPath: ""
    property string linkItemId: ""
    property string linkItemPath: ""

    readonly property bool hasItems: vm.hasItems
    readonly property bool scanning: cleanupService ? cleanupService.isScanning : false
    readonly property bool hasScanned: cleanupService ? cleanupService.hasScanned : false
    // A list older than the Trash and cache figures another screen just
    // showed is not shown as if it were current: it is found again.
    Component.onCompleted: if (cleanupService) cleanupService.refreshIfOutdated()

    CleanupViewModel {
        id: vm
        objectName: "cleanupViewModel"
        cleanupService: view.cleanupService
        onDeveloperCacheWarningRequested: developerCacheDialog.open()
        onCleanupConfirmationReady: function(c) {
            confirmDialog.title = c.title
            confirmDialog.message = c.message
            confirmDialog.acceptText = c.button
            confirmDialog.open()
        }
        onPermanentDeleteRequested: function(message) {
            permanentDeleteDialog.message = message
            permanentDeleteDialog.open()
        }
        onDeleteFailed: function(name, message) {
            deleteFailedDialog.message = message
            deleteFailedDialog.open()
        }
        onMoveDestinationRequested: function(message) {
            moveDialog.title = message
            moveDialog.open()
        }
        onMoveFailed: function(message) {
            moveFailedDialog.message = message
            moveFailedDialog.open()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 16
            color: Theme.withAlpha(Theme.black, 0.2)
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 12
                Text { textFormat: Text.PlainText; text: "System Cleanup"; font: Theme.font(Theme.headlineSize, Font.Bold); color: Theme.white }
                Text { textFormat: Text.PlainText; text: "Remove junk files"; font: Theme.metadata; color: Theme.gray }
                DemoBadge {}
                Item { Layout.fillWidth: true }
                AppPicker {
                    id: sortPicker
                    objectName: "sortPicker"
                    visible: view.hasItems
                    Layout.preferredWidth: 200
                    title: "Sort:"
                    model: vm.sortOrderLabels
                    currentIndex: vm.sortOrder
                    onActivated: (index) => vm.sortOrder = index
                }
                Row {
                    visible: view.hasItems
                    spacing: 8
                    Repeater {
                        model: [{ label: "Int", tint: Theme.blue }, { label: "Ext", tint: Theme.orange }]
                        Row {
                            id: legendEntry
                            required property var modelData
                            spacing: 2
                            Rectangle { width: 6; height: 6; radius: 3; color: legendEntry.modelData.tint; anchors.verticalCenter: parent.verticalCenter }
                            Text { textFormat: Text.PlainText; text: legendEntry.modelData.label; font: Theme.font(Theme.caption2Size); color: Theme.gray }
                        }
                    }
                }
                ColumnLayout {
                    visible: view.hasItems
                    spacing: 0
                    Text {
                        objectName: "selectedTotal"
                        Layout.alignment: Qt.AlignRight
                        textFormat: Text.PlainText
                        text: "Total: " + Format.bytes(vm.selectedSize)
                        font: Theme.font(Theme.subheadlineSize, Font.DemiBold)
                        color: Theme.orange
                    }
                    Text {
                        Layout.alignment: Qt.AlignRight
                        visible: vm.hiddenSelectedCount > 0
                        textFormat: Text.PlainText
                        text: "(+ " + vm.hiddenSelectedCount + " hidden)"
                        font: Theme.font(Theme.caption2Size)
                        color: Theme.gray
                    }
                }
            }
        }

        FilterBar {
            Layout.fillWidth: true
            visible: view.hasItems
            viewModel: vm
        }

        // Body
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            LoadingState {
                objectName: "scanningState"
                visible: view.scanning
                anchors.fill: parent
                size: 40
                text: "Scanning for junk files..."
                textColor: Theme.gray
            }

            ColumnLayout {
                objectName: "cleanState"
                visible: !view.scanning && !view.hasItems && view.hasScanned
                anchors.centerIn: parent
                spacing: 16
                Item {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 80
                    implicitHeight: 80
                    SymbolIcon { anchors.centerIn: parent; name: "checkmark.seal.fill"; color: Theme.green; size: 80; glowColor: Theme.withAlpha(Theme.green, 0.5); glowRadius: 10 }
                }
                Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Your Computer is Clean!"; font: Theme.font(Theme.headlineSize, Font.Bold); color: Theme.white }
                Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "No system junk found."; font: Theme.metadata; color: Theme.gray }
                AbstractButton {
                    objectName: "scanAgainButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 10
                    implicitWidth: contentItem.implicitWidth + 40
                    implicitHeight: contentItem.implicitHeight + 16
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Accessible.role: Accessible.Button
                    Accessible.name: "Scan Again"
                    Accessible.onPressAction: clicked()
                    FocusRing { radius: height / 2 }
                    background: Rectangle { radius: height / 2; color: Theme.withAlpha(Theme.white, 0.1) }
                    contentItem: Text { textFormat: Text.PlainText; text: "Scan Again"; color: Theme.white; font: Theme.font(Theme.bodySize); horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                    onClicked: view.cleanupService.scanForCleanableItems()
                }
            }

            ColumnLayout {
                objectName: "startState"
                visible: !view.scanning && !view.hasItems && !view.hasScanned
                anchors.centerIn: parent
                spacing: 16
                SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "sparkles"; color: Theme.calmBlue; gradientTo: Theme.transparentTeal; gradientVertical: true; size: 60 }
                Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Click Scan to find cleanable files"; font: Theme.sectionHeader; color: Theme.white }
                AbstractButton {
                    objectName: "startScanButton"
                    Layout.alignment: Qt.AlignHCenter
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Accessible.role: Accessible.Button
                    Accessible.name: "Start Scan"
                    Accessible.onPressAction: clicked()
                    FocusRing { radius: height / 2 }
                    implicitWidth: startRow.implicitWidth + 40
                    implicitHeight: startRow.implicitHeight + 24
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
                            id: startRow
                            anchors.centerIn: parent
                            spacing: 6
                            SymbolIcon { name: "magnifyingglass"; color: Theme.white; size: 14; anchors.verticalCenter: parent.verticalCenter }
                            Text { textFormat: Text.PlainText; text: "Start Scan"; font: Theme.sectionHeader; color: Theme.white; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                    onClicked: view.cleanupService.scanForCleanableItems()
                }
            }

            ColumnLayout {
                visible: !view.scanning && view.hasItems
                anchors.fill: parent
                spacing: 0

                ListView {
                    id: list
                    objectName: "cleanupResultList"
                    // Tab stops at the list and the arrow keys walk its rows, framed.
                    activeFocusOnTab: true
                    FocusedList { view: list; radius: 8 }
                    // The framed row: Space ticks it, Return opens it as a
                    // double click does, the Menu key or Shift+F10 shows its menu.
                    RowListKeys {
                        id: rowKeys
                        listView: list
                        onMenuRequested: (row) => view.openRowMenu(row, true)
                        onToggleRequested: (row) => vm.toggleSelection(row.itemId)
                        onOpenRequested: (row) => vm.quickLook(row.path)
                    }
                    Keys.onPressed: (event) => rowKeys.handle(event)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // The padding above the list sits outside it, so a pinned
                    // header rests exactly where it scrolled from.
                    Layout.topMargin: 16
                    clip: true
                    spacing: 8
                    bottomMargin: 16
                    leftMargin: 16
                    rightMargin: 16
                    // Hidden while a scan runs: its rows are made once, when it shows.
                    model: visible ? vm.items : null
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    section.property: "section"
                    section.criteria: ViewSection.FullString
                    section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
                    section.delegate: Item {
                        id: sectionItem
                        required property string section
                        readonly property bool safe: section === "safe"
                        width: list.width - 32
                        // The list places rows by the header's height when it is
                        // made and never again, so the height comes from the texts
                        // alone, with no layout pass in between. The list's spacing
                        // also separates a header from its first row.
                        readonly property real boxHeight: 16 + Math.max(16, headerTitle.implicitHeight)
                                                          + (safe ? 0 : 4 + note.implicitHeight)
                        height: boxHeight + list.spacing
                        Rectangle {
                            width: parent.width
                            height: sectionItem.boxHeight
                            // The window background at 95 % over the black screen,
                            // opaque so that rows scrolling beneath never show through.
                            color: Qt.rgba(Theme.windowBackground.r * 0.95, Theme.windowBackground.g * 0.95,
                                           Theme.windowBackground.b * 0.95, 1)
                            SymbolIcon {
                                x: 16
                                y: 8 + (Math.max(16, headerTitle.implicitHeight) - height) / 2
                                name: sectionItem.safe ? "checkmark.shield.fill" : "exclamationmark.triangle.fill"
                                color: sectionItem.safe ? Theme.green : Theme.yellow
                                size: 16
                            }
                            Text {
                                id: headerTitle
                                x: 40
                                y: 8 + (Math.max(16, implicitHeight) - implicitHeight) / 2
                                textFormat: Text.PlainText
                                text: sectionItem.safe ? "Safe to Remove" : "Review Required"
                                font: Theme.sectionHeader
                                color: Theme.white
                            }
                            Text {
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: headerTitle.verticalCenter
                                textFormat: Text.PlainText
                                text: (sectionItem.safe ? vm.safeCount : vm.reviewCount) + " items"
                                font: Theme.metadata
                                color: Theme.gray
                            }
                            Text {
                                textFormat: Text.PlainText
                                id: note
                                x: 16
                                y: 8 + Math.max(16, headerTitle.implicitHeight) + 4
                                visible: !sectionItem.safe
                                text: "These may contain personal files (Downloads, Documents). Review before deleting."
                                font: Theme.metadata
                                color: Theme.withAlpha(Theme.yellow, 0.8)
                            }
                        }
                        // The spacing under a pinned header hides rows too.
                        Rectangle {
                            y: sectionItem.boxHeight
                            width: parent.width
                            height: list.spacing
                            color: Theme.black
                        }
                    }
                    delegate: CleanupItemRow {
                        id: itemRow
                        width: list.width - 32
                        hovered: view.hoveredItemId === itemId
                        onHoverChanged: function(inside) {
                            if (inside)
                                view.hoveredItemId = itemId
                            else if (view.hoveredItemId === itemId)
                                view.hoveredItemId = ""
                        }
                        onToggleRequested: vm.toggleSelection(itemId)
                        onLinkRequested: view.startLink(itemId, path)
                        onOpenRequested: vm.quickLook(path)
                        onDropAccepted: vm.markBackedUp(itemId)
                        onMenuRequested: view.openRowMenu(itemRow, false)
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: selectionBar.implicitHeight + 32
                    color: Theme.withAlpha(Theme.black, 0.3)
                    CleanupSelectionBar {
                        id: selectionBar
                        anchors.fill: parent
                        anchors.margins: 16
                        // 60 more points at the trailing side.
                        anchors.rightMargin: 16 + 60
                        vm: vm
                        cleanupService: view.cleanupService
                        // The confirmation opens once the selection has been measured again.
                        onCleanRequested: vm.requestCleanup()
                    }
                }
            }
        }
    }

    // Each link action opens a sheet of its own for its one item: it starts
    // with no message, and a move still running after it was closed tells
    // the list about its own item.
    function startLink(id, path) {
        if (!linkSheet)
            return
        const sheet = linkSheet.createObject(view, { files: [path], destroyOnClose: true })
        if (!sheet)
            return
        sheet.completed.connect(() => vm.removeItem(id))
        sheet.closed.connect(() => {
            if (view.linkItemId === id) {
                view.linkItemId = ""
                view.linkItemPath = ""
            }
        })
        linkItemId = id
        linkItemPath = path
        sheet.open()
    }

    // A menu the keyboard opened opens below the row's start; the menu gives
    // the focus back to the list (or hands it to the sheet an entry opened).
    function openRowMenu(row, byKey) {
        menuItemId = row.itemId
        menuItemPath = row.path
        if (byKey)
            rowMenu.popup(row, 24, row.height)
        else
            rowMenu.popup()
    }

    AppMenu {
        id: rowMenu
        objectName: "cleanupRowMenu"
        readonly property bool itemSelected: visible && vm.isSelected(view.menuItemId)
        AppMenuItem { text: "Open"; symbol: "arrow.up.forward.app"; onTriggered: vm.openItem(view.menuItemPath) }
        AppMenuItem { text: "Quick Look"; symbol: "eye"; onTriggered: vm.quickLook(view.menuItemPath) }
        AppMenuItem { text: "Reveal in " + Workspace.fileManagerName; symbol: "folder"; onTriggered: vm.revealItem(view.menuItemPath) }
        AppMenuSeparator {}
        AppMenuItem {
            text: rowMenu.itemSelected ? "Deselect" : "Select"
            symbol: rowMenu.itemSelected ? "circle" : "checkmark.circle"
            onTriggered: vm.toggleSelection(view.menuItemId)
        }
        AppMenuSeparator {}
        AppMenuItem {
            text: rowMenu.visible ? vm.moveMenuTitle(view.menuItemId) : ""
            symbol: "folder.badge.plus"
            onTriggered: vm.requestMove(view.menuItemId)
        }
        AppMenuItem { text: "Tetherfold™..."; symbol: "link.badge.plus"; onTriggered: view.startLink(view.menuItemId, view.menuItemPath) }
        AppMenuSeparator {}
        AppMenuItem {
            text: rowMenu.visible ? vm.deleteMenuTitle(view.menuItemId) : ""
            symbol: "trash"
            destructive: true
            onTriggered: vm.deleteFromMenu(view.menuItemId)
        }
    }

    AppAlert {
        id: confirmDialog
        objectName: "cleanupConfirmDialog"
        cancelText: "Cancel"
        acceptText: "Clean"
        destructive: true
        onAccepted: vm.performCleanup()
    }

    AppAlert {
        id: developerCacheDialog
        objectName: "developerCacheDialog"
        title: "⚠️ This Will Just Come Back!"
        message: "This is a Developer/Xcode cache that Xcode regenerates immediately.\n\nEven if you delete it, it will reappear the next time you:\n• Build a project\n• Run the iOS Simulator\n\nTo actually save space:\n• Close Xcode first, then delete\n• Or delete old iOS Simulators in Xcode → Settings → Platforms\n\nDelete anyway?"
        cancelText: "Cancel"
        acceptText: "Delete Anyway"
        destructive: true
        onAccepted: vm.confirmPendingDelete()
        onRejected: vm.cancelPendingDelete()
    }

    AppAlert {
        id: permanentDeleteDialog
        objectName: "permanentDeleteDialog"
        title: "Delete Permanently?"
        cancelText: "Cancel"
        acceptText: "Delete Permanently"
        destructive: true
        onAccepted: vm.confirmPendingDelete()
        onRejected: vm.cancelPendingDelete()
    }

    AppAlert {
        id: moveFailedDialog
        objectName: "moveFailedDialog"
        title: "Cannot Move"
        symbol: "exclamationmark.triangle.fill"
        acceptText: "OK"
    }

    AppAlert {
        id: deleteFailedDialog
        objectName: "deleteFailedDialog"
        title: "Cannot Delete"
        symbol: "exclamationmark.triangle.fill"
        acceptText: "OK"
    }

    FolderPickerDialog {
        id: moveDialog
        objectName: "moveDestinationPicker"
        acceptLabel: "Move"
        canCreateFolders: true
        onFolderChosen: (path) => vm.moveTo(path)
        onCanceled: vm.cancelMove()
    }
}
