import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Kestrelvault

// The "Link Folder..." button: lets the user pick one folder and hands it on.
Button {
    id: picker
    objectName: "linkFolderButton"
    // Emitted once per confirmed choice with the folder's local path.
    signal folderSelected(string path)

    leftPadding: 12; rightPadding: 12; topPadding: 6; bottomPadding: 6
    contentItem: Row {
        spacing: 6
        SymbolIcon { name: "folder.badge.plus"; color: Theme.white; size: 14; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: "Link Folder..."
            color: Theme.white
            font: Theme.font(Theme.bodySize, Font.Medium)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 6
        color: picker.down ? Qt.darker(Theme.purple, 1.2) : Theme.purple
    }
    onClicked: dialog.open()

    FolderDialog {
        id: dialog
        title: "Choose a folder to offload to your external drive."
        acceptLabel: "Select Folder to Link"
        onAccepted: {
            const url = selectedFolder.toString()
            if (url.length > 0)
                picker.folderSelected(decodeURIComponent(url.replace(/^file:\/\//, "")))
        }
    }
}
