import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The picture area of a card: the file's thumbnail (made off the main
// thread), an archive's entries, a folder card, or while loading a dimmed
// icon with a spinner. Demo cards show generated pictures.
Item {
    id: preview
    objectName: "flickdeckPreview"
    property string path
    property string thumbnail
    property bool hasThumbnail: false
    // Room the card keeps for its own badge over the top trailing corner.
    property real cornerInset: 0

    FlickdeckPreviewModel {
        id: pm
        path: preview.path
        thumbnail: preview.thumbnail
        hasThumbnail: preview.hasThumbnail
    }
    readonly property string kind: pm.kind
    Component.onCompleted: pm.load()

    // Archive listing.
    SoftShadow {
        anchors.fill: archiveListing
        visible: archiveListing.visible
        color: Theme.withAlpha(Theme.black, 0.2)
        radius: 10
        offsetY: 5
        cornerRadius: 12
        knockout: true
    }
    VisualEffectView {
        id: archiveListing
        objectName: "archiveListing"
        anchors.fill: parent
        visible: pm.kind === "archive"
        radius: 12
        clip: true
        material: "ultraThin"
        DiagonalFill {
            anchors.fill: parent
            cornerRadius: 12
            colors: [Theme.withAlpha(Theme.orange, 0.05), Theme.withAlpha(Theme.yellow, 0.1)]
        }
        // The header's and rows' fills stay inside the rounded corners.
        RoundedClip {
            anchors.fill: parent
            radius: 12
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: head.implicitHeight + 2 * Theme.defaultPadding
                    color: Theme.withAlpha(Theme.white, 0.05)
                    RowLayout {
                        id: head
                        anchors.fill: parent
                        anchors.margins: Theme.defaultPadding
                        anchors.rightMargin: Math.max(Theme.defaultPadding, preview.cornerInset)
                        Rectangle {
                            width: 32; height: 32; radius: 16
                            color: Theme.withAlpha(Theme.orange, 0.2)
                            SymbolIcon { anchors.centerIn: parent; name: "doc.zipper"; size: 14; color: Theme.orange }
                        }
                        ColumnLayout {
                            spacing: 2
                            Text { textFormat: Text.PlainText; text: "Archive Content"; color: Theme.white; font: Theme.font(14, Font.Bold) }
                            Text { textFormat: Text.PlainText; text: "Swipe to Unzip"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
                        }
                        Item { Layout.fillWidth: true }
                        Rectangle {
                            objectName: "archiveCountChip"
                            implicitWidth: countText.implicitWidth + 16
                            implicitHeight: countText.implicitHeight + 8
                            radius: 8
                            color: Theme.withAlpha(Theme.black, 0.2)
                            Text {
                                id: countText
                                objectName: "archiveCount"
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: pm.fileList.length + " items"
                                color: Theme.white
                                font: Theme.font(Theme.captionSize, Font.Medium)
                            }
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }
                ListView {
                    id: rows
                    objectName: "archiveRows"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    // A drag on the card swipes it, so the rows scroll by the
                    // wheel and by their bar, never by a drag.
                    interactive: false
                    ScrollBar.vertical: ScrollBar {
                        objectName: "archiveScrollBar"
                        policy: rows.contentHeight > rows.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }
                    WheelHandler {
                        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                        onWheel: (event) => {
                            const delta = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 3 * 34
                            const bottom = rows.originY + Math.max(0, rows.contentHeight - rows.height)
                            rows.contentY = Math.max(rows.originY, Math.min(bottom, rows.contentY - delta))
                        }
                    }
                    model: Math.min(20, preview.kind === "archive" ? pm.fileList.length : 0)
                    delegate: Rectangle {
                        id: archiveRow
                        required property int index
                        objectName: "archiveRow_" + archiveRow.index
                        width: ListView.view.width
                        height: 34
                        color: archiveRow.index % 2 === 0 ? Theme.withAlpha(Theme.white, 0.03) : "transparent"
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            spacing: 12
                            SymbolIcon { Layout.preferredWidth: 16; name: pm.iconForFilename(pm.fileList[archiveRow.index]); size: 12; color: Theme.secondaryText }
                            Text {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: pm.fileList[archiveRow.index]
                                elide: Text.ElideMiddle
                                color: Theme.withAlpha(Theme.white, 0.8)
                                font.family: Theme.monoFamily
                                font.pixelSize: 13
                            }
                        }
                    }
                    footer: Item {
                        width: ListView.view ? ListView.view.width : 0
                        height: more.visible ? 36 : 0
                        Text {
                            id: more
                            objectName: "archiveMore"
                            anchors.centerIn: parent
                            visible: pm.fileList.length > 20
                            textFormat: Text.PlainText
                            text: "+ " + (pm.fileList.length - 20) + " more files..."
                            color: Theme.secondaryText
                            font.italic: true
                            font.pixelSize: Theme.captionSize
                        }
                    }
                }
            }
        }
    }

    // Picture.
    Item {
        anchors.fill: parent
        visible: pm.kind === "image"
        clip: true
        Image {
            id: picture
            objectName: "previewImage"
            // A page-like file fills the frame from its head, whether its
            // picture is a page or only the file's icon; anything else is
            // fitted whole.
            readonly property bool page: pm.pageLike
            anchors.fill: parent
            source: pm.imageSource
            asynchronous: true
            cache: false
            sourceSize.width: 800
            sourceSize.height: 800
            fillMode: page ? Image.PreserveAspectCrop : Image.PreserveAspectFit
            verticalAlignment: page ? Image.AlignTop : Image.AlignVCenter
            smooth: true
            // The provider answers a file without a picture with one pixel.
            onStatusChanged: if (status === Image.Error || (status === Image.Ready && implicitWidth <= 1)) pm.imageFailed()
        }
    }

    // Folder card.
    Rectangle {
        objectName: "folderCard"
        anchors.fill: parent
        visible: pm.kind === "folder"
        radius: 12
        color: Theme.controlBackground
        border.color: Theme.over(Theme.withAlpha(Theme.gray, 0.2), color)
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 12
            SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "folder.fill"; size: 80; color: Theme.withAlpha(Theme.blue, 0.8); glowColor: Theme.withAlpha(Theme.black, 0.33); glowRadius: 2 }
            Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Folder"; color: Theme.secondaryText; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
            VisualEffectView {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: hint.implicitWidth + 24
                implicitHeight: hint.implicitHeight + 8
                radius: 8
                id: hintPlate
                material: "ultraThin"
                // The material over the card, as the hint really lies on it.
                readonly property color surface: Theme.over(color, Theme.controlBackground)
                Text { id: hint; textFormat: Text.PlainText; anchors.centerIn: parent; text: "Click 'Peek' to see contents"; color: Theme.readableOn(Theme.over(Theme.withAlpha(Theme.secondaryText, 0.8), hintPlate.surface), hintPlate.surface); font: Theme.font(Theme.captionSize) }
            }
        }
    }

    // Loading.
    Item {
        anchors.fill: parent
        visible: pm.kind === "loading" || (pm.kind === "image" && picture.status === Image.Loading)
        Rectangle {
            objectName: "demoPlaceholder"
            visible: pm.demo || DemoDataService.isDemoMode
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height * 4 / 3)
            height: width * 3 / 4
            radius: 20
            color: "transparent"
            DiagonalFill { anchors.fill: parent; cornerRadius: 20; colors: [pm.placeholder[1], pm.placeholder[2]] }
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 16
                SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: pm.placeholder[0]; size: 80; color: Theme.white }
                Text { Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText; text: pm.extension.toUpperCase(); color: Theme.withAlpha(Theme.white, 0.9); font: Theme.font(Theme.title2Size, Font.Bold) }
            }
        }
        ColumnLayout {
            visible: !(pm.demo || DemoDataService.isDemoMode)
            anchors.centerIn: parent
            FileIconView { Layout.alignment: Qt.AlignHCenter; path: preview.path; size: 128; opacity: 0.5 }
            LoadingIndicator { Layout.alignment: Qt.AlignHCenter; size: 16; running: parent.visible }
        }
    }
}
