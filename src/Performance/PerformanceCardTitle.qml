import QtQuick
import QtQuick.Layouts
import Kestrelvault

// A card's title: its symbol in `iconColor`, then the text.
RowLayout {
    id: title
    property string icon
    property color iconColor
    property string text
    spacing: 8
    SymbolIcon { name: title.icon; color: title.iconColor; size: 16 }
    Text { textFormat: Text.PlainText; text: title.text; color: Theme.white; font: Theme.sectionHeader }
}
