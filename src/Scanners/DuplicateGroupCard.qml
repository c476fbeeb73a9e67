pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One duplicate group: a header line with its type, copies, wasted space,
// name and the four group actions; while open, one row per copy with its
// preview, reveal and delete buttons. Every action acts on one click.
Rectangle {
    id: card
    required property string groupId
    required property string typeIcon
    required property string typeLabel
    required property string typeColor
    required property string copiesText
    required property string wastedText
    required property string groupName
    required property bool isExpanded
    required property var files
    // Keep Newest or Delete All is on its way for this group.
    required property bool isPending
    required property real pendingProgress

    signal toggleRequested()
    signal keepNewestRequested()
    signal deleteAllRequested()
    signal ignoreRequested()
    signal skipRequested()
    signal previewRequested(string path)
    signal revealRequested(string path)
    signal deleteFileRequested(string fileId)

    objectName: "duplicateGroupCard"
    Accessible.role: Accessible.ListItem
    Accessible.name: groupName
    readonly property bool anyHardLinked: {
        for (let i = 0; files && i < files.length; ++i)
            if (files[i].isHardLinked)
                return true
        return false
    }
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: Theme.withAlpha(Theme.white, 0.04)

    // What the capsules lie on: the card over the window.
    readonly property color surface: Qt.tint(Theme.windowBackground, color)

    TextMetrics { id: pillMetrics; text: "NEWEST"; font: Theme.font(Theme.caption2Size, Font.Bold) }

    component Pill: Rectangle {
        property alias text: pillText.text
        property color tint: Theme.white
        // What the capsule lies on, for its label's colour.
        property color surface: Theme.windowBackground
        implicitWidth: pillText.implicitWidth + 14
        implicitHeight: pillText.implicitHeight + 4
        radius: height / 2
        color: Theme.withAlpha(tint, 0.3)
        Text { id: pillText; textFormat: Text.PlainText; anchors.centerIn: parent; color: Theme.capsuleLabel(parent.tint, parent.surface); font: Theme.font(Theme.caption2Size, Font.Bold) }
    }

    component GroupButton: AbstractButton {
        id: groupButton
        property color tint: Theme.white
        property color surface: Theme.windowBackground
        property string tip
        implicitHeight: 24
        leftPadding: 10
        rightPadding: 10
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.role: Accessible.Button
        // Each card has these four: the name says whose they are.
        Accessible.name: text + " " + card.groupName
        Accessible.description: tip
        Accessible.onPressAction: clicked()
        FocusRing { radius: height / 2 }
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: tip
        background: Rectangle {
            radius: height / 2
            color: Theme.withAlpha(groupButton.tint, groupButton.hovered ? 0.45 : 0.3)
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: groupButton.text
            color: Theme.capsuleLabel(groupButton.tint, groupButton.surface, groupButton.hovered ? 0.45 : 0.3)
            font: Theme.font(Theme.calloutSize, Font.DemiBold)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        RowLayout {
            spacing: 8
            SymbolButton {
                accessibleName: (card.isExpanded ? "Collapse " : "Expand ") + card.groupName
                objectName: "expandButton"
                symbol: card.isExpanded ? "chevron.down" : "chevron.right"
                tint: Theme.gray
                size: 12
                onClicked: card.toggleRequested()
            }
            SymbolIcon { name: card.typeIcon; color: Theme.named(card.typeColor); size: 16 }
            Pill { objectName: "typeBadge"; text: card.typeLabel; tint: Theme.named(card.typeColor); surface: card.surface }
            Text { objectName: "copiesText"; textFormat: Text.PlainText; text: card.copiesText; color: Theme.white; font: Theme.font(Theme.bodySize, Font.DemiBold) }
            Text { textFormat: Text.PlainText; text: "•"; color: Theme.gray }
            Text { objectName: "wastedText"; textFormat: Text.PlainText; text: card.wastedText; color: Theme.orange; font: Theme.font(Theme.bodySize) }
            Text { textFormat: Text.PlainText; text: "•"; color: Theme.gray }
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.groupName
                color: Theme.white
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font: Theme.font(Theme.bodySize)
            }
            GroupButton {
                objectName: "keepNewestButton"; text: card.isPending ? "Working… " + Math.round(card.pendingProgress * 100) + "%" : "Keep Newest"; tint: Theme.green
                surface: card.surface
                enabled: !card.isPending
                tip: "Keep the most recently modified file, delete the rest"
                onClicked: card.keepNewestRequested()
            }
            GroupButton {
                objectName: "deleteAllButton"; text: "Delete All"; tint: Theme.red
                surface: card.surface
                enabled: !card.isPending
                tip: "Delete ALL copies (including the newest)"
                onClicked: card.deleteAllRequested()
            }
            GroupButton {
                objectName: "ignoreButton"; text: "Ignore"; tint: Theme.gray
                surface: card.surface
                tip: "Mark as intentional - never show again"
                onClicked: card.ignoreRequested()
            }
            GroupButton {
                objectName: "skipButton"; text: "Skip"; tint: Theme.blue
                surface: card.surface
                tip: "Hide for now - will appear on next scan"
                onClicked: card.skipRequested()
            }
        }

        // The files stand in a Column, not in the card's layout: expanding,
        // collapsing or deleting a file rebuilds them, and Qt 6.4's layouts can
        // measure a freed row then.
        Column {
            Layout.fillWidth: true
            visible: card.isExpanded && card.files.length > 0
            leftPadding: 24
            spacing: 6
            Repeater {
                model: card.isExpanded ? card.files : []
                Rectangle {
                    id: fileRow
                    required property var modelData
                    objectName: "duplicateFileRow"
                    width: parent ? parent.width - 24 : 0
                    implicitHeight: fileLine.implicitHeight + 10
                    radius: 6
                    color: modelData.isNewest ? Theme.withAlpha(Theme.green, 0.05) : Theme.withAlpha(Theme.white, 0.03)
                    RowLayout {
                        id: fileLine
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 8
                        // Both pills as wide as the wider, so the paths of the
                        // group start in one column.
                        Pill {
                            Layout.preferredWidth: pillMetrics.width + 14
                            text: fileRow.modelData.isNewest ? "NEWEST" : "COPY"
                            tint: fileRow.modelData.isNewest ? Theme.green : Theme.orange
                            surface: card.surface
                        }
                        Item {
                            implicitWidth: card.anyHardLinked ? 11 : 0
                            implicitHeight: 11
                            visible: card.anyHardLinked
                            SymbolIcon {
                                objectName: "hardLinkMark"
                                visible: fileRow.modelData.isHardLinked
                                name: "link"
                                color: Theme.blue
                                size: 11
                                HoverHandler { id: linkHover }
                                ToolTip.visible: linkHover.hovered
                                ToolTip.text: "Hard Linked File (Shared Storage - Deleting one is safe)"
                            }
                        }
                        // Each row's buttons name their file: a screen reader
                        // lists them without their rows.
                        SymbolButton {
                            objectName: "quickLookFileButton"
                            symbol: fileRow.modelData.quickLookIcon
                            tint: Theme.named(fileRow.modelData.quickLookColor)
                            size: 13
                            tip: "Quick Look"
                            accessibleName: tip + " " + fileRow.modelData.nameText
                            onClicked: card.previewRequested(fileRow.modelData.path)
                        }
                        Text {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: fileRow.modelData.pathText
                            color: Theme.gray
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font: Theme.font(Theme.caption2Size)
                        }
                        Text {
                            visible: fileRow.modelData.dateText !== ""
                            textFormat: Text.PlainText
                            text: fileRow.modelData.dateText
                            color: Theme.gray
                            font: Theme.font(Theme.caption2Size)
                        }
                        SymbolButton {
                            objectName: "revealFileButton"
                            symbol: "folder"
                            tint: Theme.gray
                            size: 13
                            tip: "Show in " + Workspace.fileManagerName
                            accessibleName: tip + " " + fileRow.modelData.nameText
                            onClicked: card.revealRequested(fileRow.modelData.path)
                        }
                        SymbolButton {
                            objectName: "deleteFileButton"
                            symbol: "trash"
                            tint: fileRow.modelData.isNewest ? Theme.withAlpha(Theme.red, 0.7) : Theme.red
                            size: 13
                            tip: fileRow.modelData.isNewest ? "Delete Original (Newest)" : "Delete Copy"
                            accessibleName: tip + " " + fileRow.modelData.nameText
                            onClicked: card.deleteFileRequested(fileRow.modelData.fileId)
                        }
                    }
                }
            }
        }
    }
}
