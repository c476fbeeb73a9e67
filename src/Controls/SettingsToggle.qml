import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// A switch with a two-line label: the title (with an optional badge) and a
// caption under it.
RowLayout {
    id: toggle
    property string title
    property string caption
    property bool checked
    property string badgeText: ""
    property color badgeColor: Theme.purple
    property bool badgeCapsule: true
    signal toggled(bool on)
    spacing: 12
    Layout.fillWidth: true
    Layout.preferredWidth: 10000

    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        Layout.preferredWidth: 10000
        RowLayout {
            spacing: 6
            Text { textFormat: Text.PlainText; text: toggle.title; color: Theme.white; font: Theme.font(Theme.bodySize) }
            Rectangle {
                objectName: "badge"
                visible: toggle.badgeText !== ""
                implicitWidth: badgeLabel.implicitWidth + 12
                implicitHeight: badgeLabel.implicitHeight + 4
                radius: toggle.badgeCapsule ? height / 2 : 4
                // As dark as white text on it needs to read (4.5:1).
                color: Theme.fillForWhiteText(toggle.badgeColor)
                Text {
                    id: badgeLabel
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: toggle.badgeText
                    color: Theme.white
                    // A capsule is a bold flag; a square badge names a source.
                    font: toggle.badgeCapsule ? Theme.font(Theme.caption2Size, Font.Bold) : Theme.font(Theme.captionSize)
                }
            }
        }
        Text {
            visible: toggle.caption !== ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: toggle.caption
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
            wrapMode: Text.WordWrap
        }
    }
    AppSwitch {
        objectName: toggle.objectName + "Switch"
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        checked: toggle.checked
        Accessible.name: toggle.title
        Accessible.description: toggle.caption
        onToggled: {
            // The owner decides; the switch follows the value it is given,
            // bound again only once the owner has answered, so that a
            // screen reader hears one change, never a flip back and forth.
            toggle.toggled(checked)
            checked = Qt.binding(() => toggle.checked)
        }
    }
}
