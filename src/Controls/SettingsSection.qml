import QtQuick
import QtQuick.Layouts
import Kestrelvault

// A titled card of the settings window: the title, then a panel whose rows
// stack with the default inset each.
ColumnLayout {
    id: section
    property string title
    property color titleColor: Theme.white
    default property alias rows: panelColumn.data
    spacing: 8
    Layout.fillWidth: true
    Layout.bottomMargin: 4
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Text {
        textFormat: Text.PlainText
        text: section.title
        color: section.titleColor
        font: Theme.font(Theme.headlineSize, Font.DemiBold)
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: panelColumn.implicitHeight
        radius: 10
        color: Theme.withAlpha(Theme.white, 0.05)
        antialiasing: true
        ColumnLayout {
            id: panelColumn
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
        }
    }
}
