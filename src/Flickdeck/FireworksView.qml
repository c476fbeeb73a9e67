import QtQuick
import Kestrelvault.Core

// Fireworks behind the celebration's texts: a burst every half second for
// `bursts` bursts, sparks moved on the display's frame clock until the last
// has faded. Then nothing runs, so the shown celebration costs no more than
// any other still screen; nothing runs while the window is hidden either.
FireworksItem {
    id: fireworks
    objectName: "fireworksView"
    property int bursts: 12
    property int launched: 0
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible
                                     && Window.window.visibility !== Window.Minimized
    readonly property bool animating: onScreen && (launched < bursts || particleCount > 0)
    Timer {
        interval: 500
        repeat: true
        running: fireworks.onScreen && fireworks.launched < fireworks.bursts
        onTriggered: { fireworks.launched += 1; fireworks.createExplosion() }
    }
    FrameAnimation {
        running: fireworks.animating
        onTriggered: fireworks.advance(frameTime)
    }
}
