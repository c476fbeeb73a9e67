pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The entries of an archive: a count and the first 50 names.
Rectangle {
    id: view
    objectName: "zipContentsView"
    property string path
    implicitHeight: column.implicitHeight + 16
    radius: 8
    color: Theme.withAlpha(Theme.white, 0.03)

    ZipContentsModel { id: zip; path: view.path }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 8 }
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            SymbolIcon { name: "doc.zipper"; color: Theme.orange; size: 12 }
            Text { textFormat: Text.PlainText; text: "Archive Contents"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize, Font.Bold) }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "archiveCount"
                textFormat: Text.PlainText
                text: zip.count + " items"
                color: Theme.secondaryText
                font: Theme.font(Theme.caption2Size)
            }
        }

        RowLayout {
            visible: zip.isLoading
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: Theme.defaultPadding
            LoadingIndicator { size: 14; running: zip.isLoading }
            Text { textFormat: Text.PlainText; text: "Reading archive..."; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
        }

        Text {
            objectName: "archiveMessage"
            visible: !zip.isLoading && (zip.errorMessage !== "" || zip.count === 0)
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: Theme.defaultPadding
            textFormat: Text.PlainText
            text: zip.errorMessage !== "" ? zip.errorMessage : "Empty archive"
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
        }

        ScrollView {
            visible: !zip.isLoading && zip.errorMessage === "" && zip.count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(150, entries.implicitHeight)
            contentWidth: availableWidth
            clip: true
            ColumnLayout {
                id: entries
                width: parent.width
                spacing: 2
                // The rows are positioned, not laid out: another archive
                // rebuilds them, and Qt 6.4's layouts can measure a freed
                // row then.
                Column {
                    Layout.fillWidth: true
                    padding: 8
                    topPadding: 2
                    bottomPadding: 2
                    spacing: 6
                    Repeater {
                        model: zip.shownNames
                        RowLayout {
                            id: entryRow
                            required property string modelData
                            width: parent ? parent.width - 16 : 0
                            spacing: 6
                            SymbolIcon {
                                name: entryRow.modelData.endsWith("/") ? "folder.fill" : "doc"
                                color: entryRow.modelData.endsWith("/") ? Theme.blue : Theme.secondaryText
                                size: 10
                            }
                            Text {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: PreviewRules.oneLine(entryRow.modelData)
                                color: Theme.white
                                font: Theme.font(Theme.caption2Size)
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                            }
                        }
                    }
                }
                Text {
                    objectName: "archiveMore"
                    visible: zip.moreText !== ""
                    Layout.leftMargin: 8
                    textFormat: Text.PlainText
                    text: zip.moreText
                    color: Theme.secondaryText
                    font: Theme.font(Theme.caption2Size)
                }
            }
        }
        Item { implicitHeight: 0 }
    }
}
