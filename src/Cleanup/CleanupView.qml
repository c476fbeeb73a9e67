import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Shapes
import Kestrelvault
import Kestrelvault.Core

// The System Junk screen: what the cleanup service found, with the name
// filter, sort orders, selection and the clean, delete, move and link
// actions. The logic lives in CleanupViewModel; this file lays it out.
Item {
    id: view
    objectName: "cleanupView"

    property var navigator
    property var diskService
    property var cleanupService

    property string hoveredItemId: ""
    property string menuItemId: ""
    property string menuItemPath: ""
    property string linkItemId: ""
    property string linkItemPath: ""

    readonly property bool hasItems: vm.hasItems
    readonly property bool scanning: cleanupService ? cleanupService.isScanning : false
    readonly property bool hasScanned: cleanupService ? cleanupService.hasScanned : false

    CleanupViewModel {
        id: vm
        objectName: "cleanupViewModel"
        cleanupService: view.cleanupService
        onDeveloperCacheWarningRequested: developerCacheDialog.open()
        onCleanupConfirmationReady: function(c) {
            confirmDialog.title = c.title
            confirmDialog.text = c.message
            confirmDialog.actionTitle = c.button
            confirmDialog.open()
        }
        onPermanentDeleteRequested: function(name) {
            permanentDeleteDialog.itemName = name
            permanentDeleteDialog.open()
        }
        onDeleteFailed: function(name, message) {
            deleteFailedDialog.text = message
            deleteFailedDialog.open()
        }
        onMoveDestinationRequested: function(message) {
            moveDialog.title = message
            moveDialog.open()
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
                Text { text: "System Cleanup"; font: Theme.font(Theme.headlineSize, Font.Bold); color: Theme.white }
                Text { text: "Remove junk files"; font: Theme.metadata; color: Theme.gray }
                DemoBadge {}
                Item { Layout.fillWidth: true }
                RowLayout {
                    // The titled picker takes 200 points, title included.
                    visible: view.hasItems
                    Layout.preferredWidth: 200
                    Layout.maximumWidth: 200
                    spacing: 6
                    Text {
                        text: "Sort:"
                        font: Theme.metadata
                        color: Theme.gray
                    }
                    ComboBox {
                        id: sortPicker
                        objectName: "sortPicker"
                        Layout.fillWidth: true
                        implicitHeight: 26
                        model: vm.sortOrderLabels
                        currentIndex: vm.sortOrder
                        onActivated: function(index) { vm.sortOrder = index }
                        font: Theme.font(Theme.calloutSize)
                        background: Rectangle {
                            radius: 6
                            color: Theme.withAlpha(Theme.white, sortPicker.hovered ? 0.14 : 0.08)
                        }
                        contentItem: Text {
                            leftPadding: 10
                            text: sortPicker.displayText
                            font: sortPicker.font
                            color: Theme.white
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                        delegate: ItemDelegate {
                            required property int index
                            required property string modelData
                            width: sortPicker.popup.availableWidth
                            highlighted: sortPicker.highlightedIndex === index
                            contentItem: Text {
                                text: modelData
                                font: sortPicker.font
                                color: Theme.white
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                color: parent.highlighted ? Theme.withAlpha(Theme.blue, 0.6)
                                                          : (sortPicker.currentIndex === parent.index ? Theme.withAlpha(Theme.white, 0.1) : "transparent")
                            }
                        }
                        indicator: SymbolIcon {
                            x: sortPicker.width - width - 8
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.up.chevron.down"
                            color: Theme.gray
                            size: 10
                        }
                    }
                }
                Row {
                    visible: view.hasItems
                    spacing: 8
                    Repeater {
                        model: [{ label: "Int", tint: Theme.blue }, { label: "Ext", tint: Theme.orange }]
                        Row {
                            required property var modelData
                            spacing: 2
                            Rectangle { width: 6; height: 6; radius: 3; color: modelData.tint; anchors.verticalCenter: parent.verticalCenter }
                            Text { text: modelData.label; font: Theme.font(Theme.caption2Size); color: Theme.gray }
                        }
                    }
                }
                ColumnLayout {
                    visible: view.hasItems
                    spacing: 0
                    Text {
                        objectName: "selectedTotal"
                        Layout.alignment: Qt.AlignRight
                        text: "Total: " + Format.bytes(vm.selectedSize)
                        font: Theme.font(Theme.subheadlineSize, Font.DemiBold)
                        color: Theme.orange
                    }
                    Text {
                        Layout.alignment: Qt.AlignRight
                        visible: vm.hiddenSelectedCount > 0
                        text: "(+ " + vm.hiddenSelectedCount + " hidden)"
                        font: Theme.font(Theme.caption2Size)
                        color: Theme.gray
                    }
                }
            }
        }

        // Filter bar
        Rectangle {
            Layout.fillWidth: true
            visible: view.hasItems
            implicitHeight: filterBar.implicitHeight + 16
            color: Theme.withAlpha(Theme.black, 0.1)
            RowLayout {
                id: filterBar
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 12
                SymbolIcon { name: "line.3.horizontal.decrease.circle"; color: Theme.gray; size: 16 }
                TextField {
                    id: filterField
                    objectName: "filterField"
                    Layout.preferredWidth: 200
                    placeholderText: "Filter by name..."
                    text: vm.filterText
                    onTextEdited: vm.filterText = text
                    font: Theme.font(Theme.bodySize)
                    color: Theme.white
                    placeholderTextColor: Theme.gray
                    background: Rectangle { radius: 4; color: Theme.withAlpha(Theme.white, 0.06) }
                }
                Row {
                    objectName: "includeExcludePicker"
                    Layout.preferredWidth: 130
                    Repeater {
                        model: [{ label: "Include", exclude: false }, { label: "Exclude", exclude: true }]
                        AbstractButton {
                            required property var modelData
                            readonly property bool chosen: vm.isExcludeFilter === modelData.exclude
                            width: 65
                            height: 24
                            background: Rectangle {
                                radius: 5
                                color: parent.chosen ? Theme.withAlpha(Theme.white, 0.2) : Theme.withAlpha(Theme.white, 0.05)
                            }
                            contentItem: Text {
                                text: modelData.label
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font: Theme.font(Theme.calloutSize)
                                color: Theme.white
                            }
                            onClicked: vm.isExcludeFilter = modelData.exclude
                        }
                    }
                }
                ToolButton {
                    objectName: "saveFilterButton"
                    enabled: vm.filterText !== ""
                    implicitWidth: 24; implicitHeight: 24
                    background: null
                    contentItem: SymbolIcon { name: "star"; color: vm.filterText !== "" ? Theme.yellow : Theme.gray; size: 16 }
                    onClicked: if (vm.filterText !== "") vm.addFilter(vm.filterText)
                }
                ListView {
                    objectName: "savedFilterChips"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 24
                    orientation: ListView.Horizontal
                    spacing: 6
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: vm.savedFilters
                    delegate: Rectangle {
                        required property string modelData
                        implicitWidth: chipRow.implicitWidth + 16
                        height: 24
                        radius: height / 2
                        color: modelData === vm.filterText ? Theme.withAlpha(Theme.blue, 0.3) : Theme.withAlpha(Theme.gray, 0.2)
                        TapHandler { onTapped: vm.filterText = parent.modelData }
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 4
                            Text { text: modelData; font: Theme.metadata; color: Theme.white; anchors.verticalCenter: parent.verticalCenter }
                            AbstractButton {
                                anchors.verticalCenter: parent.verticalCenter
                                implicitWidth: 12; implicitHeight: 12
                                background: null
                                contentItem: SymbolIcon { name: "xmark.circle.fill"; color: Theme.gray; size: Theme.caption2Size }
                                onClicked: vm.removeFilter(modelData)
                            }
                        }
                    }
                }
            }
        }

        // Body
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "scanningState"
                visible: view.scanning
                anchors.centerIn: parent
                spacing: 16
                BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: view.scanning; scale: 2 }
                Text { Layout.alignment: Qt.AlignHCenter; text: "Scanning for junk files..."; color: Theme.gray; font: Theme.font(Theme.bodySize) }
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
                    // The green glow behind the seal.
                    Shape {
                        anchors.centerIn: parent
                        width: 120
                        height: 120
                        ShapePath {
                            strokeWidth: -1
                            fillGradient: RadialGradient {
                                centerX: 60; centerY: 60; centerRadius: 60
                                focalX: 60; focalY: 60
                                GradientStop { position: 0.45; color: Theme.withAlpha(Theme.green, 0.5) }
                                GradientStop { position: 1; color: Theme.withAlpha(Theme.green, 0) }
                            }
                            PathAngleArc { centerX: 60; centerY: 60; radiusX: 60; radiusY: 60; startAngle: 0; sweepAngle: 360 }
                        }
                    }
                    SymbolIcon { anchors.centerIn: parent; name: "checkmark.seal.fill"; color: Theme.green; size: 80 }
                }
                Text { Layout.alignment: Qt.AlignHCenter; text: "Your Mac is Clean!"; font: Theme.font(Theme.headlineSize, Font.Bold); color: Theme.white }
                Text { Layout.alignment: Qt.AlignHCenter; text: "No system junk found."; font: Theme.metadata; color: Theme.gray }
                AbstractButton {
                    objectName: "scanAgainButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 10
                    implicitWidth: againText.implicitWidth + 40
                    implicitHeight: againText.implicitHeight + 16
                    background: Rectangle { radius: height / 2; color: Theme.withAlpha(Theme.white, 0.1) }
                    contentItem: Text { id: againText; text: "Scan Again"; color: Theme.white; font: Theme.font(Theme.bodySize); horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                    onClicked: view.cleanupService.scanForCleanableItems()
                }
            }

            ColumnLayout {
                objectName: "startState"
                visible: !view.scanning && !view.hasItems && !view.hasScanned
                anchors.centerIn: parent
                spacing: 16
                SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "sparkles"; color: Theme.calmBlue; gradientTo: Theme.transparentTeal; size: 60 }
                Text { Layout.alignment: Qt.AlignHCenter; text: "Click Scan to find cleanable files"; font: Theme.sectionHeader; color: Theme.white }
                AbstractButton {
                    objectName: "startScanButton"
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: startRow.implicitWidth + 40
                    implicitHeight: startRow.implicitHeight + 24
                    background: Rectangle {
                        radius: height / 2
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Theme.calmBlue }
                            GradientStop { position: 1; color: Theme.transparentTeal }
                        }
                    }
                    contentItem: Item {
                        Row {
                            id: startRow
                            anchors.centerIn: parent
                            spacing: 6
                            SymbolIcon { name: "magnifyingglass"; color: Theme.white; size: 14; anchors.verticalCenter: parent.verticalCenter }
                            Text { text: "Start Scan"; font: Theme.sectionHeader; color: Theme.white; anchors.verticalCenter: parent.verticalCenter }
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
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 8
                    topMargin: 16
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
                        required property string section
                        width: list.width - 32
                        // The list's spacing also separates a header from its first row.
                        implicitHeight: sectionBox.height + list.spacing
                        Rectangle {
                        id: sectionBox
                        width: parent.width
                        height: sectionColumn.implicitHeight + 16
                        color: Theme.withAlpha(Theme.windowBackground, 0.95)
                        ColumnLayout {
                            id: sectionColumn
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            anchors.topMargin: 8
                            anchors.bottomMargin: 8
                            spacing: 4
                            RowLayout {
                                spacing: 8
                                SymbolIcon {
                                    name: section === "safe" ? "checkmark.shield.fill" : "exclamationmark.triangle.fill"
                                    color: section === "safe" ? Theme.green : Theme.yellow
                                    size: 16
                                }
                                Text {
                                    text: section === "safe" ? "Safe to Remove" : "Review Required"
                                    font: Theme.sectionHeader
                                    color: Theme.white
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    text: (section === "safe" ? vm.safeCount : vm.reviewCount) + " items"
                                    font: Theme.metadata
                                    color: Theme.gray
                                }
                            }
                            Text {
                                visible: section !== "safe"
                                text: "These may contain personal files (Downloads, Documents). Review before deleting."
                                font: Theme.metadata
                                color: Theme.withAlpha(Theme.yellow, 0.8)
                            }
                        }
                        }
                    }
                    delegate: CleanupItemRow {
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
                        onMenuRequested: {
                            view.menuItemId = itemId
                            view.menuItemPath = path
                            rowMenu.popup()
                        }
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

    component DestructiveButton: Button {
        id: destructive
        contentItem: Text {
            text: destructive.text
            font: destructive.font
            color: Theme.red
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    function startLink(id, path) {
        linkItemId = id
        linkItemPath = path
        linkSheet.open()
    }

    Menu {
        id: rowMenu
        objectName: "cleanupRowMenu"
        MenuItem { text: "Open"; onTriggered: vm.openItem(view.menuItemPath) }
        MenuItem { text: "Quick Look"; onTriggered: vm.quickLook(view.menuItemPath) }
        MenuItem { text: "Reveal in Finder"; onTriggered: vm.revealItem(view.menuItemPath) }
        MenuSeparator {}
        MenuItem {
            text: rowMenu.visible && vm.isSelected(view.menuItemId) ? "Deselect" : "Select"
            onTriggered: vm.toggleSelection(view.menuItemId)
        }
        MenuSeparator {}
        MenuItem {
            text: rowMenu.visible ? vm.moveMenuTitle(view.menuItemId) : ""
            onTriggered: vm.requestMove(view.menuItemId)
        }
        MenuItem { text: "Tetherfold™..."; onTriggered: view.startLink(view.menuItemId, view.menuItemPath) }
        MenuSeparator {}
        MenuItem {
            text: rowMenu.visible ? vm.deleteMenuTitle(view.menuItemId) : ""
            onTriggered: vm.deleteFromMenu(view.menuItemId)
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "cleanupConfirmDialog"
        property string text
        property string actionTitle: "Clean"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(480, view.width - 40)
        background: Rectangle { radius: 12; color: Theme.controlBackground }
        header: Text { text: confirmDialog.title; padding: 16; bottomPadding: 4; wrapMode: Text.Wrap; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
        contentItem: Text { text: confirmDialog.text; wrapMode: Text.Wrap; color: Theme.white; font: Theme.font(Theme.bodySize) }
        footer: DialogButtonBox {
            // "Cancel" first, the destructive action last, as on every platform's alerts.
            buttonLayout: DialogButtonBox.GnomeLayout
            Button { text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DestructiveButton { text: confirmDialog.actionTitle; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole; onClicked: { confirmDialog.close(); vm.performCleanup() } }
        }
    }

    Dialog {
        id: developerCacheDialog
        objectName: "developerCacheDialog"
        title: "⚠️ This Will Just Come Back!"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(480, view.width - 40)
        background: Rectangle { radius: 12; color: Theme.controlBackground }
        header: Text { text: developerCacheDialog.title; padding: 16; bottomPadding: 4; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
        contentItem: Text {
            wrapMode: Text.Wrap
            color: Theme.white
            font: Theme.font(Theme.bodySize)
            text: "This is a Developer/Xcode cache that Xcode regenerates immediately.\n\nEven if you delete it, it will reappear the next time you:\n• Build a project\n• Run the iOS Simulator\n\nTo actually save space:\n• Close Xcode first, then delete\n• Or delete old iOS Simulators in Xcode → Settings → Platforms\n\nDelete anyway?"
        }
        footer: DialogButtonBox {
            // "Cancel" first, the destructive action last, as on every platform's alerts.
            buttonLayout: DialogButtonBox.GnomeLayout
            Button { text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DestructiveButton { text: "Delete Anyway"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole; onClicked: { developerCacheDialog.close(); vm.confirmPendingDelete() } }
        }
        onRejected: vm.cancelPendingDelete()
    }

    Dialog {
        id: permanentDeleteDialog
        objectName: "permanentDeleteDialog"
        property string itemName
        title: "Delete Permanently?"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(460, view.width - 40)
        background: Rectangle { radius: 12; color: Theme.controlBackground }
        header: Text { text: permanentDeleteDialog.title; padding: 16; bottomPadding: 4; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
        contentItem: Text {
            wrapMode: Text.Wrap
            color: Theme.white
            font: Theme.font(Theme.bodySize)
            text: "'" + permanentDeleteDialog.itemName + "' is already in the Trash. It will be deleted for good. This action cannot be undone."
        }
        footer: DialogButtonBox {
            // "Cancel" first, the destructive action last, as on every platform's alerts.
            buttonLayout: DialogButtonBox.GnomeLayout
            Button { text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DestructiveButton { text: "Delete Permanently"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole; onClicked: { permanentDeleteDialog.close(); vm.confirmPendingDelete() } }
        }
        onRejected: vm.cancelPendingDelete()
    }

    Dialog {
        id: deleteFailedDialog
        objectName: "deleteFailedDialog"
        property string text
        title: "Cannot Delete"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(420, view.width - 40)
        background: Rectangle { radius: 12; color: Theme.controlBackground }
        header: Text { text: deleteFailedDialog.title; padding: 16; bottomPadding: 4; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
        contentItem: Text { text: deleteFailedDialog.text; wrapMode: Text.Wrap; color: Theme.white; font: Theme.font(Theme.bodySize) }
        standardButtons: Dialog.Ok
    }

    FolderDialog {
        id: moveDialog
        acceptLabel: "Move"
        onAccepted: vm.moveTo(selectedFolder)
        onRejected: vm.cancelMove()
    }

    MoveAndLinkSheet {
        id: linkSheet
        files: view.linkItemPath !== "" ? [view.linkItemPath] : []
        onCompleted: vm.removeItem(view.linkItemId)
        onClosed: {
            view.linkItemId = ""
            view.linkItemPath = ""
        }
    }
}
