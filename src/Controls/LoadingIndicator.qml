pragma ComponentBehavior: Bound
import QtQuick
import Kestrelvault

// The spinner of every loading state. It is drawn and turns from the first
// frame it is shown: there is no fade-in, and the turning is an ordinary
// animation that runs whenever the spinner is visible.
Item {
    id: spinner
    property real size: 20
    // What the spinner turns on: its gray is lifted only where it would not show.
    property color surface: Theme.windowBackground
    property color color: Theme.grayOn(surface)
    // Turning while shown, unless a caller says otherwise.
    property bool running: true

    implicitWidth: size
    implicitHeight: size

    Item {
        id: wheel
        objectName: "loadingWheel"
        anchors.centerIn: parent
        width: spinner.size
        height: spinner.size
        Repeater {
            model: 8
            Rectangle {
                id: tick
                required property int index
                readonly property real bar: Math.max(1.5, spinner.size * 0.11)
                x: (wheel.width - width) / 2
                width: bar
                height: spinner.size * 0.28
                radius: bar / 2
                antialiasing: true
                color: spinner.color
                opacity: 0.2 + 0.8 * tick.index / 7
                transform: Rotation { origin.x: tick.width / 2; origin.y: wheel.height / 2; angle: tick.index * 45 }
            }
        }
        NumberAnimation on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running && spinner.visible
        }
    }
}
