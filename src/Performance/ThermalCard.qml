pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The thermal status: the processor's maker and a tile per temperature
// reading, three to a row.
PerformanceCard {
    id: card
    required property PerformanceViewModel vm

    objectName: "thermalCard"
    visible: !vm.isArm64
    RowLayout {
        Layout.fillWidth: true
        PerformanceCardTitle { icon: "thermometer.medium"; iconColor: Theme.orange; text: "THERMAL STATUS" }
        Item { Layout.fillWidth: true }
        Rectangle {
            objectName: "processorVendorBadge"
            visible: card.vm.processorVendor.length > 0
            implicitWidth: intelText.implicitWidth + 12
            implicitHeight: intelText.implicitHeight + 4
            radius: height / 2
            color: Theme.withAlpha(Theme.gray, 0.3)
            Text { id: intelText; anchors.centerIn: parent; textFormat: Text.PlainText; text: card.vm.processorVendor; color: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.gray, 0.3), card.surface)); font: Theme.font(Theme.caption2Size) }
        }
    }
    GridLayout {
        Layout.fillWidth: true
        columns: 3
        rowSpacing: 12
        columnSpacing: 8
        // By position, so a new reading updates the tiles in place: tiles
        // rebuilt inside the grid's layout can be measured after they are
        // freed (Qt 6.4).
        Repeater {
            model: card.vm.thermalTiles.length
            delegate: SystemInfoCard {
                required property int index
                readonly property var modelData: card.vm.thermalTiles[index]
                    ?? ({ title: "", value: "", icon: "", color: "gray", subtitle: "" })
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: modelData.title
                value: modelData.value
                symbol: modelData.icon
                color: Theme.named(modelData.color)
                subtitle: modelData.subtitle
            }
        }
        Repeater {
            model: (3 - card.vm.thermalTiles.length % 3) % 3
            delegate: Item { Layout.fillWidth: true; Layout.preferredWidth: 1 }
        }
    }
}
