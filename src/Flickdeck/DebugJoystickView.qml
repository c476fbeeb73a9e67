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


    function step(name, pressed) {
        const s = FlickdeckRules.joystickKeyStep(name, pressed, debug.offsetX, debug.offsetY)
        debug.offsetX = s.width
        debug.offsetY = s.height
    }
    ArrowKeyMonitor {
        objectName: "joystickKeyMonitor"
        window: debug.Window.window
        active: debug.visible
        // The sidebar keeps its arrows, so they can leave this screen.
        consumeWithin: debug
        onPressed: (key) => debug.step(key, true)
        onReleased: (key) => debug.step(key, false)
    }

    // One column at every height; a window too short for it scrolls, and
    // then its scroll bar stays in view.
    readonly property int layoutMinimumHeight: 0

    Flickable {
        id: scroller
        objectName: "joystickScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 40)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Tab never leaves the focus below the view's edge.
        readonly property FocusFollower follower: FocusFollower { flickable: scroller }
        ScrollBar.vertical: ScrollBar {
            objectName: "joystickScrollBar"
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(20, (parent.height - implicitHeight) / 2)
            spacing: 40
            Text { id: title; textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "🕹️ Joystick Physics Debugger"; color: Theme.white; font: Theme.font(Theme.largeTitleSize, Font.Bold) }
            Text {
                textFormat: Text.PlainText
                id: caption
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Text.AlignHCenter
                // The text font turns an x between digits into a times sign;
                // a zero-width non-joiner keeps the letter as written.
                text: "This is an isolated test environment.\nOrange Box = 400\u200Cx400 Container\nYellow Ring = The Joystick Component Itself"
                Accessible.name: "This is an isolated test environment.\nOrange Box = 400x400 Container\nYellow Ring = The Joystick Component Itself"
                color: Theme.gray
                font: Theme.font(Theme.captionSize)
            }
            Rectangle {
                id: testBox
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
                    // The view's key monitor takes the arrows first.
                    keysHelp: "Arrow keys push the stick 20 points at a time; letting go brings it back."
                    translationX: debug.offsetX
                    translationY: debug.offsetY
                    onTranslationRequested: (x, y) => { debug.offsetX = x; debug.offsetY = y }
                    onAction: (name) => debug.lastAction = name
                }
            }
            Rectangle {
                id: dataPanel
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
                    Text { textFormat: Text.PlainText; text: "Physics Data:"; color: Theme.blue; font: Theme.sectionHeader }
                    // Monospaced digits, so the figures do not jitter as they change.
                    MonoDigitsText { objectName: "translationXText"; text: "Translation X: " + Math.trunc(debug.offsetX); color: Theme.white; font: Theme.font(Theme.bodySize) }
                    MonoDigitsText { objectName: "translationYText"; text: "Translation Y: " + Math.trunc(debug.offsetY); color: Theme.white; font: Theme.font(Theme.bodySize) }
                    MonoDigitsText { objectName: "lastActionText"; text: "Last Action: " + debug.lastAction; color: Theme.green; font: Theme.font(Theme.bodySize, Font.Bold) }
                }
            }
            RowLayout {
                id: handRow
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 200
                Layout.fillWidth: false
                Text { textFormat: Text.PlainText; text: "Left Hand Mode"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                Item { Layout.fillWidth: true }
                AppSwitch {
                    objectName: "leftHandSwitch"
                    Accessible.name: "Left Hand Mode"
                    checked: Settings.joystickLeftHand
                    onToggled: Settings.joystickLeftHand = checked
                }
            }
        }
    }
}
