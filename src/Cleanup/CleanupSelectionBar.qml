import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The bar under the results: the All / None / Easy chips, the selection
// count, the show-selected-only eye, Rescan and Clean.
RowLayout {
    id: bar
    objectName: "cleanupSelectionBar"
    required property var vm
    required property var cleanupService
    signal cleanRequested()
    spacing: 8

    component Chip: AbstractButton {
        id: chip
        property string symbol
        property color tint
        implicitWidth: chipRow.implicitWidth + 16
        implicitHeight: chipRow.implicitHeight + 12
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: clicked()
        FocusRing { radius: height / 2 }
        background: Rectangle { radius: height / 2; color: Theme.withAlpha(chip.tint, 0.3) }
        contentItem: Item {
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon { name: chip.symbol; color: Theme.white; size: 12; anchors.verticalCenter: parent.verticalCenter }
                Text { textFormat: Text.PlainText; text: chip.text; font: Theme.metadata; color: Theme.white; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }

    Chip { objectName: "selectAllChip"; text: "All"; symbol: "checkmark.circle.fill"; tint: Theme.blue; onClicked: bar.vm.selectAll() }
    Chip { objectName: "selectNoneChip"; text: "None"; symbol: "circle"; tint: Theme.gray; onClicked: bar.vm.selectNone() }
    Chip { objectName: "selectEasyChip"; text: "Easy"; symbol: "leaf.fill"; tint: Theme.green; onClicked: bar.vm.selectLowHangingFruit() }

    Item { Layout.fillWidth: true }

    Text {
        objectName: "selectionCount"
        font: Theme.metadata
        color: bar.vm.selectedCount > 0 ? Theme.orange : Theme.gray
        textFormat: Text.PlainText
        text: bar.vm.selectedCount > 0 ? bar.vm.selectedCount + " selected" : bar.vm.visibleCount + " items"
    }

    SymbolButton {
        objectName: "showSelectedOnlyButton"
        visible: bar.vm.selectedCount > 0
        symbol: bar.vm.showSelectedOnly ? "eye" : "eye.slash"
        tint: bar.vm.showSelectedOnly ? Theme.orange : Theme.secondaryText
        tip: bar.vm.showSelectedOnly ? "Show All" : "Show Selected Only"
        onClicked: bar.vm.showSelectedOnly = !bar.vm.showSelectedOnly
    }

    SymbolButton {
        objectName: "rescanButton"
        symbol: "arrow.clockwise"
        tint: Theme.gray
        tip: "Rescan"
        onClicked: bar.cleanupService.scanForCleanableItems()
    }

    AbstractButton {
        id: cleanButton
        objectName: "cleanButton"
        // Items already on their way to the Trash are not asked about again.
        readonly property bool deleting: bar.cleanupService ? bar.cleanupService.isDeleting : false
        readonly property string title: !deleting ? "Clean"
            : bar.cleanupService.deleteTotal > 1 ? "Cleaning… " + bar.cleanupService.deletedCount + "/" + bar.cleanupService.deleteTotal
            : "Cleaning…"
        enabled: bar.vm.selectedCount > 0 && !bar.vm.isMeasuringSelection && !deleting
        opacity: enabled || deleting ? 1 : 0.4
        implicitWidth: cleanRow.implicitWidth + 32
        implicitHeight: cleanRow.implicitHeight + 16
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.role: Accessible.Button
        Accessible.name: cleanButton.title
        Accessible.onPressAction: clicked()
        FocusRing { radius: height / 2 }
        background: Rectangle {
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                // Dark enough along its length for the white title.
                GradientStop { position: 0; color: Theme.fillForWhiteText(Theme.red) }
                GradientStop { position: 1; color: Theme.fillForWhiteText(Theme.orange) }
            }
        }
        contentItem: Item {
            Row {
                id: cleanRow
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon { name: "trash"; color: Theme.white; size: 14; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "cleanButtonTitle"; textFormat: Text.PlainText; text: cleanButton.title; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.DemiBold); anchors.verticalCenter: parent.verticalCenter }
            }
        }
        onClicked: bar.cleanRequested()
    }
}
