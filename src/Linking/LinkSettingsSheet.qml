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
    // At least the sheet's usual height; taller when the controls need it.
    height: Math.max(250, implicitHeight)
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
                currentIndex: LinkService.preferredStructureIndex
                onCurrentIndexChanged: LinkService.preferredStructureIndex = currentIndex
                Repeater {
                    model: LinkService.folderStructures
                    TabButton {
                        required property string modelData
                        text: modelData
                        font: Theme.font(Theme.captionSize)
                        // Each segment as wide as its title, so none is cut short.
                        width: implicitWidth
                        leftPadding: 6
                        rightPadding: 6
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
            palette.dark: Theme.blue
            palette.brightText: Theme.white
            highlighted: true
            palette.button: Theme.blue
            palette.buttonText: Theme.white
            Layout.alignment: Qt.AlignHCenter
            onClicked: sheet.close()
        }
    }
}
