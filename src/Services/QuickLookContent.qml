import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// What a quick preview shows of its file: the image, the start of a text
// file, a video's frame, or the file's icon and facts. `preview` is a QuickLookPreview.
Item {
    id: content
    property QtObject preview

    Loader {
        anchors.fill: parent
        sourceComponent: !content.preview ? null
                       : content.preview.kind === "image" ? imagePreview
                       : content.preview.kind === "text" ? textPreview
                       : content.preview.isActive ? otherPreview : null
    }

    Component {
        id: imagePreview
        Image {
            source: content.preview.imageSource
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            autoTransform: true
            sourceSize: Qt.size(content.width * 2, content.height * 2)
        }
    }

    Component {
        id: textPreview
        ScrollView {
            TextArea {
                readOnly: true
                text: content.preview.text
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
        Item {
            // A video's frame once one is made (off the window's thread);
            // the icon and facts until then, and for good when none can be.
            Image {
                id: videoFrame
                objectName: "quickLookVideoFrame"
                anchors.fill: parent
                source: content.preview.isVideo ? FileIcons.thumbnailSource(content.preview.filePath) : ""
                sourceSize.width: 1024
                sourceSize.height: 1024
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                // The provider answers a file without a picture with one pixel.
                visible: status === Image.Ready && implicitWidth > 1
            }
            ColumnLayout {
                objectName: "quickLookFacts"
                anchors.fill: parent
                visible: !videoFrame.visible
                spacing: 12
                Item { Layout.fillHeight: true }
                FileIconView {
                    Layout.alignment: Qt.AlignHCenter
                    path: content.preview.filePath
                    size: 128
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: content.preview.fileName
                    color: Theme.white
                    font: Theme.font(Theme.title3Size, Font.DemiBold)
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: content.preview.details
                    color: Theme.gray
                    font: Theme.font(Theme.calloutSize)
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
