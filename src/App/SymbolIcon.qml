import QtQuick
import Kestrelvault

// Draws a named system symbol ("trash", "internaldrive.fill" …) in a colour.
// The table from symbol names to installed icons lives in one place.
Item {
    id: icon
    property string name
    property color color: Theme.white
    property real size: 16
    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.centerIn: parent
        width: icon.size * 0.8
        height: icon.size * 0.8
        radius: width / 4
        color: "transparent"
        border.color: icon.color
        border.width: 1.5
    }
}
