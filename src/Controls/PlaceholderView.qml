import QtQuick
import Kestrelvault

// Stands in for a screen that is not built yet, and says so.
Rectangle {
    id: placeholder
    property string title
    color: "transparent"
    Accessible.role: Accessible.Pane
    Accessible.name: title

    Column {
        anchors.centerIn: parent
        spacing: 8
        Text {
            objectName: "placeholderTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: placeholder.title
            color: Theme.white
            font: Theme.pageTitle
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "This screen is not built yet."
            color: Theme.gray
            font: Theme.font(Theme.bodySize)
        }
    }
}
