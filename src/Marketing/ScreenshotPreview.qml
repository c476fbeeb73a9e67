import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The large view of one capture with zoom, copy, save-as and reveal.
Item {
    id: preview
    objectName: "screenshotPreview"
    property string url
    property real scale_: 1
    property size imageSize: Qt.size(0, 0)
    property size containerSize: Qt.size(0, 0)
    property string saveError: ""
    readonly property string path: MarketingTools.localPath(url)
    readonly property real fitScale: MarketingTools.fitScale(imageSize.width, imageSize.height, containerSize.width, containerSize.height)

    // Until the user picks a zoom, the picture keeps fitting the area: the
    // area reaches its size only once its layout has run, after the picture
    // first appeared.
    property bool zoomChosen: false
    function zoom(scale) {
        zoomChosen = true
        scale_ = scale
    }
    // The picture's menu, below `row` (a list's row the keyboard framed).
    function showMenu(row: Item) { contextMenu.popup(row, 24, row.height) }
    function reload() {
        const s = MarketingTools.imageSize(path)
        if (s.width > 0) {
            imageSize = s
            scale_ = fitScale
        }
    }
    onPathChanged: { zoomChosen = false; reload() }
    onFitScaleChanged: if (!zoomChosen) scale_ = fitScale

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: bar.implicitHeight + 16
            color: Qt.rgba(0, 0, 0, 0.2)
            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                Text { textFormat: Text.PlainText; text: MarketingTools.displayName(preview.path); color: Theme.white; font.family: Theme.fontFamily; font.pixelSize: Theme.headlineSize; font.weight: Font.DemiBold }
                Item { Layout.fillWidth: true }
                AppButton { objectName: "fitButton"; text: "Fit"; symbol: "arrow.down.right.and.arrow.up.left"; onClicked: preview.zoom(preview.fitScale) }
                AppButton { objectName: "zoomOutButton"; symbol: "minus.magnifyingglass"; tip: "Zoom Out"; onClicked: preview.zoom(MarketingTools.zoomOut(preview.scale_)) }
                Text { objectName: "zoomText"; Layout.preferredWidth: 50; horizontalAlignment: Text.AlignHCenter; textFormat: Text.PlainText; text: MarketingTools.percentText(preview.scale_); color: Theme.white; font.family: Theme.monoFamily; font.pixelSize: Theme.bodySize }
                AppButton { objectName: "zoomInButton"; symbol: "plus.magnifyingglass"; tip: "Zoom In"; onClicked: preview.zoom(MarketingTools.zoomIn(preview.scale_)) }
                AppButton { objectName: "actualSizeButton"; text: "100%"; onClicked: preview.zoom(1) }
                AppButton { objectName: "copyImageButton"; text: "Copy"; symbol: "doc.on.doc"; onClicked: MarketingTools.copyImage(preview.path) }
            }
        }
        Rectangle {
            id: area
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Qt.rgba(0, 0, 0, 0.3)
            onWidthChanged: preview.containerSize = Qt.size(width, height)
            onHeightChanged: preview.containerSize = Qt.size(width, height)
            Component.onCompleted: { preview.containerSize = Qt.size(width, height); preview.reload() }
            readonly property real e: preview.scale_ > 0 ? preview.scale_ : preview.fitScale
            Image {
                id: image
                objectName: "previewImage"
                anchors.centerIn: parent
                width: Math.min(preview.imageSize.width * area.e, area.width - 32)
                height: Math.min(preview.imageSize.height * area.e, area.height - 32)
                source: FileIcons.pictureSource(preview.path)
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                SoftShadow {
                    z: -1
                    anchors.fill: parent
                    visible: image.status === Image.Ready
                    color: Theme.withAlpha(Theme.black, 0.3)
                    radius: 10
                    offsetY: 4
                    cornerRadius: 8
                }
                Rectangle { anchors.fill: parent; color: "transparent"; radius: 8; border.width: 2; border.color: Theme.withAlpha(Theme.teal, 0.6) }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: contextMenu.popup()
                }
            }
            AppMenu {
                id: contextMenu
                objectName: "previewContextMenu"
                AppMenuItem { objectName: "saveAsItem"; text: "Save As..."; onTriggered: saveDialog.open() }
                AppMenuItem { text: "Copy Image"; onTriggered: MarketingTools.copyImage(preview.path) }
                AppMenuSeparator {}
                AppMenuItem { objectName: "openInViewerItem"; text: "Open in Image Viewer"; onTriggered: Workspace.openFile(preview.path) }
                AppMenuItem { text: "Reveal in " + Workspace.fileManagerName; onTriggered: Workspace.reveal(preview.path) }
            }
        }
    }
    FileChooserDialog {
        id: saveDialog
        objectName: "saveAsDialog"
        title: "Save a copy of " + MarketingTools.displayName(preview.path)
        suggestedName: preview.path.split("/").pop()
        extension: "png"
        onFileChosen: (destination, replace) => {
            preview.saveError = MarketingTools.saveCopy(preview.path, destination, replace)
            if (preview.saveError !== "")
                saveFailedAlert.open()
        }
    }
    AppAlert {
        id: saveFailedAlert
        objectName: "saveAsFailedAlert"
        title: "The copy could not be saved"
        message: preview.saveError
        acceptText: "OK"
        onClosed: preview.saveError = ""
    }
}
