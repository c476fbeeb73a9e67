import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The link settings: the destination layout and the base folder name, both
// written straight to the link service (kept until the application quits).
AppSheet {
    id: sheet
    objectName: "linkSettingsSheet"
    title: "Link Settings"
    width: 400
    // At least the sheet's usual height; taller when the controls need it.
    height: Math.max(250, implicitHeight)
    padding: 16
    background: Rectangle { color: Theme.sheetBackground; radius: 12; border.color: Theme.menuBorder }

    ColumnLayout {
        anchors.fill: parent
        spacing: 20
        Text { objectName: "linkSettingsTitle"; textFormat: Text.PlainText; text: "Link Settings"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold); Layout.alignment: Qt.AlignHCenter }
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            Text { textFormat: Text.PlainText; text: "Folder Structure"; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
            SegmentedControl {
                surface: Theme.sheetBackground
                objectName: "structurePicker"
                Layout.fillWidth: true
                font: Theme.font(Theme.captionSize)
                model: LinkService.folderStructures
                currentIndex: LinkService.preferredStructureIndex
                onActivated: (index) => LinkService.preferredStructureIndex = index
            }
        }
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            Text { textFormat: Text.PlainText; text: "Base Folder Name"; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
            TextField {
                objectName: "baseFolderField"
                Layout.fillWidth: true
                placeholderText: "Folder name"
                Accessible.name: "Folder name"
                text: LinkService.baseFolderName
                onTextEdited: LinkService.baseFolderName = text
                FocusRing { radius: 6; whileTyping: true }
            }
        }
        AppButton {
            objectName: "linkSettingsDone"
            text: "Done"
            style: "prominent"
            Layout.alignment: Qt.AlignHCenter
            onClicked: sheet.close()
        }
    }
}
