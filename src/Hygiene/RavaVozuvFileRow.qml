import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One scattered file in a list: icon, name with its content-match count,
// path or best excerpt, size, date, optionally the category, and two actions
// shown while the pointer is over the row. `file` is a row of
// RavaVozuvService.fileRows(); a preview is asked for through previewRequested.
Item {
    id: row
    required property var file
    property bool showCategory: false
    property bool isHovering: hover.hovered
    signal previewRequested(string path)
    Accessible.role: Accessible.ListItem
    Accessible.name: file ? file.nameText || "" : ""
    implicitHeight: layout.implicitHeight + 8

    HoverHandler { id: hover }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 8
        FileIconView { path: row.file.path; size: 24 }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 200
            spacing: 2
            // The count follows the name 4 points after it, not at the far end.
            RowLayout {
                id: nameLine
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "nameText"
                    // As wide as the name, narrower (elided) only where the
                    // line is short of room; the count stays right after it.
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    textFormat: Text.PlainText
                    text: row.file.nameText
                    color: Theme.white
                    font: Theme.font(Theme.bodySize)
                    elide: Text.ElideMiddle
                }
                Text {
                    id: matchCount
                    objectName: "matchCount"
                    visible: row.file.matchCount > 0
                    textFormat: Text.PlainText
                    text: "(" + row.file.matchCount + ")"
                    color: Theme.blue
                    font: Theme.font(Theme.captionSize, Font.Bold)
                    ToolTip.visible: countHover.hovered
                    ToolTip.text: row.file.matchCount + " matches found in content"
                    HoverHandler { id: countHover }
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                objectName: "secondLine"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.file.snippet !== "" ? row.file.snippet : row.file.pathText
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: row.file.snippet !== "" ? 11 : Theme.captionSize
                font.italic: row.file.snippet !== ""
                elide: row.file.snippet !== "" ? Text.ElideRight : Text.ElideMiddle
                ToolTip.visible: row.file.snippet !== "" && lineHover.hovered
                ToolTip.text: row.file.pathText
                HoverHandler { id: lineHover }
            }
        }
        Text { Layout.preferredWidth: 100; Layout.maximumWidth: 100; horizontalAlignment: Text.AlignRight; textFormat: Text.PlainText; text: row.file.sizeText; color: Theme.white; font.family: Theme.monoFamily; font.pixelSize: Theme.bodySize }
        Text {
            objectName: "dateText"
            Layout.preferredWidth: 150
            Layout.maximumWidth: 150
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            text: row.file.dateText !== "" ? row.file.dateText : "-"
            color: row.file.dateText !== "" ? Theme.secondaryText : Theme.white
            font: Theme.font(row.file.dateText !== "" ? Theme.captionSize : Theme.bodySize)
        }
        RowLayout {
            objectName: "categoryColumn"
            visible: row.showCategory
            // A fixed column, so the name block alone takes the free width.
            Layout.preferredWidth: 150
            Layout.minimumWidth: 150
            Layout.maximumWidth: 150
            Layout.leftMargin: 12
            spacing: 4
            SymbolIcon { name: row.file.categoryIcon; size: 12; color: Theme.secondaryText }
            Text { Layout.fillWidth: true; textFormat: Text.PlainText; text: row.file.category; color: Theme.secondaryText; font: Theme.font(Theme.captionSize); elide: Text.ElideRight }
        }
        Row {
            objectName: "rowActions"
            Layout.preferredWidth: 60
            Layout.maximumWidth: 60
            spacing: 12
            opacity: row.isHovering ? 1 : 0
            SymbolButton {
                objectName: "revealButton"
                symbol: "folder"
                size: 14
                tip: "Show in " + Workspace.fileManagerName
                onClicked: Workspace.reveal(row.file.path)
            }
            SymbolButton {
                objectName: "quickLookButton"
                symbol: "eye"
                size: 14
                tip: "Quick Look"
                onClicked: row.previewRequested(row.file.path)
            }
        }
    }
}
