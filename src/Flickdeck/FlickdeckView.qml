import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The swipe review of the files another screen has queued. The game itself
// is not built yet: the view says what is queued and closes with Done.
Rectangle {
    id: view
    objectName: "flickdeckView"
    property var onDismiss: null
    property bool isContextSpecific: false
    color: Theme.windowBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            Text { text: "Flickdeck™"; color: Theme.white; font: Theme.pageTitle }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "flickdeckDoneButton"
                visible: view.onDismiss !== null
                text: "Done"
                onClicked: view.onDismiss()
            }
        }
        Item { Layout.fillHeight: true }
        Text {
            objectName: "flickdeckQueueText"
            Layout.alignment: Qt.AlignHCenter
            text: FlickdeckService.isScanning ? "Loading files…"
                  : FlickdeckService.totalCount + " files (" + FlickdeckService.batchSizeText + ") ready for review"
            color: Theme.white
            font: Theme.font(Theme.title3Size, Font.DemiBold)
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "The swipe review is not built yet."
            color: Theme.gray
            font: Theme.font(Theme.bodySize)
        }
        Item { Layout.fillHeight: true }
    }
}
