import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The "Mod:" and "Created:" lines at the end of a file row, each flush
// right; a line whose date is empty is left out.
ColumnLayout {
    id: dates
    property string modified
    property string created
    // The modification date a little stronger than its label (Big Files).
    property bool modifiedProminent: false
    spacing: 2
    Row {
        Layout.alignment: Qt.AlignRight
        visible: dates.modified !== ""
        spacing: 4
        Text { textFormat: Text.PlainText; text: "Mod:"; font: Theme.font(Theme.caption2Size); color: Theme.gray }
        Text {
            textFormat: Text.PlainText
            text: dates.modified
            font: Theme.font(Theme.caption2Size, dates.modifiedProminent ? Font.Medium : Font.Normal)
            color: dates.modifiedProminent ? Theme.secondaryLabel : Theme.gray
        }
    }
    Row {
        Layout.alignment: Qt.AlignRight
        visible: dates.created !== ""
        spacing: 4
        Text { textFormat: Text.PlainText; text: "Created:"; font: Theme.font(Theme.caption2Size); color: Theme.gray }
        Text { textFormat: Text.PlainText; text: dates.created; font: Theme.font(Theme.caption2Size); color: Theme.gray }
    }
}
