import QtQuick
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Four arrow keys as a small inverted T. A key lights while the shared drag
// offset lies beyond 50 points its way; a click performs its action. Up and
// down follow the swipe-direction settings; left and right are fixed.
Item {
    id: overlay
    objectName: "flickdeckKeyboardOverlay"
    property real translationX: 0
    property real translationY: 0
    signal action(string name)
    readonly property real threshold: 50
    // The keys are Tab stops only while they can be pressed (the keyboard
    // is on and nothing covers them).
    property bool keysReachable: true

    readonly property var upFace: FlickdeckRules.keyFace(Settings.flickdeckActionUp)
    readonly property var downFace: FlickdeckRules.keyFace(Settings.flickdeckActionDown)

    implicitWidth: keys.implicitWidth + 40
    implicitHeight: keys.implicitHeight + 24

    ColumnLayout {
        id: keys
        anchors.centerIn: parent
        spacing: 4
        // The up key between two empty spaces 90 wide.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Item { implicitWidth: 90 }
            PhysicalKeyView {
                objectName: "keyUp"
                // The Up arrow always moves to the external drive.
                keyName: overlay.upFace.action === "tetherfold" ? "Up arrow" : ""
                reachable: overlay.keysReachable
                icon: "arrow.up"
                label: overlay.upFace.label
                accentColor: Theme.named(overlay.upFace.color)
                isActive: overlay.translationY < -overlay.threshold
                onClicked: overlay.action(overlay.upFace.action)
            }
            Item { implicitWidth: 90 }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4
            PhysicalKeyView {
                objectName: "keyLeft"
                keyName: "Left arrow"
                reachable: overlay.keysReachable
                icon: "arrow.left"
                label: "Delete"
                accentColor: Theme.red
                isActive: overlay.translationX < -overlay.threshold
                onClicked: overlay.action("trash")
            }
            PhysicalKeyView {
                objectName: "keyDown"
                // The Down arrow always sorts.
                keyName: overlay.downFace.action === "tidyloom" ? "Down arrow" : ""
                reachable: overlay.keysReachable
                icon: "arrow.down"
                label: overlay.downFace.label
                accentColor: Theme.named(overlay.downFace.color)
                isActive: overlay.translationY > overlay.threshold
                onClicked: overlay.action(overlay.downFace.action)
            }
            PhysicalKeyView {
                objectName: "keyRight"
                keyName: "Right arrow"
                reachable: overlay.keysReachable
                icon: "arrow.right"
                label: "Keep"
                accentColor: Theme.green
                isActive: overlay.translationX > overlay.threshold
                onClicked: overlay.action("keep")
            }
        }
    }
}
