import QtQuick
import Kestrelvault.Core

// Fireworks behind the celebration's texts: a burst every half second,
// sparks moved on the display's frame clock. Both run only while shown.
FireworksItem {
    id: fireworks
    objectName: "fireworksView"
    Timer {
        interval: 500
        repeat: true
        running: fireworks.visible
        onTriggered: fireworks.createExplosion()
    }
    FrameAnimation {
        running: fireworks.visible
        onTriggered: fireworks.advance(frameTime)
    }
}
