import QtQuick
import QtQuick.Controls
import Kestrelvault

// A segmented control: one segment per entry of `options` ({ label, value }),
// the one whose value equals `value` selected. `picked` fires on a user choice.
Rectangle {
    id: picker
    property var options: []
    property var value
    signal picked(var value)
    implicitWidth: row.implicitWidth + 4
    implicitHeight: 26
    radius: 6
    color: Theme.withAlpha(Theme.white, 0.08)
    border.color: Theme.withAlpha(Theme.white, 0.12)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: picker.options
            delegate: Button {
                required property var modelData
                required property int index
                objectName: "segment_" + modelData.value
                readonly property bool selected: picker.value === modelData.value
                height: 22
                leftPadding: 12
                rightPadding: 12
                focusPolicy: Qt.StrongFocus
                contentItem: Text {
                    text: modelData.label
                    color: Theme.white
                    font: Theme.font(Theme.calloutSize, selected ? Font.DemiBold : Font.Normal)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 5
                    color: selected ? Theme.calmBlue : (parent.hovered ? Theme.withAlpha(Theme.white, 0.08) : "transparent")
                    border.width: parent.visualFocus ? 1 : 0
                    border.color: Theme.white
                }
                onClicked: picker.picked(modelData.value)
            }
        }
    }
}
