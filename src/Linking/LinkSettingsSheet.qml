import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The link settings: the destination layout and the base folder name, both
// written straight to the link service (kept until the application quits).
Popup {
    id: sheet
    objectName: "linkSettingsSheet"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 400
    height: 250
    padding: 16
    background: Rectangle { color: Theme.controlBackground; radius: 12; border.color: Theme.withAlpha(Theme.white, 0.1) }

    ColumnLayout {
        anchors.fill: parent
        spacing: 20
        Text { text: "Link Settings"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            Text { text: "Folder Structure"; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
            TabBar {
                id: structureBar
                objectName: "structurePicker"
                Layout.fillWidth: true
                currentIndex: LinkService.preferredStructureIndex
                onCurrentIndexChanged: LinkService.preferredStructureIndex = currentIndex
                Repeater {
                    model: LinkService.folderStructures
                    TabButton {
                        required property string modelData
                        text: modelData
                        font: Theme.font(Theme.captionSize)
                    }
                }
            }
        }
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            Text { text: "Base Folder Name"; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
            TextField {
                objectName: "baseFolderField"
                Layout.fillWidth: true
                placeholderText: "Folder name"
                text: LinkService.baseFolderName
                onTextEdited: LinkService.baseFolderName = text
            }
        }
        Button {
            text: "Done"
            highlighted: true
            Layout.alignment: Qt.AlignHCenter
            onClicked: sheet.close()
        }
    }
}
