import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// A picture of one file: a cached or freshly made thumbnail (images, the
// first page of a PDF), a spinner while it is made, else the file's icon
// with "No preview available". Audio and video carry a play badge.
Item {
    id: thumb
    objectName: "filePreviewThumbnail"
    property string path
    // The provider answers a file without preview with a single pixel.
    readonly property bool hasPicture: picture.status === Image.Ready && picture.implicitWidth > 1
    implicitWidth: 320
    implicitHeight: 240

    Image {
        id: picture
        objectName: "thumbnailImage"
        anchors.fill: parent
        source: thumb.path !== "" ? "image://thumbnail/" + encodeURIComponent(thumb.path) : ""
        sourceSize: Qt.size(1024, 1024)
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        visible: thumb.hasPicture
    }

    LoadingIndicator {
        anchors.centerIn: parent
        size: 26
        visible: picture.status === Image.Loading
        running: visible
    }

    Rectangle {
        objectName: "thumbnailPlaceholder"
        anchors.fill: parent
        visible: picture.status !== Image.Loading && !thumb.hasPicture
        radius: 12
        color: Theme.withAlpha(Theme.black, 0.1)
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 8
            FileIconView { Layout.alignment: Qt.AlignHCenter; path: thumb.path; size: 64 }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "No preview available"
                color: Theme.secondaryText
                font: Theme.font(Theme.captionSize)
            }
        }
    }

    SymbolIcon {
        objectName: "playBadge"
        anchors.centerIn: parent
        visible: PreviewRules.isMedia(thumb.path)
        name: "play.circle.fill"
        size: 40
        color: Theme.withAlpha(Theme.white, 0.8)
    }
}
