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
    // A positioner, not a layout: columns left empty stay empty at the
    // end of the row instead of spreading the chips apart.
    Grid {
        id: chips
        objectName: "statusStrip"
        anchors.fill: parent
        anchors.margins: 10
        // As many columns as fit at 110 wide at least, sharing the width;
        // a value longer than its column wraps inside its chip.
        readonly property int columnCount: Math.max(1, Math.floor((width + columnSpacing) / (110 + columnSpacing)))
        readonly property real columnWidth: (width - (columnCount - 1) * columnSpacing) / columnCount
        columns: columnCount
        columnSpacing: 8
        rowSpacing: 8
        verticalItemAlignment: Grid.AlignVCenter
        // By position, so a new reading updates the chips in place
        // instead of building them again every second.
        Repeater {
            id: chipRepeater
            model: strip.entries.length
            delegate: StatusChip {
                required property int index
                readonly property var entry: strip.entries[index] || ({})
                objectName: "statusChip"
                width: chips.columnWidth
                icon: entry.icon || ""
                value: entry.value || ""
                tint: Theme.named(entry.color)
                tooltip: entry.tooltip || ""
            }
        }
    }
}
