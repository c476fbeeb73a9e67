import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The quick preview window: an image, the start of a text file, a song or
// video to play, or the file's icon and facts. Escape closes it, and so does Space, the key that
// opens it from a list or a card: the window has the focus by then.
Window {
    id: panel
    objectName: "quickLookWindow"
    title: QuickLookPreview.fileName
    width: 820
    height: 620
    color: Theme.windowBackground

    Component.onCompleted: QuickLookPreview.hasPanel = true
    Component.onDestruction: { QuickLookPreview.hasPanel = false; QuickLookPreview.panelVisible = false }
    onVisibleChanged: QuickLookPreview.panelVisible = visible

    Connections {
        target: QuickLookPreview
        function onPresentRequested() {
            panel.x = Screen.virtualX + (Screen.width - panel.width) / 2
            panel.y = Screen.virtualY + (Screen.height - panel.height) / 2
            panel.show()
            panel.raise()
            panel.requestActivate()
        }
        function onChanged() {
            if (!QuickLookPreview.isActive && panel.visible)
                panel.close()
        }
    }

    Shortcut {
        objectName: "quickLookCloseShortcut"
        sequences: ["Escape", "Space"]
        onActivated: QuickLookPreview.closePreview()
    }

    // The preview holds the keyboard as the window opens, so a screen reader
    // hears which file it shows.
    QuickLookContent {
        objectName: "quickLookContent"
        anchors.fill: parent
        anchors.margins: 12
        preview: QuickLookPreview
        shown: panel.visible
        focus: true
        Accessible.role: Accessible.Pane
        Accessible.name: "Quick Look: " + QuickLookPreview.fileName
        Accessible.focusable: true
    }
}
