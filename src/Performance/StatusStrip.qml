pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The strip of status chips under the disks: one chip per reading, in as
// many equal columns as the width holds.
Rectangle {
    id: strip
    // The view model's chips: icon, value, colour name, tooltip.
    required property var entries

    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16
    implicitHeight: chips.implicitHeight + 20
    radius: 12
    color: Theme.withAlpha(Theme.white, 0.05)
    GridLayout {
        id: chips
        objectName: "statusStrip"
        anchors.fill: parent
        anchors.margins: 10
        // Columns as wide as the widest chip (110 at least), so no
        // value is cut short while the strip has the width for it.
        readonly property real columnWidth: {
            let widest = 110
            for (let i = 0; i < chipRepeater.count; ++i) {
                const chip = chipRepeater.itemAt(i)
                if (chip)
                    widest = Math.max(widest, chip.implicitWidth)
            }
            return widest
        }
        columns: Math.max(1, Math.floor((width + 8) / (columnWidth + 8)))
        columnSpacing: 8
        rowSpacing: 8
        // By position, so a new reading updates the chips in place
        // instead of building them again every second.
        Repeater {
            id: chipRepeater
            model: strip.entries.length
            delegate: StatusChip {
                required property int index
                readonly property var entry: strip.entries[index] || ({})
                objectName: "statusChip"
                Layout.fillWidth: true
                Layout.minimumWidth: Math.min(chips.columnWidth, chips.width)
                Layout.preferredWidth: chips.columnWidth
                icon: entry.icon || ""
                value: entry.value || ""
                tint: Theme.named(entry.color)
                tooltip: entry.tooltip || ""
            }
        }
    }
}
