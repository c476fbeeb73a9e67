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
        source: thumb.path !== "" ? FileIcons.thumbnailSource(thumb.path) : ""
        sourceSize.width: 1024
        sourceSize.height: 1024
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        // Drawn by the canvas below, which rounds its corners.
        visible: false
    }

    // The detail pane lifts the picture off its frame.
    property bool castsShadow: false
    SoftShadow {
        objectName: "thumbnailShadow"
        visible: thumb.castsShadow && thumb.hasPicture
        anchors.fill: roundedPicture
        radius: 6
        offsetY: 3
        cornerRadius: roundedPicture.cornerRadius
        color: Theme.withAlpha(Theme.black, 0.3)
    }

    // The picture as fitted into the space, clipped to rounded corners.
    Canvas {
        id: roundedPicture
        objectName: "thumbnailPicture"
        readonly property real cornerRadius: 12
        x: Math.round((thumb.width - picture.paintedWidth) / 2)
        y: Math.round((thumb.height - picture.paintedHeight) / 2)
        width: Math.max(1, Math.round(picture.paintedWidth))
        height: Math.max(1, Math.round(picture.paintedHeight))
        visible: thumb.hasPicture
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onVisibleChanged: requestPaint()
        // The canvas loads the picture again by its source, once.
        onImageLoaded: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!thumb.hasPicture)
                return
            ctx.beginPath()
            ctx.roundedRect(0, 0, width, height, cornerRadius, cornerRadius)
            ctx.clip()
            ctx.drawImage(picture, 0, 0, width, height)
        }
        Connections {
            target: picture
            function onStatusChanged() { roundedPicture.requestPaint() }
        }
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
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: "No preview available"
                color: Theme.secondaryText
                font: Theme.font(Theme.captionSize)
            }
        }
    }

    // The play badge over a soft shadow: black at 33 %, 4 points soft.
    SymbolIcon {
        id: badge
        objectName: "playBadge"
        anchors.centerIn: parent
        visible: PreviewRules.isMedia(thumb.path)
        name: visible ? "play.circle.fill" : ""
        size: 40
        color: Theme.withAlpha(Theme.white, 0.8)
        glowColor: Theme.withAlpha(Theme.black, 0.33)
        glowRadius: 4
    }
}
