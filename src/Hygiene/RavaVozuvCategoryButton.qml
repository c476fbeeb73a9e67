import QtQuick
import QtQuick.Controls
import Kestrelvault

// One category tile: icon, name, file count and total size. A disabled tile
// fades its symbol; its texts turn gray but stay readable.
Button {
    id: tile
    property string category
    property string symbol
    property color tint: Theme.gray
    property int fileCount: 0
    property string sizeText: ""
    implicitHeight: Math.max(90, content.implicitHeight + 16)
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Button
    Accessible.name: category + ", " + fileCount + " files" + (sizeText !== "" ? ", " + sizeText : "")

    contentItem: Item {
      implicitHeight: content.implicitHeight
      Column {
        id: content
        spacing: 4
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            opacity: tile.enabled ? 1 : 0.45
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 32
            radius: 16
            color: Theme.withAlpha(tile.tint, 0.5)
            SymbolIcon { anchors.centerIn: parent; name: tile.symbol; size: 16; color: tile.tint }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: tile.category
            color: tile.enabled ? Theme.white : Theme.disabledText
            font: Theme.font(Theme.calloutSize, Font.DemiBold)
            elide: Text.ElideRight
        }
        Text {
            objectName: "tileCount"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: tile.fileCount + " files"
            color: tile.enabled ? Theme.secondaryText : Theme.disabledText
            font: Theme.font(Theme.captionSize)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: tile.sizeText
            color: tile.enabled ? Theme.white : Theme.disabledText
            font: Theme.font(Theme.captionSize)
        }
      }
    }
    background: Rectangle {
        radius: 10
        color: tile.hovered && tile.enabled ? Theme.withAlpha(Theme.white, 0.08) : Theme.withAlpha(Theme.black, 0.3)
        border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color)
    }
    FocusRing { radius: 10 }
}
