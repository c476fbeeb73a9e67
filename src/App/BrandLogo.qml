import QtQuick
import Kestrelvault

// The brand mark and word mark at the top of the sidebar.
Item {
    id: logo
    implicitHeight: 75
    implicitWidth: row.implicitWidth

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        // Two blue glows around the mark, a tight one and a wide one.
        Item {
            width: 52
            height: 52
            SoftShadow { anchors.fill: parent; color: Theme.withAlpha(Theme.blue, 0.2); radius: 25; cornerRadius: 14 }
            SoftShadow { anchors.fill: parent; color: Theme.withAlpha(Theme.blue, 0.5); radius: 10; cornerRadius: 14 }
            Rectangle {
                anchors.fill: parent
                radius: 14
                gradient: Gradient {
                    orientation: Gradient.Vertical
                    GradientStop { position: 0.0; color: Theme.fillForWhiteText(Theme.calmBlue) }
                    GradientStop { position: 1.0; color: Theme.fillForWhiteText(Theme.transparentTeal) }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "K"
                    color: Theme.white
                    font: Theme.font(30, Font.Black)
                }
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            Text {
                textFormat: Text.PlainText
                text: "Kestrelvault"
                color: Theme.white
                font: Theme.font(20, Font.Bold)
            }
            Text {
                textFormat: Text.PlainText
                text: "Disk space, won back"
                color: Theme.gray
                font: Theme.font(Theme.captionSize)
            }
        }
    }
}
