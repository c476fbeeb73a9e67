import QtQuick
import Kestrelvault
import Kestrelvault.Core

// The quick preview of one file, embedded in a view rather than a window.
// It takes the keyboard once it is in a window, so scrolling and paging
// keys reach the preview without a click first.
FocusScope {
    id: view
    objectName: "quickLookPreviewView"
    property string path
    activeFocusOnTab: true
    Accessible.role: Accessible.Pane
    Accessible.name: source.fileName

    QuickLookPreviewSource { id: source; hasPanel: true }
    onPathChanged: source.showFile(path)
    Component.onCompleted: {
        source.showFile(path)
        if (Window.window)
            Qt.callLater(takeFocus)
    }
    // After the pass that placed it, and only while it is still shown there.
    Window.onWindowChanged: if (Window.window) Qt.callLater(takeFocus)
    function takeFocus() {
        if (Window.window)
            forceActiveFocus()
    }

    QuickLookContent { anchors.fill: parent; preview: source }
}
