pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One found file in the finder's result list: icon, name (masked while the
// list masks names), a line of its text with the matches highlighted, media
// facts, reason tags, modification date and size. A click selects it; it
// can be dragged out as the file itself.
Rectangle {
    id: row
    objectName: "importantFileRow"
    Accessible.role: Accessible.ListItem
    Accessible.name: name

    property string name
    property string realName      // the file's own name, also while `name` is masked
    property string path
    property string url
    property var snippet: []      // runs of {text, highlighted}
    property string mediaInfo
    property var reasons: []
    property string dateText
    property string sizeText
    property bool isSelected: false
    property bool isMasked: false

    signal selected()

    implicitHeight: content.implicitHeight + 8
    radius: 6
    color: isSelected ? Theme.withAlpha(Theme.blue, 0.25)
         : hover.hovered ? Theme.withAlpha(Theme.white, 0.08) : "transparent"
    border.width: 2
    border.color: isSelected ? Theme.blue : "transparent"

    HoverHandler { id: hover }
    TapHandler { onTapped: row.selected() }

    // Dragging hands over the file itself, so its preview names the file
    // as it is, masked row or not.
    DragHandler {
        id: dragHandler
        objectName: "rowDragHandler"
        target: null
    }
    FileDrag {
        objectName: "rowDragProxy"
        handler: dragHandler
        url: row.url
        preview: dragPreview
    }
    Rectangle {
        id: dragPreview
        visible: false
        width: previewText.implicitWidth + 16
        height: previewText.implicitHeight + 16
        radius: 6
        color: Theme.fillForWhiteText(Theme.blue)
        Text {
            id: previewText
            objectName: "rowDragPreviewText"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: row.realName !== "" ? row.realName : row.name
            color: Theme.white
            font: Theme.font(Theme.bodySize)
        }
    }

    RowLayout {
        id: content
        anchors { fill: parent; leftMargin: 8; rightMargin: 8; topMargin: 4; bottomMargin: 4 }
        spacing: 12

        FileIconView { path: row.path; size: 20 }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "rowName"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.name
                color: Theme.white
                font: Theme.font(Theme.bodySize)
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            // The snippet, cut off at the end with an ellipsis when it does not fit.
            Item {
                objectName: "rowSnippet"
                visible: row.snippet.length > 0
                Layout.fillWidth: true
                implicitHeight: runs.implicitHeight
                clip: true
                Row {
                    id: runs
                    Repeater {
                        model: row.snippet
                        Rectangle {
                            id: mediaChip
                            required property var modelData
                            width: runText.implicitWidth
                            height: runText.implicitHeight
                            color: mediaChip.modelData.highlighted ? Theme.yellow : "transparent"
                            Text {
                                id: runText
                                textFormat: Text.PlainText
                                text: mediaChip.modelData.text
                                color: mediaChip.modelData.highlighted ? Theme.black : Theme.secondaryText
                                font: Theme.font(10)
                            }
                        }
                    }
                }
                Rectangle {
                    anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
                    visible: runs.implicitWidth > parent.width
                    width: ellipsis.implicitWidth + 2
                    color: Qt.tint(Theme.black, row.color)
                    Text { id: ellipsis; textFormat: Text.PlainText; anchors.right: parent.right; text: "…"; color: Theme.secondaryText; font: Theme.font(10) }
                }
            }
            Text {
                visible: row.mediaInfo !== ""
                Layout.topMargin: 1
                textFormat: Text.PlainText
                text: row.mediaInfo
                color: Theme.withAlpha(Theme.cyan, 0.8)
                font: Qt.font({ family: Theme.monoFamily, pixelSize: 9, weight: Font.Medium })
            }
        }

        FlowLayout {
            objectName: "reasonTags"
            Layout.preferredWidth: 140
            Layout.alignment: Qt.AlignVCenter
            itemSpacing: 4
            Repeater {
                model: row.reasons
                Rectangle {
                    id: reasonChip
                    required property string modelData
                    width: tag.implicitWidth + 12
                    height: tag.implicitHeight + 4
                    radius: height / 2
                    color: Theme.withAlpha(Theme.blue, 0.15)
                    Text {
                        id: tag
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: reasonChip.modelData
                        color: Theme.blue
                        font: Theme.font(10, Font.Bold)
                    }
                }
            }
        }

        Text {
            objectName: "rowDate"
            Layout.preferredWidth: 80
            textFormat: Text.PlainText
            text: row.dateText
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
        }
        Text {
            objectName: "rowSize"
            Layout.preferredWidth: 60
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            text: row.sizeText
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
        }
    }
}
