import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// One candidate link target: name, badges, free space and a usage bar. The
// whole card is one button. The cards are one radio group: the arrows ask
// for the card before or after (`stepped`).
AbstractButton {
    id: card
    required property var drive
    property bool isSelected: false
    signal select()
    signal stepped(int step)
    objectName: "driveCard_" + drive.name
    enabled: drive.isWritable
    opacity: drive.isWritable ? 1 : 0.6
    Layout.fillWidth: true
    padding: 12
    focusPolicy: Qt.StrongFocus
    onClicked: card.select()
    Keys.onReturnPressed: card.select()
    Keys.onEnterPressed: card.select()
    Keys.onUpPressed: card.stepped(-1)
    Keys.onLeftPressed: card.stepped(-1)
    Keys.onDownPressed: card.stepped(1)
    Keys.onRightPressed: card.stepped(1)
    readonly property int accessibleRole: Accessible.RadioButton
    Accessible.name: drive.name
    Accessible.description: (drive.isRecommended ? "Recommended, " : "") + (drive.isWritable ? "" : "Read-Only, ") + drive.spaceText
    // Its own checked state, which Qt hands on to a screen reader; the
    // button is not checkable, so a click never flips it.
    checked: isSelected
    Accessible.onPressAction: card.select()

    component Badge: Rectangle {
        property string label
        implicitWidth: badgeText.implicitWidth + 12
        implicitHeight: badgeText.implicitHeight + 4
        radius: 4
        Text { id: badgeText; anchors.centerIn: parent; textFormat: Text.PlainText; text: parent.label; color: Theme.white; font: Theme.font(Theme.caption2Size, Font.Bold) }
    }

    contentItem: RowLayout {
        spacing: 12
        SymbolIcon {
            name: card.drive.isWritable ? "externaldrive.fill" : "externaldrive.badge.xmark"
            size: 32
            color: card.isSelected ? Theme.blue : (card.drive.isWritable ? Theme.secondaryText : Theme.red)
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            RowLayout {
                spacing: 6
                Text { textFormat: Text.PlainText; text: card.drive.name; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold); elide: Text.ElideMiddle; Layout.maximumWidth: 260 }
                Badge { visible: card.drive.isRecommended; label: "Recommended"; color: Theme.successFill }
                Badge { visible: !card.drive.isWritable; label: "Read-Only"; color: Theme.destructiveFill }
            }
            Text { textFormat: Text.PlainText; text: card.drive.spaceText; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 4
                radius: 2
                color: Theme.withAlpha(Theme.gray, 0.3)
                Rectangle {
                    width: parent.width * card.drive.usedFraction
                    height: parent.height
                    radius: 2
                    color: card.drive.usedFraction > 0.9 ? Theme.red : Theme.blue
                }
            }
        }
        SymbolIcon {
            name: card.isSelected ? "checkmark.circle.fill" : "circle"
            color: card.isSelected ? Theme.blue : Theme.gray
            size: 20
        }
    }
    background: Rectangle {
        radius: 10
        color: card.isSelected ? Theme.withAlpha(Theme.blue, 0.1) : Theme.withAlpha(Theme.white, 0.05)
        border.width: card.isSelected ? 2 : 0
        border.color: Theme.blue
    }
    FocusRing { radius: 10 }
}
