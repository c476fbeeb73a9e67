import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One big file: check box, icon, size, name with its badges and path, the
// reveal, link and trash buttons, and the dates. A click toggles the
// selection, a double click previews, dragging offers the file; the "backed
// up" marks appear only once a drop was accepted.
FileRowFrame {
    id: row
    required property string fileId
    required property string name
    required property string path
    // The name and path as shown: a line break would cut the line.
    required property string nameText
    required property string pathText
    required property string sizeText
    required property string fileExtension
    required property string typeLabel
    required property string typeColor
    required property string typeHint
    required property string icon
    required property bool needsAdmin
    required property bool isSelected
    required property string modified
    required property string created
    property string trashTip: "Move to Trash"
    property bool trashEnabled: true

    signal toggleRequested()
    signal previewRequested()
    signal revealRequested()
    signal linkRequested()
    signal trashRequested()

    objectName: "bigFileRow"
    Accessible.role: Accessible.ListItem
    Accessible.name: nameText
    color: Theme.withAlpha(Theme.white, containsPointer ? 0.07 : 0.03)
    onTapped: toggleRequested()
    onDoubleTapped: previewRequested()
    // One tip at a time: over a badge or a button, its own says more.
    ToolTip.visible: containsPointer && !dragging && !typeHover.hovered && !adminHover.hovered
                     && !revealButton.hovered && !linkButton.hovered && !trashButton.hovered
    ToolTip.delay: 900
    ToolTip.text: "Drag to copy • Right-click for more options"

    component Badge: Rectangle {
        id: badge
        property alias text: label.text
        property color tint: Theme.white
        property real fillAlpha: 0.2
        property color textColor: tint
        property string symbol
        // A text longer than this is cut, so that the name and the buttons
        // beside the badges keep their places.
        property real maximumTextWidth: 100
        implicitWidth: inner.implicitWidth + 12
        implicitHeight: inner.implicitHeight + 4
        radius: height / 2
        color: Theme.withAlpha(tint, fillAlpha)
        Row {
            id: inner
            anchors.centerIn: parent
            spacing: 3
            SymbolIcon { visible: badge.symbol !== ""; name: badge.symbol; color: badge.tint; size: 9; anchors.verticalCenter: parent.verticalCenter }
            Text {
                id: label
                width: Math.min(implicitWidth, badge.maximumTextWidth)
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: badge.textColor
                font: Theme.font(Theme.caption2Size, Font.DemiBold)
            }
        }
    }

    SymbolButton {
        accessibleName: "Select " + row.nameText
        objectName: "rowCheckbox"
        symbol: row.isSelected ? "checkmark.circle.fill" : "circle"
        tint: row.isSelected ? Theme.blue : Theme.gray
        size: 18
        onClicked: row.toggleRequested()
    }

    Item {
        Layout.preferredWidth: 40
        Layout.preferredHeight: 28
        SymbolIcon { anchors.centerIn: parent; name: row.icon; color: Theme.blue; size: 24 }
        SymbolIcon {
            objectName: "backedUpCheck"
            visible: row.isBackedUp
            x: parent.width / 2 + 12 - width / 2
            y: parent.height / 2 + 10 - height / 2
            name: "checkmark.circle.fill"
            color: Theme.green
            size: 11
        }
    }

    Text {
        Layout.preferredWidth: 70
        horizontalAlignment: Text.AlignRight
        textFormat: Text.PlainText
        text: row.sizeText
        font: Theme.font(Theme.bodySize, Font.DemiBold)
        color: Theme.orange
    }

    ColumnLayout {
        Layout.preferredWidth: 350
        Layout.maximumWidth: 350
        spacing: 3
        Row {
            // Nothing of the line spills onto the buttons beside it.
            width: 350
            clip: true
            spacing: 6
            Text {
                width: Math.max(0, Math.min(implicitWidth, 350 - badges.width - 6))
                anchors.verticalCenter: parent.verticalCenter
                objectName: "nameText"
                textFormat: Text.PlainText
                text: row.nameText
                color: Theme.white
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font(Theme.bodySize, Font.Medium)
            }
            Row {
                id: badges
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Badge {
                    objectName: "extensionBadge"
                    visible: row.fileExtension !== ""
                    maximumTextWidth: 80
                    text: "." + row.fileExtension
                    tint: Theme.white
                    textColor: Theme.withAlpha(Theme.white, 0.6)
                    fillAlpha: 0.15
                }
                Badge {
                    objectName: "typeBadge"
                    text: row.typeLabel
                    tint: Theme.named(row.typeColor)
                    HoverHandler { id: typeHover }
                    ToolTip.visible: typeHover.hovered
                    ToolTip.text: row.typeHint
                }
                Badge {
                    objectName: "adminBadge"
                    visible: row.needsAdmin
                    symbol: "lock.fill"
                    text: "Admin"
                    tint: Theme.orange
                    HoverHandler { id: adminHover }
                    ToolTip.visible: adminHover.hovered
                    ToolTip.text: "Requires admin password to delete"
                }
                Badge {
                    objectName: "backedUpBadge"
                    visible: row.isBackedUp
                    text: "✓ BACKED UP"
                    tint: Theme.green
                }
            }
        }
        Text {
            Layout.fillWidth: true
            objectName: "pathText"
            textFormat: Text.PlainText
            text: row.pathText
            color: Theme.gray
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font: Theme.font(Theme.caption2Size)
        }
    }

    Row {
        Layout.leftMargin: 12
        spacing: 8
        SymbolButton {
            id: revealButton
            objectName: "revealButton"
            symbol: "folder"; tint: Theme.blue; size: 15
            tip: "Reveal in " + Workspace.fileManagerName
            onClicked: row.revealRequested()
        }
        SymbolButton {
            id: linkButton
            objectName: "linkButton"
            symbol: "link.badge.plus"; tint: Theme.purple; size: 15
            tip: "Tetherfold™ - offload to external drive"
            onClicked: row.linkRequested()
        }
        SymbolButton {
            id: trashButton
            objectName: "trashButton"
            symbol: "trash"; tint: Theme.red; size: 15
            tip: row.trashTip
            enabled: row.trashEnabled
            onClicked: row.trashRequested()
        }
    }

    Item { Layout.fillWidth: true }

    FileDates {
        Layout.preferredWidth: 130
        modified: row.modified
        created: row.created
        modifiedProminent: true
    }
}
