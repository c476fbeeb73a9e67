pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The disks of the performance screen, one card each with its name, device
// and current activity. Hidden while there is none.
ColumnLayout {
    id: list
    // The view model's disks: name, bsdName, isStartup, speedText.
    required property var disks

    visible: disks.length > 0
    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16
    spacing: 8
    // By position, so a new reading updates the cards in place.
    Repeater {
        model: list.disks.length
        delegate: Rectangle {
            id: diskCard
            required property int index
            readonly property var disk: list.disks[index] || ({})
            objectName: "diskCard"
            Layout.fillWidth: true
            implicitHeight: diskRow.implicitHeight + 32
            radius: 12
            color: Theme.withAlpha(Theme.white, 0.05)
            readonly property color surface: Theme.over(color, Theme.black)
            RowLayout {
                id: diskRow
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                SymbolIcon {
                    name: diskCard.disk.isStartup ? "internaldrive.fill" : "externaldrive.fill"
                    color: diskCard.disk.isStartup ? Theme.blue : Theme.gray
                    size: 20
                }
                ColumnLayout {
                    spacing: 2
                    RowLayout {
                        Text { textFormat: Text.PlainText; text: diskCard.disk.name; color: Theme.white; font: Theme.sectionHeader }
                        Rectangle {
                            visible: diskCard.disk.isStartup
                            implicitWidth: startupText.implicitWidth + 8
                            implicitHeight: startupText.implicitHeight + 4
                            radius: height / 2
                            color: Theme.withAlpha(Theme.blue, 0.3)
                            Text { id: startupText; textFormat: Text.PlainText; anchors.centerIn: parent; text: "Startup"; color: Theme.linkText; font: Theme.font(Theme.caption2Size, Font.Bold) }
                        }
                    }
                    Text { textFormat: Text.PlainText; text: diskCard.disk.bsdName; color: Theme.grayOn(diskCard.surface); font: Theme.font(Theme.caption2Size) }
                }
                Item { Layout.fillWidth: true }
                ColumnLayout {
                    spacing: 2
                    Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignRight; text: "Activity"; color: Theme.grayOn(diskCard.surface); font: Theme.font(Theme.caption2Size) }
                    Text {
                        objectName: "diskSpeed"
                        Layout.alignment: Qt.AlignRight
                        textFormat: Text.PlainText
                        text: diskCard.disk.speedText
                        color: Theme.green
                        font.family: Theme.monoFamily
                        font.pixelSize: Theme.title3Size
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
}
