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
    Accessible.name: "Preview"

    QuickLookPreviewSource { id: source; hasPanel: true }
    onPathChanged: source.showFile(path)
    Component.onCompleted: {
        source.showFile(path)
        if (Window.window)
            focusSoon.restart()
    }
    // After the pass that placed it, and only while it is still shown there.
    Window.onWindowChanged: if (Window.window) focusSoon.restart()
    Timer {
        id: focusSoon
        interval: 0
        onTriggered: if (view.Window.window) view.forceActiveFocus()
    }

    QuickLookContent { anchors.fill: parent; preview: source }
}
