import QtQuick
import QtQuick.Controls
import Kestrelvault

// A button drawn as a link: text only, with an optional symbol.
Button {
    id: button
    property color textColor: Theme.secondaryText
    property string symbol: ""
    property int textSize: Theme.bodySize
    flat: true
    padding: 4
    focusPolicy: Qt.StrongFocus
    contentItem: Row {
        spacing: 5
        SymbolIcon {
            visible: button.symbol !== ""
            name: button.symbol
            color: button.textColor
            size: button.textSize + 2
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: button.text
            color: button.textColor
            font.family: Theme.fontFamily
            font.pixelSize: button.textSize
            font.underline: button.hovered || button.visualFocus
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Item {}
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
