pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Asks for one file, to save (`saving`, the default) or to open: places and
// subfolders to find the folder, the files of the kinds asked for
// (`extensions`, or `extension` when saving), and a name field that takes a
// plain name or a whole path. It opens in `startFolder` (the home folder
// when empty) with `suggestedName` in the field. When saving it adds
// `extension` when the name lacks it, says in place why a name cannot be
// used, and asks before an existing file is replaced; when opening, a typed
// folder is opened and only an existing, readable file is taken.
ChooserPopup {
    id: dialog
    property bool saving: true
    // When opening, a folder can be chosen as well as a file: a selected or
    // typed folder is taken (a double click still opens it), and with no
    // name the shown folder is.
    property bool canChooseFolders: false
    readonly property bool choosingFolders: canChooseFolders && !saving
    property string acceptLabel: saving ? "Save" : "Open"
    property string startFolder
    property string suggestedName
    property string extension
    // The kinds of file listed: extensions without the dot, and what they
    // are called ("Zip archives").
    property var extensions: extension !== "" ? [extension] : []
    property string kindName
    // Name filters to choose among, when opening: { name, extensions }, the
    // first one chosen at first; "*" among the extensions lists every file.
    // Without them `extensions` and `kindName` say what is listed.
    property var filters: []
    property int filterIndex: 0
    readonly property var listedExtensions: filters.length > 0
                                            ? filters[Math.max(0, Math.min(filterIndex, filters.length - 1))].extensions
                                            : extensions
    readonly property alias folder: folders.folder
    readonly property alias nameField: nameField
    // Set while the user is asked whether to replace this path.
    property string replacing: ""
    property string problem: ""

    // The confirmed path, once per answer; `replace` when the user agreed
    // to replace the file there.
    signal fileChosen(string path, bool replace)

    // The file address of a chosen path, for callers that take one.
    function urlOf(path) { return Workspace.fileUrl(path) }

    onAboutToShow: {
        answered = false
        replacing = ""
        problem = ""
        folders.refreshPlaces()
        // A start folder that is not there (yet) leaves the home folder shown.
        folders.folder = startFolder !== "" && folders.isFolder(startFolder) ? startFolder : "~"
        nameField.text = suggestedName
        list.currentIndex = -1
    }
    onOpened: {
        nameField.forceActiveFocus()
        const dot = suggestedName.lastIndexOf(".")
        nameField.select(0, dot > 0 ? dot : suggestedName.length)
    }

    function accept() {
        const typed = folders.typedPath(folders.folder, nameField.text, saving ? extension : "")
        choose(typed === "" && choosingFolders ? folders.folder : typed)
    }

    function choose(path) {
        if (choosingFolders && folders.isFolder(path)) {
            answered = true
            close()
            fileChosen(path, false)
            return
        }
        if (!saving && folders.isFolder(path)) {
            folders.folder = path
            nameField.text = ""
            problem = ""
            return
        }
        problem = saving ? folders.saveProblem(path) : folders.openProblem(path)
        if (problem !== "")
            return
        if (saving && replacing !== path && folders.exists(path)) {
            replacing = path
            return
        }
        const replace = saving && replacing === path
        answered = true
        close()
        fileChosen(path, replace)
    }

    // A row of the list: a folder opens, a file is taken (when opening) or
    // gives its name (when saving).
    function activate(row) {
        if (folders.isFolderAt(row)) {
            folders.folder = folders.pathAt(row)
            return
        }
        const path = folders.pathAt(row)
        nameField.text = path.split("/").pop()
        if (!saving)
            choose(path)
    }

    FolderPickerModel {
        id: folders
        fileExtensions: dialog.listedExtensions
        // A row or name chosen in another folder means nothing in this one.
        onFolderChanged: {
            list.currentIndex = -1
            if (dialog.choosingFolders)
                nameField.text = ""
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                textFormat: Text.PlainText
                text: dialog.title
                color: Theme.white
                font: Theme.font(Theme.bodySize, Font.DemiBold)
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text { textFormat: Text.PlainText; text: dialog.choosingFolders ? "Name:" : "File name:"; color: Theme.white; font: Theme.font(Theme.calloutSize) }
                ChooserField {
                    id: nameField
                    objectName: "saveFileName"
                    Accessible.name: "File name"
                    Layout.fillWidth: true
                    onTextEdited: { dialog.replacing = ""; dialog.problem = "" }
                    onAccepted: dialog.accept()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SymbolButton {
                    objectName: "saveFileUp"
                    symbol: "chevron.up"
                    size: 14
                    tip: "Enclosing Folder"
                    enabled: folders.parentFolder !== ""
                    onClicked: folders.goUp()
                }
                Text {
                    objectName: "saveFileFolder"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: folders.folderText
                    color: Theme.grayOn(Theme.alertBackground)
                    elide: Text.ElideMiddle
                    font: Theme.font(Theme.calloutSize)
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            PlacesList {
                objectName: "saveFilePlaces"
                Layout.fillHeight: true
                folderModel: folders
            }
            ListView {
                id: list
                objectName: "saveFileFolders"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 6
                clip: true
                model: folders
                currentIndex: -1
                keyNavigationEnabled: true
                activeFocusOnTab: true
                ScrollBar.vertical: ScrollBar {}
                delegate: ChooserEntry {
                    id: row
                    required property bool isFolder
                    symbol: row.isFolder ? "folder.fill" : "doc"
                    symbolColor: row.isFolder ? Theme.blue : Theme.grayOn(Theme.alertBackground)
                    // A folder opens, a file is taken, on a double click or Return.
                    onClicked: {
                        list.currentIndex = index
                        list.forceActiveFocus()
                        if (!isFolder || dialog.choosingFolders) {
                            nameField.text = name
                            dialog.replacing = ""
                            dialog.problem = ""
                        }
                    }
                    onDoubleClicked: dialog.activate(index)
                }
                Keys.onReturnPressed: if (currentIndex >= 0) dialog.activate(currentIndex)
                FocusRing { radius: 6 }
                ChooserMessage {
                    objectName: "fileChooserFolderError"
                    text: folders.error
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

        // Why the name cannot be used, or the question before a replace.
        Text {
            objectName: "saveFileProblem"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 10
            visible: text !== ""
            textFormat: Text.PlainText
            text: dialog.problem !== "" ? dialog.problem
                : dialog.replacing !== "" ? "\u201c" + dialog.replacing.split("/").pop() + "\u201d already exists. Do you want to replace it?"
                : ""
            color: dialog.problem !== "" ? Theme.destructiveText : Theme.white
            wrapMode: Text.Wrap
            font: Theme.font(Theme.calloutSize)
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 8
            // Which files the list shows.
            Text {
                objectName: "fileChooserKinds"
                visible: dialog.filters.length === 0
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: dialog.kindName !== "" && dialog.extensions.length > 0
                      ? dialog.kindName + " (" + dialog.extensions.map(e => "." + e).join(", ") + ")" : ""
                color: Theme.grayOn(Theme.alertBackground)
                elide: Text.ElideRight
                font: Theme.font(Theme.captionSize)
            }
            AppPicker {
                objectName: "fileChooserFilter"
                visible: dialog.filters.length > 0
                label: "Show"
                surface: Theme.alertBackground
                Layout.fillWidth: true
                Layout.maximumWidth: 240
                model: dialog.filters.map(f => f.name + " (" + f.extensions.map(e => e === "*" ? "*" : "*." + e).join(" ") + ")")
                currentIndex: dialog.filterIndex
                onActivated: (index) => dialog.filterIndex = index
            }
            Item { visible: dialog.filters.length > 0; Layout.fillWidth: true }
            AppButton {
                objectName: "saveFileCancel"
                text: "Cancel"
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "saveFileAccept"
                text: dialog.replacing !== "" ? "Replace" : dialog.acceptLabel
                style: "prominent"
                tint: dialog.replacing !== "" ? Theme.red : Theme.selectionFill
                enabled: nameField.text.trim() !== "" || dialog.choosingFolders
                onClicked: dialog.accept()
            }
        }
    }
}
