pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The portal's "Screenshot Gallery": the marketing screenshots on the left,
// the chosen one large on the right; an empty folder offers a run.
Item {
    id: gallery
    objectName: "marketingGallery"
    required property var vm

    ColumnLayout {
        objectName: "galleryEmptyState"
        visible: gallery.vm.screenshots.length === 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        spacing: 16
        SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "photo.on.rectangle.angled"; color: Theme.secondaryText; size: 60 }
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "No Marketing Screenshots"
            color: Theme.white
            font: Theme.font(Theme.title3Size, Font.Bold)
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Use Debug \u2192 Generate Marketing Screenshots to create assets"
            color: Theme.secondaryText
            font: Theme.font(Theme.bodySize)
            wrapMode: Text.WordWrap
        }
        AppButton {
            objectName: "generateScreenshotsNowButton"
            Layout.alignment: Qt.AlignHCenter
            style: "prominent"
            text: "Generate Screenshots Now"
            onClicked: gallery.vm.triggerScreenshots()
        }
    }

    RowLayout {
        visible: gallery.vm.screenshots.length > 0
        anchors.fill: parent
        spacing: 0
        ListView {
            id: shotList
            objectName: "screenshotList"
            // One Tab stop: the arrows walk the pictures, framed, and Space
            // or Return shows the framed one, as a click does.
            activeFocusOnTab: true
            FocusedList { view: shotList; radius: 8 }
            Keys.onPressed: (event) => {
                const row = shotList.currentItem as ScreenshotThumbnail
                if (row && RowKeys.isMenuKey(event)) {
                    gallery.vm.selectedScreenshot = row.url
                    shotPreview.showMenu(row)
                    event.accepted = true
                    return
                }
                if (!row || !(RowKeys.isSpace(event) || RowKeys.isOpenKey(event)))
                    return
                gallery.vm.selectedScreenshot = row.url
                event.accepted = true
            }
            // The arrows choose the picture they frame, as a click does.
            onCurrentItemChanged: {
                const row = shotList.currentItem as ScreenshotThumbnail
                if (row && shotList.activeFocus)
                    gallery.vm.selectedScreenshot = row.url
            }
            Layout.preferredWidth: 180
            Layout.fillHeight: true
            clip: true
            spacing: 8
            topMargin: 8
            bottomMargin: 8
            model: gallery.vm.screenshots
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            Rectangle { anchors.fill: parent; z: -1; color: Qt.rgba(0, 0, 0, 0.2) }
            delegate: ScreenshotThumbnail {
                required property string modelData
                required property int index
                objectName: "screenshotThumbnail_" + index
                x: (ListView.view.width - width) / 2
                url: modelData
                isSelected: modelData === gallery.vm.selectedScreenshot
                onClicked: gallery.vm.selectedScreenshot = modelData
            }
        }
        Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.withAlpha(Theme.white, 0.08) }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Text {
                textFormat: Text.PlainText
                visible: gallery.vm.selectedScreenshot === ""
                anchors.centerIn: parent
                text: "Select a screenshot to preview"
                color: Theme.secondaryText
                font: Theme.font(Theme.bodySize)
            }
            // The kit's preview: zoom, copy and the menu with "Save As...".
            ScreenshotPreview {
                id: shotPreview
                visible: gallery.vm.selectedScreenshot !== ""
                anchors.fill: parent
                url: gallery.vm.selectedScreenshot
            }
        }
    }
}
