import QtQuick
import QtQuick.Templates as T
import Kestrelvault

// The one focus ring: a light ring with a dark line inside it, so that it
// stands out on the dark window and on any fill (the blue of a selected
// segment, a coloured button) alike. Put it inside the control it marks; it
// covers the control's edge and draws nothing while the control lacks focus.
// A button shows it only when the keyboard brought the focus (Tab, a
// shortcut, a popup handing the focus back, a program choosing the default
// button), never after a click; a text field shows it whenever it is typed in.
Item {
    id: ring
    objectName: "focusRing"
    // The control whose focus the ring follows; by default the one it sits in.
    property Item target: parent
    property real radius: 6
    // Draw the ring this far outside the item it fills (negative: inside).
    property real outset: 0
    // Text fields: the ring shows with a click too.
    property bool whileTyping: false
    // Held back while the control has the focus it was given when the
    // window opened, before any key was pressed.
    property bool quiet: false

    // Why the target took the focus, where it keeps the reason (controls and
    // text fields do; a list does not).
    readonly property var targetFocusReason: {
        const control = target as T.Control
        if (control)
            return control.focusReason
        const field = target as T.TextField
        if (field)
            return field.focusReason
        const area = target as T.TextArea
        return area ? area.focusReason : undefined
    }
    // The focused item itself, not a list that merely holds it.
    readonly property bool shown: target !== null && Window.activeFocusItem === target && target.enabled
                                  && (whileTyping || targetFocusReason === undefined
                                      || targetFocusReason !== Qt.MouseFocusReason)

    anchors.fill: parent
    anchors.margins: -outset
    visible: shown && !quiet
    z: 100

    Rectangle {
        anchors.fill: parent
        radius: ring.radius
        color: "transparent"
        border.width: 2
        border.color: Theme.focusRing
        antialiasing: true
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: Math.max(0, ring.radius - 2)
        color: "transparent"
        border.width: 1
        border.color: Theme.focusRingInner
        antialiasing: true
    }
}
