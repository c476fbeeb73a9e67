import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One queued file as a card: a large preview, name, folder, the search
// reason or download hint, size and dates, and while dragged the stamp of
// the decision that letting go would make.
Item {
    id: card
    objectName: "flickdeckCard"
    // The card's file (FlickdeckService.cardAt) and its drag offset.
    property var file: ({})
    property real translationX: 0
    property real translationY: 0
    readonly property string swipeStatus: FlickdeckRules.stampFor(translationX, translationY)
    readonly property string reason: file.matchedReason || ""
    readonly property string hint: file.smartHint || ""
    readonly property bool hintIsGood: hint.startsWith("✅")
    // The engine is still carrying out the decision on this card.
    property bool pending: false

    transform: [
        Rotation { origin.x: card.width / 2; origin.y: card.height / 2; angle: card.translationX / 20 },
        Translate { x: card.translationX; y: card.translationY }
    ]

    // The stack's shadow under the card, black at 33 %; the stack sets how
    // soft. The card's own background has a tight one of its own.
    property real shadowRadius: 0
    SoftShadow {
        objectName: "cardShadow"
        anchors.fill: parent
        radius: card.shadowRadius
        cornerRadius: 16
        visible: card.shadowRadius > 0
    }
    SoftShadow { anchors.fill: parent; radius: 4; cornerRadius: 16 }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.windowBackground
    }

    // The preview takes three quarters of the card and the file's rows the
    // next 0.15, with 0.05 free above and below. What gives way when the
    // rows need more: first their padding (down to 4), then the free space
    // below (a hint or a search reason runs on into it, down to 4 above the
    // card's edge), then the folder's extra lines; only rows that still
    // would not fit take room from the preview.
    readonly property real infoPadding: Theme.defaultPadding
    readonly property real infoRoom: card.height * 0.15
    readonly property real infoTopPadding: Math.max(4, Math.min(infoPadding, (infoRoom - info.implicitHeight) / 2))
    readonly property real rowsRoom: card.height * 0.2 - 4 - infoTopPadding
    // The folder's lines that fit beside the other rows: the rows' height
    // without the folder's lines does not change with their number.
    readonly property int folderLines: Math.max(1, Math.min(3, Math.floor((rowsRoom - (info.implicitHeight - folderText.height)) / folderMetrics.height)))
    FontMetrics { id: folderMetrics; font: folderText.font }
    Item {
        anchors.fill: parent
        anchors.topMargin: card.height * 0.05

        RoundedClip {
            id: previewArea
            objectName: "cardPreviewArea"
            width: parent.width
            height: Math.max(0, Math.min(card.height * 0.75, card.height * 0.95 - 4 - info.implicitHeight - card.infoTopPadding))
            radius: 16
            Rectangle { anchors.fill: parent; color: Theme.withAlpha(Theme.black, 0.1) }
            FlickdeckPreview {
                anchors.fill: parent
                path: card.file.path || ""
                thumbnail: card.file.thumbnail || ""
                hasThumbnail: card.file.hasThumbnail === true
                // Clear of the expand hint beside it.
                cornerInset: expandHint.width + 2 * expandHint.anchors.margins
            }
            Rectangle {
                id: expandHint
                objectName: "expandHint"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 12
                width: 32; height: 32; radius: 16
                color: Theme.withAlpha(Theme.black, 0.3)
                SymbolIcon { anchors.centerIn: parent; name: "arrow.up.left.and.arrow.down.right"; size: 16; color: Theme.withAlpha(Theme.white, 0.6) }
            }
        }

        ColumnLayout {
            id: info
            objectName: "cardInfo"
            x: card.infoPadding
            y: previewArea.height + card.infoTopPadding
            width: parent.width - 2 * card.infoPadding
            spacing: 4
            Text {
                objectName: "cardName"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.file.nameText || ""
                color: Theme.white
                elide: Text.ElideMiddle
                font: Theme.font(Theme.headlineSize, Font.DemiBold)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                SymbolIcon { Layout.alignment: Qt.AlignTop; Layout.topMargin: 2; name: "folder.fill"; size: Theme.captionSize; color: Theme.secondaryText }
                Text {
                    id: folderText
                    objectName: "cardFolder"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.file.folderText || ""
                    color: Theme.secondaryText
                    elide: Text.ElideMiddle
                    maximumLineCount: card.folderLines
                    // One line elides in its middle; Qt elides wrapped lines only at their end.
                    wrapMode: card.folderLines > 1 ? Text.WrapAnywhere : Text.NoWrap
                    font: Theme.font(Theme.caption2Size)
                }
            }
            RowLayout {
                objectName: "cardReason"
                visible: card.reason !== ""
                Layout.fillWidth: true
                Layout.topMargin: 2
                Rectangle {
                    implicitWidth: tag.implicitWidth + 12
                    implicitHeight: tag.implicitHeight + 4
                    radius: 4
                    color: Theme.withAlpha(Theme.red, 0.2)
                    Text { id: tag; anchors.centerIn: parent; textFormat: Text.PlainText; text: card.reason.toUpperCase(); color: Theme.red; font: Theme.font(10, Font.Bold) }
                }
                Item { Layout.fillWidth: true }
                AbstractButton {
                    objectName: "excludeButton"
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    implicitWidth: excludeRow.implicitWidth + 16
                    implicitHeight: excludeRow.implicitHeight + 6
                    ToolTip.visible: hovered
                    ToolTip.text: "Excludes this file when searching for '" + card.reason + "'. It will still appear for other keywords."
                    background: Rectangle { radius: 6; color: Theme.withAlpha(Theme.gray, 0.1) }
                    contentItem: Item {}
                    RowLayout {
                        id: excludeRow
                        anchors.centerIn: parent
                        spacing: 4
                        SymbolIcon { name: "eye.slash.fill"; size: Theme.caption2Size; color: Theme.secondaryText }
                        Text { textFormat: Text.PlainText; text: "Exclude for"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size, Font.Medium) }
                        Text { textFormat: Text.PlainText; text: card.reason.toUpperCase(); color: Theme.red; font: Theme.font(Theme.caption2Size, Font.Bold) }
                    }
                    onClicked: FlickdeckService.ignoreCurrentItem()
                }
            }
            Rectangle {
                objectName: "cardHint"
                visible: card.hint !== ""
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: hintRow.implicitHeight + 10
                radius: 6
                color: Theme.withAlpha(card.hintIsGood ? Theme.green : Theme.orange, 0.15)
                RowLayout {
                    id: hintRow
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 4
                    Text { textFormat: Text.PlainText; text: card.hint; color: card.hintIsGood ? Theme.green : Theme.orange; font: Theme.font(11, Font.DemiBold) }
                    Item { Layout.fillWidth: true }
                    Text { textFormat: Text.PlainText; text: card.file.fileAge || ""; color: Theme.secondaryText; font: Theme.font(10) }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.topMargin: 2; Layout.bottomMargin: 2; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }
            RowLayout {
                Layout.fillWidth: true
                Text { objectName: "cardSize"; textFormat: Text.PlainText; text: card.file.sizeText || ""; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.Medium) }
                Item { Layout.fillWidth: true }
                ColumnLayout {
                    spacing: 2
                    Text { Layout.alignment: Qt.AlignRight; textFormat: Text.PlainText; text: card.file.createdText || ""; color: Theme.secondaryText; font: Theme.font(10) }
                    Text { Layout.alignment: Qt.AlignRight; textFormat: Text.PlainText; text: card.file.secondDateText || ""; color: Theme.secondaryText; font: Theme.font(10) }
                }
            }
        }
    }

    Rectangle {
        objectName: "pendingOverlay"
        anchors.fill: parent
        radius: 16
        visible: card.pending
        color: Theme.withAlpha(Theme.black, 0.45)
        LoadingIndicator { anchors.centerIn: parent; size: 32; color: Theme.white }
    }

    // The stamp of the pending decision.
    Item {
        anchors.centerIn: parent
        opacity: card.swipeStatus !== "" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Rectangle {
            objectName: "stamp"
            visible: card.swipeStatus === "keep" || card.swipeStatus === "trash" || card.swipeStatus === "tidyloom"
            readonly property color tint: card.swipeStatus === "keep" ? Theme.green : card.swipeStatus === "trash" ? Theme.red : Theme.orange
            anchors.centerIn: parent
            rotation: card.swipeStatus === "keep" ? -15 : card.swipeStatus === "trash" ? 15 : 0
            width: stampText.implicitWidth + 32
            height: stampText.implicitHeight + 32
            color: "transparent"
            border.width: 4
            border.color: tint
            Text {
                id: stampText
                objectName: "stampText"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: card.swipeStatus === "keep" ? "KEEP" : card.swipeStatus === "trash" ? "TRASH" : "SORT"
                color: parent.tint
                font: Theme.font(Theme.largeTitleSize, Font.ExtraBold)
            }
        }
        Rectangle {
            objectName: "tetherfoldStamp"
            visible: card.swipeStatus === "tetherfold"
            anchors.centerIn: parent
            width: linkColumn.implicitWidth + 32
            height: linkColumn.implicitHeight + 32
            radius: 10
            color: Theme.withAlpha(Theme.black, 0.5)
            ColumnLayout {
                id: linkColumn
                anchors.centerIn: parent
                SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "link"; size: 40; color: Theme.blue }
                Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "TETHERFOLD"; color: Theme.blue; font: Theme.font(Theme.title2Size, Font.ExtraBold) }
            }
        }
    }
}
