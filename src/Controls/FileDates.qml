import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The "Mod:" and "Created:" lines at the end of a file row, each flush
// right; a line whose date is empty is left out.
ColumnLayout {
    id: dates
    property string modified
    property string created
    // Big Files' shading: the labels gray at 60 %, the creation date at
    // 70 %, the modification date full gray; each is lightened only as far
    // as it needs to read on `background` (4.5:1).
    property bool modifiedProminent: false
    // What the dates lie on: a file row's lightest fill, hovered, over the window.
    property color background: Theme.over(Theme.withAlpha(Theme.white, 0.07), Theme.windowBackground)
    readonly property color labelColor: modifiedProminent ? faded(0.6) : Theme.gray
    readonly property color createdColor: modifiedProminent ? faded(0.7) : Theme.gray
    readonly property color modifiedColor: modifiedProminent ? faded(1) : Theme.gray
    function faded(alpha) { return Theme.readableOn(Theme.over(Theme.withAlpha(Theme.gray, alpha), background), background) }
    spacing: 2
    Row {
        Layout.alignment: Qt.AlignRight
        visible: dates.modified !== ""
        spacing: 4
        Text { objectName: "modifiedLabel"; textFormat: Text.PlainText; text: "Mod:"; font: Theme.font(Theme.caption2Size); color: dates.labelColor }
        Text { objectName: "modifiedDate"; textFormat: Text.PlainText; text: dates.modified; font: Theme.font(Theme.caption2Size); color: dates.modifiedColor }
    }
    Row {
        Layout.alignment: Qt.AlignRight
        visible: dates.created !== ""
        spacing: 4
        Text { objectName: "createdLabel"; textFormat: Text.PlainText; text: "Created:"; font: Theme.font(Theme.caption2Size); color: dates.labelColor }
        Text { objectName: "createdDate"; textFormat: Text.PlainText; text: dates.created; font: Theme.font(Theme.caption2Size); color: dates.createdColor }
    }
}
