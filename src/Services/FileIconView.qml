import QtQuick
import Kestrelvault
import Kestrelvault.Core

// The icon of one file in a square: the icon of its type from the desktop's
// icon theme, or, with "showFileThumbnails" off, a symbol and colour chosen
// by its extension.
Item {
    id: view
    property string path
    property real size: 32
    implicitWidth: size
    implicitHeight: size


    Image {
        anchors.centerIn: parent
        width: view.size
        height: view.size
        visible: Settings.showFileThumbnails
        source: Settings.showFileThumbnails && view.path !== "" ? FileIcons.iconSource(view.path) : ""
        sourceSize.width: Math.ceil(view.size * 2)
        sourceSize.height: Math.ceil(view.size * 2)
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        smooth: true
    }
    SymbolIcon {
        anchors.centerIn: parent
        visible: !Settings.showFileThumbnails
        name: visible ? FileIcons.symbolForFile(view.path) : ""
        color: Theme.named(FileIcons.colorForFile(view.path))
        size: view.size * 0.7
    }
}
