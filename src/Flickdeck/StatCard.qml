import QtQuick
import QtQuick.Layouts
import Kestrelvault

// One figure of the level-complete card: symbol, value and caption.
Rectangle {
    id: tile
    property string title
    property string value
    property string icon
    property color iconColor: Theme.white
    radius: 12
    color: Qt.rgba(0, 0, 0, 0.3)
    implicitHeight: row.implicitHeight + 2 * Theme.defaultPadding
    implicitWidth: 180

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: Theme.defaultPadding
        spacing: 8
        Item {
            Layout.preferredWidth: 40
            Layout.fillHeight: true
            SymbolIcon { anchors.centerIn: parent; name: tile.icon; size: Theme.titleSize; color: tile.iconColor }
        }
        ColumnLayout {
            spacing: 2
            Text { objectName: "statValue"; textFormat: Text.PlainText; text: tile.value; color: Theme.white; font: Theme.font(Theme.titleSize, Font.Bold) }
            Text { objectName: "statTitle"; textFormat: Text.PlainText; text: tile.title; color: Theme.withAlpha(Theme.white, 0.7); font: Theme.font(Theme.captionSize) }
        }
        Item { Layout.fillWidth: true }
    }
}
