import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One found item: checkbox, type icon, size, name with its category badge,
// path, the move-and-link button and the dates. Dragging the row offers the
// file; the "backed up" mark appears only once a drop was accepted.
FileRowFrame {
    id: row
    required property string itemId
    required property string name
    required property string pathText
    required property string path
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    required property double size
    required property string category
    required property bool isSelected
    required property bool isTrash
    required property string icon
    required property string iconColor
    required property bool isExternal
    required property string modified
    required property string created
    property bool hovered: false

    signal toggleRequested()
    signal linkRequested()
    signal openRequested()
    signal hoverChanged(bool inside)

    readonly property color accent: isExternal ? Theme.orange : Theme.blue

    color: isBackedUp ? Theme.withAlpha(Theme.green, 0.08) : Theme.withAlpha(Theme.white, hovered ? 0.08 : 0.03)
    onContainsPointerChanged: hoverChanged(containsPointer)
    onDoubleTapped: openRequested()
    // One tip at a time: over the link button, the button's own says more.
    ToolTip.visible: containsPointer && !dragging && !linkButton.hovered
    ToolTip.delay: 800
    ToolTip.text: isBackedUp ? "Drag to copy elsewhere. Safe to delete - you dragged this file."
                             : "Drag to copy to another location"

    AbstractButton {
        objectName: "rowCheckbox"
        implicitWidth: 24; implicitHeight: 24
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        readonly property int accessibleRole: Accessible.CheckBox
        Accessible.name: row.name
        Accessible.checkable: true
        // Its own checked state, which Qt hands on to a screen reader; the
        // button is not checkable, so a click never flips it.
        checked: row.isSelected
        Accessible.onPressAction: clicked()
        FocusRing { radius: height / 2 }
        contentItem: SymbolIcon {
            name: row.isSelected ? "checkmark.circle.fill" : "circle"
            color: row.isSelected ? row.accent : Theme.gray
            size: 18
        }
        background: null
        onClicked: row.toggleRequested()
    }

    Item {
        Layout.preferredWidth: 24
        Layout.preferredHeight: 24
        SymbolIcon {
            anchors.centerIn: parent
            name: row.icon
            color: Theme.named(row.iconColor)
            size: Theme.title3Size + 4
        }
        SymbolIcon {
            visible: row.isBackedUp
            x: parent.width / 2 + 10 - width / 2
            y: parent.height / 2 + 8 - height / 2
            name: "checkmark.circle.fill"
            color: Theme.green
            size: Theme.caption2Size
        }
    }

    Text {
        Layout.preferredWidth: 70
        horizontalAlignment: Text.AlignRight
        textFormat: Text.PlainText
        text: Format.bytes(row.size)
        font: Theme.font(Theme.subheadlineSize, Font.DemiBold)
        color: row.accent
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            Rectangle { width: 6; height: 6; radius: 3; color: row.accent }
            Text {
                Layout.maximumWidth: 380
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                text: row.isTrash ? row.name + " (in Trash)" : row.name
                color: row.isTrash ? Theme.secondaryText : Theme.white
                font: Theme.font(Theme.bodySize, Font.Medium)
            }
            Rectangle {
                implicitWidth: badgeText.implicitWidth + 12
                implicitHeight: badgeText.implicitHeight + 4
                radius: height / 2
                color: Theme.withAlpha(Theme.white, 0.1)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: row.category
                    font: Theme.font(Theme.caption2Size)
                    color: Theme.withAlpha(Theme.white, 0.7)
                }
            }
            Rectangle {
                objectName: "backedUpBadge"
                visible: row.isBackedUp
                implicitWidth: backedText.implicitWidth + 12
                implicitHeight: backedText.implicitHeight + 4
                radius: height / 2
                color: Theme.withAlpha(Theme.green, 0.2)
                Text {
                    id: backedText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "✓ BACKED UP"
                    font: Theme.font(Theme.caption2Size)
                    color: Theme.green
                }
            }
            Item { Layout.fillWidth: true }
        }
        Text {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: row.pathText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font: Theme.font(Theme.caption2Size)
            color: Theme.gray
        }
    }

    SymbolButton {
        id: linkButton
        objectName: "linkButton"
        Layout.rightMargin: 8
        symbol: "link.badge.plus"
        tint: Theme.purple
        tip: "Tetherfold™ - offload to external drive"
        onClicked: row.linkRequested()
    }

    Item {
        Layout.preferredWidth: 120
        implicitHeight: dates.implicitHeight
        FileDates {
            id: dates
            anchors.centerIn: parent
            modified: row.modified
            created: row.created
            modifiedProminent: true
        }
    }
}
