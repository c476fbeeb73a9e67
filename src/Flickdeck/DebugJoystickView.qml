import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Tab 14: the joystick on its own, for trying it out. Once the view is
// clicked (the sidebar keeps the arrow keys until then), the arrow keys push
// its offset in 20-point steps; a release snaps that axis back. Nothing here
// touches a file.
Rectangle {
    id: debug
    objectName: "debugJoystickView"
    color: Theme.black
    property real offsetX: 0
    property real offsetY: 0
    property string lastAction: "None"

    DefaultsKey { id: leftHand; key: "joystickLeftHand" }

    function keyName(key) {
        switch (key) {
        case Qt.Key_Left: return "left"
        case Qt.Key_Right: return "right"
        case Qt.Key_Up: return "up"
        case Qt.Key_Down: return "down"
        }
        return ""
    }
    function applyKey(event, pressed) {
        const name = keyName(event.key)
        if (name === "")
            return
        const s = FlickdeckRules.joystickKeyStep(name, pressed, debug.offsetX, debug.offsetY)
        debug.offsetX = s.width
        debug.offsetY = s.height
        event.accepted = true
    }
    Keys.onPressed: (event) => applyKey(event, true)
    Keys.onReleased: (event) => { if (!event.isAutoRepeat) applyKey(event, false); else if (keyName(event.key) !== "") event.accepted = true }
    TapHandler { onTapped: debug.forceActiveFocus() }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 40
        Text { Layout.alignment: Qt.AlignHCenter; text: "🕹️ Joystick Physics Debugger"; color: Theme.white; font: Theme.font(Theme.largeTitleSize, Font.Bold) }
        Text {
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            text: "This is an isolated test environment.\nOrange Box = 400x400 Container\nYellow Ring = The Joystick Component Itself"
            color: Theme.gray
            font: Theme.font(Theme.captionSize + 1)
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 40
            Rectangle {
                objectName: "joystickTestBox"
                width: 400
                height: 400
                radius: 20
                color: Theme.withAlpha(Theme.black, 0.5)
                border.color: Theme.orange
                border.width: 1
                FlickdeckJoystick {
                    anchors.centerIn: parent
                    translationX: debug.offsetX
                    translationY: debug.offsetY
                    onTranslationRequested: (x, y) => { debug.offsetX = x; debug.offsetY = y }
                    onAction: (name) => debug.lastAction = name
                }
            }
            ColumnLayout {
                spacing: 24
                Rectangle {
                    implicitWidth: data.implicitWidth + 32
                    implicitHeight: data.implicitHeight + 32
                    radius: 10
                    color: Theme.withAlpha(Theme.white, 0.1)
                    ColumnLayout {
                        id: data
                        anchors.centerIn: parent
                        spacing: 10
                        Text { text: "Physics Data:"; color: Theme.blue; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                        Text { objectName: "translationXText"; text: "Translation X: " + Math.trunc(debug.offsetX); color: Theme.white; font: Theme.font(Theme.bodySize) }
                        Text { objectName: "translationYText"; text: "Translation Y: " + Math.trunc(debug.offsetY); color: Theme.white; font: Theme.font(Theme.bodySize) }
                        Text { objectName: "lastActionText"; text: "Last Action: " + debug.lastAction; color: Theme.green; font: Theme.font(Theme.bodySize, Font.Bold) }
                    }
                }
                RowLayout {
                    Layout.preferredWidth: 200
                    Text { text: "Left Hand Mode"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                    Item { Layout.fillWidth: true }
                    Switch {
                        objectName: "leftHandSwitch"
                        focusPolicy: Qt.NoFocus
                        checked: leftHand.value === true || leftHand.value === "true"
                        onToggled: leftHand.value = checked
                    }
                }
            }
        }
    }
}
