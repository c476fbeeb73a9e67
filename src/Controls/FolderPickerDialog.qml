pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The one folder chooser of the application, dark like the window: places on
// the left, the subfolders of the shown folder on the right, an editable
// path bar on top. It opens in `startFolder` (the home folder when empty).
// A double click opens a folder; the confirm button chooses the selected
// subfolder, or the shown folder when none is selected.
ChooserPopup {
    id: picker
    property string acceptLabel: "Select"
    // A line under the title saying what the choice is for.
    property string message
    property string startFolder
    property bool canCreateFolders: false
    readonly property string chosenFolder: list.currentIndex >= 0 ? folders.pathAt(list.currentIndex) : folders.folder
    readonly property alias model: folders

    // The chosen folder's path, once per confirmed choice.
    signal folderChosen(string path)

    // Ctrl+W cancels as Escape does.
    Shortcut {
        sequences: [StandardKey.Close]
        enabled: picker.opened && picker.activeFocus
        onActivated: picker.close()
    }

    onAboutToShow: {
        answered = false
        creating = false
        folders.refreshPlaces()
        folders.folder = startFolder !== "" ? startFolder : "~"
        list.currentIndex = -1
    }
    // The arrow keys walk the subfolders from the start.
    onOpened: list.forceActiveFocus()
    function choose() {
        const path = chosenFolder
        if (path === "")
            return
        answered = true
        close()
        folderChosen(path)
    }
    function cancel() { answered = true; close(); canceled() }

    property bool creating: false

    FolderPickerModel {
        id: folders
        onFolderChanged: list.currentIndex = -1
    }

    contentItem: ColumnLayout {
        spacing: 0

        // Title and path bar
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10
            Text {
                objectName: "folderPickerTitle"
                Layout.fillWidth: true
                visible: text !== ""
                textFormat: Text.PlainText
                text: picker.title
                color: Theme.white
                font: Theme.font(Theme.bodySize, Font.DemiBold)
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                objectName: "folderPickerMessage"
                Layout.fillWidth: true
                Layout.topMargin: -6
                visible: text !== ""
                textFormat: Text.PlainText
                text: picker.message
                color: Theme.grayOn(Theme.alertBackground)
                font: Theme.font(Theme.calloutSize)
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SymbolButton {
                    objectName: "folderPickerUp"
                    symbol: "chevron.up"
                    tint: Theme.white
                    size: 14
                    tip: "Enclosing Folder"
                    enabled: folders.parentFolder !== ""
                    onClicked: folders.goUp()
                }
                ChooserField {
                    id: pathField
                    objectName: "folderPickerPath"
                    Accessible.name: "Folder path"
                    Layout.fillWidth: true
                    text: folders.folderText
                    onAccepted: folders.folderText = text
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            PlacesList {
                objectName: "folderPickerPlaces"
                Layout.fillHeight: true
                folderModel: folders
            }

            // Subfolders of the shown folder
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ListView {
                    id: list
                    objectName: "folderPickerList"
                    anchors.fill: parent
                    anchors.margins: 6
                    clip: true
                    model: folders
                    currentIndex: -1
                    keyNavigationEnabled: true
                    focus: true
                    // Tab comes back to it once the focus has left it.
                    activeFocusOnTab: true
                    ScrollBar.vertical: ScrollBar {}
                    delegate: ChooserEntry {
                        id: row
                        symbolColor: row.chosen ? Theme.white : Theme.blue
                        Accessible.role: Accessible.ListItem
                        Accessible.name: row.name
                        onClicked: { list.currentIndex = index; list.forceActiveFocus() }
                        onDoubleClicked: folders.folder = folders.pathAt(index)
                    }
                    Keys.onReturnPressed: currentIndex >= 0 ? folders.folder = folders.pathAt(currentIndex) : picker.choose()
                }
                // The arrows hand the focus to the current row: the ring stays.
                FocusRing {
                    target: list.currentItem && list.currentItem.activeFocus ? list.currentItem : list
                    radius: 6
                    outset: -2
                }
                LoadingIndicator {
                    anchors.centerIn: parent
                    visible: folders.isLoading && folders.count === 0
                }
                ChooserMessage {
                    visible: !folders.isLoading && folders.count === 0
                    text: folders.error !== "" ? folders.error : "No folders inside"
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

        // New folder
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 10
            visible: picker.creating
            spacing: 8
            TextField {
                id: newName
                objectName: "folderPickerNewName"
                Accessible.name: "Folder name"
                Layout.fillWidth: true
                placeholderText: "Folder name"
                placeholderTextColor: Theme.gray
                color: Theme.white
                font: Theme.font(Theme.calloutSize)
                background: Rectangle { implicitHeight: 26; radius: 6; color: Theme.withAlpha(Theme.black, 0.35); border.color: Theme.over(Theme.withAlpha(Theme.white, 0.12), color) }
                FocusRing { radius: 6; whileTyping: true }
                onAccepted: createButton.clicked()
            }
            AppButton { text: "Cancel"; small: true; onClicked: picker.creating = false }
            AppButton {
                id: createButton
                text: "Create"
                small: true
                style: "prominent"
                enabled: newName.text.trim() !== ""
                onClicked: {
                    const made = folders.createFolder(newName.text)
                    if (made !== "") {
                        picker.creating = false
                        folders.folder = made
                    }
                }
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            visible: picker.creating && folders.creationError !== ""
            textFormat: Text.PlainText
            text: folders.creationError
            color: Theme.destructiveText
            font: Theme.font(Theme.captionSize)
        }

        // Buttons
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 8
            AppButton {
                objectName: "folderPickerNewFolder"
                visible: picker.canCreateFolders && !picker.creating
                text: "New Folder"
                symbol: "folder.badge.plus"
                onClicked: {
                    newName.text = ""
                    picker.creating = true
                    newName.forceActiveFocus()
                }
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "folderPickerCancel"
                text: "Cancel"
                onClicked: picker.cancel()
            }
            AppButton {
                objectName: "folderPickerAccept"
                text: picker.acceptLabel
                style: "prominent"
                enabled: picker.chosenFolder !== ""
                onClicked: picker.choose()
            }
        }
    }
}
