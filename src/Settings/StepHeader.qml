import QtQuick
import QtQuick.Layouts
import Kestrelvault

// A step's symbol, title and explanation, centred.
ColumnLayout {
    id: header
    property string symbol
    property color symbolColor: Theme.blue
    property int symbolSize: 64
    property string title
    property string subtitle
    property int titleSize: Theme.largeTitleSize
    spacing: 20
    Layout.alignment: Qt.AlignHCenter
    Layout.fillWidth: true

    SymbolIcon {
        visible: header.symbol !== ""
        Layout.alignment: Qt.AlignHCenter
        name: header.symbol
        color: header.symbolColor
        size: header.symbolSize
    }
    Text {
        objectName: "stepTitle"
        Layout.alignment: Qt.AlignHCenter
        textFormat: Text.PlainText
        text: header.title
        color: Theme.white
        font: Theme.font(header.titleSize, Font.Bold)
    }
    Text {
        visible: header.subtitle !== ""
        Layout.fillWidth: true
        textFormat: Text.PlainText
        text: header.subtitle
        color: Theme.secondaryText
        font: Theme.font(Theme.bodySize)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
