pragma Singleton
import QtQuick

// The room a control floating over the window (the screenshot kit's camera
// button) takes at the bottom trailing corner of the screens' area, its
// margins and a gap included; 0 while nothing floats there. A row along a
// screen's foot that reaches its trailing edge keeps its controls this far
// from that edge.
QtObject {
    property real width: 0
    property real height: 0
}
