import QtQuick
import Kestrelvault
import Kestrelvault.Core

// The quick preview of one file, embedded in a view rather than a window.
Item {
    id: view
    objectName: "quickLookPreviewView"
    property string path

    QuickLookPreviewSource { id: source; hasPanel: true }
    onPathChanged: source.showFile(path)
    Component.onCompleted: source.showFile(path)

    QuickLookContent { anchors.fill: parent; preview: source }
}
