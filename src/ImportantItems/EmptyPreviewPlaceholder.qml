import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The detail column while no found item is selected.
ColumnLayout {
    objectName: "emptyPreviewPlaceholder"
    spacing: 16
    Item { Layout.fillHeight: true }
    SymbolIcon {
        objectName: "emptyPreviewSymbol"
        Layout.alignment: Qt.AlignHCenter
        name: "doc.text.magnifyingglass"
        size: 64
        color: Theme.withAlpha(Theme.secondaryText, 0.3)
    }
    Text {
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        text: "Select an item to view details"
        color: Theme.secondaryText
        font: Theme.font(Theme.subheadlineSize)
    }
    Item { Layout.fillHeight: true }
}
