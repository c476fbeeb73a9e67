import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The folder a scan walks, with the button and the picker that choose
// another: the bar above the Big Files and Duplicate Finder lists.
Rectangle {
    id: bar
    required property string pathText
    required property string startFolder
    // The picker's own title when empty.
    property string pickerTitle
    property int pathSize: Theme.bodySize
    signal folderChosen(string path)

    implicitHeight: folderRow.implicitHeight + 12
    radius: 8
    color: Theme.withAlpha(Theme.white, 0.05)
    RowLayout {
        id: folderRow
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 6
        spacing: 8
        SymbolIcon { name: "folder"; color: Theme.gray; size: 15 }
        Text {
            objectName: "scanPathText"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: bar.pathText
            font.family: Theme.monoFamily
            font.pixelSize: bar.pathSize
            color: Theme.white
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        CapsuleButton { objectName: "selectFolderButton"; text: "Select Folder"; onClicked: picker.open() }
    }

    FolderPickerDialog {
        id: picker
        objectName: "scanFolderPicker"
        title: bar.pickerTitle
        acceptLabel: "Choose"
        startFolder: bar.startFolder
        onFolderChosen: (path) => bar.folderChosen(path)
    }
}
