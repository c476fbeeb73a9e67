pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// A found folder: its name and number of entries, the first 20 entries,
// a few facts and the buttons to open or reveal it.
ScrollView {
    id: view
    objectName: "folderSummaryView"
    property string url            // directory URL of the found folder
    property string name
    property var creationDate      // a date, or undefined
    readonly property string path: PreviewRules.localPath(url)
    contentWidth: availableWidth

    FolderSummaryModel { id: summary; path: view.path }

    component DetailRow: RowLayout {
        property string label
        property string value
        Layout.fillWidth: true
        Text {
            Layout.preferredWidth: 60
            Layout.alignment: Qt.AlignTop
            textFormat: Text.PlainText
            text: parent.label
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
        }
        Text {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: parent.value
            color: Theme.white
            font: Theme.font(Theme.captionSize)
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
    }

    ColumnLayout {
        width: view.availableWidth
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 8
            SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "folder.fill"; size: 64; color: Theme.yellow }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: PreviewRules.oneLine(view.name)
                color: Theme.white
                font: Theme.font(Theme.headlineSize, Font.DemiBold)
            }
            Text {
                objectName: "folderCount"
                Layout.alignment: Qt.AlignHCenter
                textFormat: Text.PlainText
                text: summary.count + " items"
                color: Theme.secondaryText
                font: Theme.font(Theme.captionSize)
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

        ColumnLayout {
            visible: summary.count > 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8
            // The rows are positioned, not laid out: a new folder rebuilds
            // them, and Qt 6.4's layouts can measure a freed row then.
            Column {
                Layout.fillWidth: true
                topPadding: 4
                bottomPadding: 4
                spacing: 16
                Repeater {
                    model: summary.rows
                    RowLayout {
                        id: summaryRow
                        required property var modelData
                        width: parent ? parent.width : 0
                        spacing: 8
                        SymbolIcon {
                            name: summaryRow.modelData.isDir ? "folder.fill" : "doc.fill"
                            color: summaryRow.modelData.isDir ? Theme.yellow : Theme.secondaryText
                            size: Theme.captionSize
                        }
                        Text {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: summaryRow.modelData.name
                            color: Theme.white
                            font: Theme.font(Theme.captionSize)
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                        Text {
                            visible: !summaryRow.modelData.isDir
                            textFormat: Text.PlainText
                            text: summaryRow.modelData.sizeText
                            color: Theme.secondaryText
                            font: Theme.font(Theme.caption2Size)
                        }
                    }
                }
            }
            Text {
                objectName: "folderMore"
                visible: summary.moreText !== ""
                Layout.topMargin: 4
                textFormat: Text.PlainText
                text: summary.moreText
                color: Theme.secondaryText
                font: Theme.font(Theme.captionSize)
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: summary.count === 0
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 16
            text: "Empty Folder"
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8
            DetailRow { label: "Kind"; value: "Folder" }
            DetailRow { label: "Items"; value: String(summary.count) }
            DetailRow {
                visible: view.creationDate !== undefined && view.creationDate !== null
                label: "Created"
                value: visible ? DateText.date(view.creationDate, DateText.Medium) : ""
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text { textFormat: Text.PlainText; text: "Location"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: PreviewRules.containingFolder(view.url)
                    color: Theme.white
                    font: Theme.font(Theme.captionSize)
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
            }
        }

        Item { Layout.preferredHeight: 20 }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            spacing: 12
            AppButton {
                objectName: "openFolderButton"
                Layout.fillWidth: true
                style: "prominent"
                large: true
                text: "Open Folder"
                symbol: "folder"
                onClicked: PreviewActions.open(view.path)
            }
            AppButton {
                objectName: "showFolderButton"
                Layout.fillWidth: true
                text: "Show in " + Workspace.fileManagerName
                symbol: "magnifyingglass"
                onClicked: PreviewActions.reveal(view.path)
            }
        }
    }
}
