pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The groups marked "Ignore", by the name of a file of theirs, each of which
// can be taken off the list, or all at once.
AppSheet {
    id: sheet
    objectName: "ignoredDuplicatesSheet"
    title: "Ignored Duplicates"
    width: 450
    height: 350
    padding: 0

    readonly property var items: DuplicateService.ignoredItems

    background: Rectangle { color: Theme.alertBackground; radius: 12; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10
            Text { textFormat: Text.PlainText; text: "Ignored Duplicates"; color: Theme.white; font: Theme.font(Theme.title3Size, Font.Bold) }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "clearAllButton"
                visible: sheet.items.length > 0
                destructive: true
                text: "Clear All"
                onClicked: DuplicateService.clearAllIgnored()
            }
            SymbolButton {
                accessibleName: "Close"
                objectName: "closeButton"
                symbol: "xmark.circle.fill"
                tint: Theme.gray
                size: Theme.title3Size + 3
                onClicked: sheet.close()
            }
        }

        ListView {
            objectName: "ignoredList"
            visible: sheet.items.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            clip: true
            spacing: 4
            model: sheet.items
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Rectangle {
                id: ignoredItem
                required property var modelData
                width: ListView.view.width
                implicitHeight: ignoredRow.implicitHeight + 2 * Theme.defaultPadding
                radius: 6
                color: Theme.withAlpha(Theme.gray, 0.1)
                objectName: "ignoredRow"
                RowLayout {
                    id: ignoredRow
                    anchors.fill: parent
                    anchors.leftMargin: Theme.defaultPadding
                    anchors.rightMargin: Theme.defaultPadding
                    spacing: 8
                    SymbolIcon { name: "doc.on.doc.fill"; color: Theme.gray; size: 14 }
                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: ignoredItem.modelData.filename
                        color: Theme.white
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font: Theme.font(Theme.bodySize)
                    }
                    AppButton {
                        objectName: "unignoreButton"
                        style: "plain"
                        small: true
                        // The row's gray strip needs a lighter blue to read.
                        tint: Qt.lighter(Theme.blue, 1.4)
                        text: "Un-ignore"
                        onClicked: DuplicateService.unignoreHash(ignoredItem.modelData.hash)
                    }
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: sheet.items.length > 0
            Layout.leftMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: Theme.defaultPadding
            text: "Un-ignore items and rescan to see them again"
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
        }

        // Anchored rather than laid out: a nested layout that turns visible
        // after the last row is un-ignored kept its narrow first width.
        Item {
            objectName: "emptyIgnoredState"
            visible: sheet.items.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                spacing: 10
                SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "eye.slash"; color: Theme.gray; size: 48 }
                Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "No ignored duplicates"; color: Theme.gray; font: Theme.font(Theme.bodySize) }
                Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "When you ignore a duplicate group, it will appear here"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
            }
        }
    }
}
