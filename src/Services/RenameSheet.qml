import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Renames one file or folder in place. `completed(newPath)` fires after a
// successful rename; the sheet then closes itself.
AppSheet {
    id: sheet
    objectName: "renameSheet"
    title: "Rename File"
    property string fileUrl
    signal completed(string newPath)

    width: 400
    padding: Theme.defaultPadding

    RenameSheetModel {
        id: model
        filePath: sheet.fileUrl
        onRenamed: (newPath) => { sheet.completed(newPath); sheet.close() }
    }

    background: Rectangle { color: Theme.controlBackground; radius: 12; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }

    // Every opening starts afresh, in the field, whatever held the focus
    // when the sheet last closed.
    onAboutToShow: {
        model.restart()
        field.focus = true
    }

    contentItem: ColumnLayout {
        spacing: 20
        RowLayout {
            Text { textFormat: Text.PlainText; text: "Rename File"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
            Item { Layout.fillWidth: true }
        }
        ColumnLayout {
            spacing: 8
            TextField {
                id: field
                objectName: "renameField"
                Layout.fillWidth: true
                placeholderText: "Filename"
                Accessible.name: "Filename"
                FocusRing { radius: 4; whileTyping: true }
                text: model.newName
                focus: true
                onTextEdited: model.newName = text
                onAccepted: model.performRename()
            }
            Text {
                objectName: "renameError"
                visible: model.error !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: model.error
                color: Theme.red
                font: Theme.font(Theme.captionSize)
                wrapMode: Text.WordWrap
            }
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: model.filePath
                color: Theme.gray
                font: Theme.font(Theme.captionSize)
                elide: Text.ElideMiddle
            }
        }
        RowLayout {
            AppButton {
                objectName: "renameCancelButton"
                text: "Cancel"
                onClicked: sheet.close()
                Shortcut { sequence: "Ctrl+Escape"; enabled: sheet.visible; onActivated: sheet.close() }
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "renameButton"
                style: "prominent"
                text: "Rename"
                enabled: model.canRename
                onClicked: model.performRename()
            }
        }
    }
}
