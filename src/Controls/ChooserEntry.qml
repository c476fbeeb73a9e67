import QtQuick
import QtQuick.Controls
import Kestrelvault

// One entry of a chooser's list: its icon and name on a striped row, filled
// while it is the list's current row. The list keeps the focus, so the
// arrow keys go on working after a click.
AbstractButton {
    id: row
    required property int index
    required property string name
    property string symbol: "folder.fill"
    property color symbolColor: Theme.blue
    readonly property bool chosen: ListView.isCurrentItem
    width: ListView.view.width
    height: 26
    focusPolicy: Qt.NoFocus
    background: Rectangle {
        radius: 5
        color: row.chosen ? Theme.selectionFill : (row.index % 2 ? Theme.withAlpha(Theme.white, 0.03) : "transparent")
    }
    contentItem: Row {
        leftPadding: 8
        spacing: 8
        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: row.symbol; color: row.symbolColor; size: 15 }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 40
            textFormat: Text.PlainText
            text: row.name
            color: Theme.white
            elide: Text.ElideMiddle
            font: Theme.font(Theme.calloutSize)
        }
    }
}
