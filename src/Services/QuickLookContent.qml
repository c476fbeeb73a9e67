import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// What a quick preview shows of its file: the image, the start of a text
// file, a song or video in the player, a video's frame where the player may
// not have it, or the file's icon and facts. `preview` is a QuickLookPreview.
Item {
    id: content
    property QtObject preview
    // Whether it is on screen: a player in a window closed by its title bar
    // goes with its sound.
    property bool shown: true
    // A file named like a song or video that the player may not have keeps
    // its icon and facts, as any other file.
    property string unplayablePath
    // So does a picture whose reader gives up past its first bytes.
    property string unreadableSource

    Loader {
        id: viewer
        anchors.fill: parent
        // The keyboard, once the preview has it, goes to what it shows.
        focus: true
        sourceComponent: !content.preview ? null
                       : content.preview.kind === "image" && content.unreadableSource !== String(content.preview.imageSource)
                         ? imagePreview
                       : content.preview.kind === "text" ? textPreview
                       : content.preview.isMedia && content.unplayablePath !== content.preview.filePath
                         ? (content.shown ? mediaPreview : null)
                       : content.preview.isActive ? otherPreview : null
    }

    // A picture the reader gave up on goes, once its signal has returned.
    Connections {
        target: viewer.item as Image
        function onStatusChanged() {
            const picture = viewer.item as Image
            if (picture && picture.status === Image.Error && content.preview) {
                dropPicture.source = String(content.preview.imageSource)
                dropPicture.restart()
            }
        }
    }
    Timer {
        id: dropPicture
        property string source
        interval: 0
        onTriggered: content.unreadableSource = source
    }

    // A song or a video plays here as in every other preview.
    Component {
        id: mediaPreview
        MediaPreviewView {
            id: media
            path: content.preview.filePath
            color: "transparent"
            radius: 0
            Connections {
                target: media.source
                function onUnplayableChanged() {
                    if (media.source.unplayable)
                        content.unplayablePath = media.path
                }
            }
        }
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
            id: textScroll
            objectName: "quickLookTextScroll"
            focus: true
            readonly property Flickable flick: contentItem as Flickable
            // Arrows step and the page keys page through the text, as in a
            // reader; the text takes them only once clicked into.
            function scrollTo(y) {
                flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
            }
            Keys.onPressed: (event) => {
                const at = textScroll.flick.contentY
                const page = textScroll.flick.height
                const step = Theme.calloutSize * 3
                switch (event.key) {
                case Qt.Key_Down: textScroll.scrollTo(at + step); break
                case Qt.Key_Up: textScroll.scrollTo(at - step); break
                case Qt.Key_PageDown: textScroll.scrollTo(at + page - step); break
                case Qt.Key_PageUp: textScroll.scrollTo(at - page + step); break
                case Qt.Key_Home: textScroll.scrollTo(0); break
                case Qt.Key_End: textScroll.scrollTo(textScroll.flick.contentHeight); break
                default: return
                }
                event.accepted = true
            }
            TextArea {
                readOnly: true
                Accessible.name: "Contents"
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
                    objectName: "quickLookIcon"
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
