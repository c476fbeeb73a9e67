import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The quick preview window: an image, the start of a text file, or the
// file's icon and facts. Escape closes it.
Window {
    id: panel
    objectName: "quickLookWindow"
    title: QuickLookPreview.fileName
    width: 820
    height: 620
    color: Theme.windowBackground

    Component.onCompleted: QuickLookPreview.hasPanel = true
    Component.onDestruction: QuickLookPreview.hasPanel = false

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
        sequence: "Escape"
        onActivated: QuickLookPreview.closePreview()
    }

    Loader {
        anchors.fill: parent
        anchors.margins: 12
        sourceComponent: QuickLookPreview.kind === "image" ? imagePreview
                       : QuickLookPreview.kind === "text" ? textPreview
                       : QuickLookPreview.isActive ? otherPreview : null
    }

    Component {
        id: imagePreview
        Image {
            source: QuickLookPreview.filePath !== "" ? "file://" + QuickLookPreview.filePath : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            autoTransform: true
            sourceSize: Qt.size(panel.width * 2, panel.height * 2)
        }
    }

    Component {
        id: textPreview
        ScrollView {
            TextArea {
                readOnly: true
                text: QuickLookPreview.text
                color: Theme.white
                font.family: Theme.monoFamily
                font.pixelSize: Theme.calloutSize
                wrapMode: TextEdit.Wrap
                background: null
            }
        }
    }

    Component {
        id: otherPreview
        ColumnLayout {
            spacing: 12
            Item { Layout.fillHeight: true }
            FileIconView {
                Layout.alignment: Qt.AlignHCenter
                path: QuickLookPreview.filePath
                size: 128
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: QuickLookPreview.fileName
                color: Theme.white
                font: Theme.font(Theme.title3Size, Font.DemiBold)
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: QuickLookPreview.details
                color: Theme.gray
                font: Theme.font(Theme.calloutSize)
            }
            Item { Layout.fillHeight: true }
        }
    }
}
