import QtQuick
import Kestrelvault.Core

// Fireworks behind the celebration's texts: a burst every half second for
// as long as the celebration is shown, sparks moved on the display's frame
// clock. Nothing runs while the window is hidden, minimised or inactive.
FireworksItem {
    id: fireworks
    objectName: "fireworksView"
    readonly property bool animating: visible && Window.window !== null && Window.window.visible
                                      && Window.window.visibility !== Window.Minimized && Window.active
    Timer {
        objectName: "burstClock"
        interval: 500
        repeat: true
        running: fireworks.animating
        onTriggered: fireworks.createExplosion()
    }
    FrameAnimation {
        running: fireworks.animating
        onTriggered: fireworks.advance(frameTime)
    }
}
