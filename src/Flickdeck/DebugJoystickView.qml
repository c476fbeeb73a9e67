import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Tab 14: the joystick on its own, for trying it out. While the view is
// shown the arrow keys push its offset in 20-point steps, whatever has the
// focus; a release snaps that axis back. Nothing here touches a file.
Rectangle {
    id: debug
    objectName: "debugJoystickView"
    color: Theme.black
    property real offsetX: 0
    property real offsetY: 0
    property string lastAction: "None"

    DefaultsKey { id: leftHand; key: "joystickLeftHand" }

    function step(name, pressed) {
        const s = FlickdeckRules.joystickKeyStep(name, pressed, debug.offsetX, debug.offsetY)
        debug.offsetX = s.width
        debug.offsetY = s.height
    }
    ArrowKeyMonitor {
        objectName: "joystickKeyMonitor"
        window: debug.Window.window
        active: debug.visible
        onPressed: (key) => debug.step(key, true)
        onReleased: (key) => debug.step(key, false)
    }

    // Taller than a small window: it scrolls rather than cut anything off.
    FocusScrollView {
        objectName: "joystickScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: Math.max(debug.height, column.implicitHeight + 40)
        clip: true
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(20, (parent.height - implicitHeight) / 2)
            spacing: 40
            Text { Layout.alignment: Qt.AlignHCenter; text: "🕹️ Joystick Physics Debugger"; color: Theme.white; font: Theme.font(Theme.largeTitleSize, Font.Bold) }
            Text {
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Text.AlignHCenter
                text: "This is an isolated test environment.\nOrange Box = 400x400 Container\nYellow Ring = The Joystick Component Itself"
                color: Theme.gray
                font: Theme.font(Theme.captionSize + 1)
            }
            Rectangle {
                objectName: "joystickTestBox"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 400
                implicitHeight: 400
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
            Rectangle {
                objectName: "physicsDataPanel"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: data.implicitWidth + 32
                implicitHeight: data.implicitHeight + 32
                radius: 10
                color: Theme.withAlpha(Theme.white, 0.1)
                ColumnLayout {
                    id: data
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.margins: 16
                    spacing: 10
                    Text { text: "Physics Data:"; color: Theme.blue; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                    Text { objectName: "translationXText"; text: "Translation X: " + Math.trunc(debug.offsetX); color: Theme.white; font: Theme.font(Theme.bodySize) }
                    Text { objectName: "translationYText"; text: "Translation Y: " + Math.trunc(debug.offsetY); color: Theme.white; font: Theme.font(Theme.bodySize) }
                    Text { objectName: "lastActionText"; text: "Last Action: " + debug.lastAction; color: Theme.green; font: Theme.font(Theme.bodySize, Font.Bold) }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 200
                Text { text: "Left Hand Mode"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                Item { Layout.fillWidth: true }
                AppSwitch {
                    objectName: "leftHandSwitch"
                    Accessible.name: "Left Hand Mode"
                    checked: leftHand.value === true || leftHand.value === "true"
                    onToggled: leftHand.value = checked
                }
            }
        }
    }
}
