import QtQuick
import Kestrelvault

// The "Link Folder..." button: lets the user pick one folder and hands it on.
AppButton {
    id: picker
    objectName: "linkFolderButton"
    // Emitted once per confirmed choice with the folder's local path.
    signal folderSelected(string path)

    text: "Link Folder..."
    symbol: "folder.badge.plus"
    style: "prominent"
    tint: Theme.purple
    onClicked: dialog.open()

    FolderPickerDialog {
        id: dialog
        objectName: "linkFolderPicker"
        title: "Choose a folder to offload to your external drive."
        acceptLabel: "Select Folder to Link"
        onFolderChosen: (path) => picker.folderSelected(path)
    }
}
