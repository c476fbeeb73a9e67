import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// The wizard's forward button: white headline text on a filled rounded
// rectangle, as wide as allowed up to 300 points.
Button {
    id: button
    property color fill: Theme.blue
    property real maxWidth: 300
    Layout.fillWidth: true
    Layout.maximumWidth: maxWidth
    Layout.preferredWidth: maxWidth
    opacity: enabled ? 1 : 0.5
    topPadding: 12
    bottomPadding: 12
    focusPolicy: Qt.StrongFocus
    contentItem: Text {
        text: button.text
        color: Theme.white
        font: Theme.font(Theme.headlineSize, Font.DemiBold)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 10
        color: button.down ? Qt.darker(button.fill, 1.2) : button.fill
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.white
    }
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
}
