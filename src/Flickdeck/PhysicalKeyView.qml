import QtQuick
import QtQuick.Layouts
import Kestrelvault

// One key cap of the on-screen arrow keys: it sinks and takes its colour
// while the card is dragged far enough its way. It is a button of its own
// for the keyboard and screen readers: a Tab stop while `reachable`, heard
// by its label and the arrow key it stands for, pressed with Return or Enter.
Item {
    id: key
    property string icon
    property string label
    // "Left arrow" and so on: the keyboard's own key that does the same.
    property string keyName
    property bool reachable: true
    property bool isActive: false
    property color accentColor: Theme.blue
    property real keySize: 56
    property real keyDepth: 6
    property real cornerRadius: 12
    signal clicked()
    implicitWidth: keySize
    implicitHeight: keySize + keyDepth

    readonly property real sink: isActive ? keyDepth - 2 : 0
    property real shownSink: sink
    Behavior on shownSink { SpringAnimation { spring: 9; damping: 0.3; epsilon: 0.05 } }

    // The key's side.
    Rectangle {
        y: key.keyDepth
        width: key.keySize; height: key.keySize
        radius: key.cornerRadius
        color: Qt.rgba(0.65, 0.63, 0.60, 1)
    }
    // The cap, with a faint shadow just below it.
    SoftShadow { anchors.fill: cap; color: Theme.withAlpha(Theme.black, 0.15); radius: 1; offsetY: 1; cornerRadius: key.cornerRadius }
    // The cap's rim runs from white at 60 % at the top to white at 10 % at
    // the bottom, laid over the cap's own colour: an outer shape painted
    // with the rim and the face inset by the line's width over it.
    Rectangle {
        id: cap
        objectName: "keyCap"
        readonly property color face: Qt.rgba(0.88, 0.87, 0.85, 1)
        readonly property color faceBottom: Qt.rgba(0.88, 0.87, 0.85, 0.92)
        y: key.shownSink
        width: key.keySize; height: key.keySize
        radius: key.cornerRadius
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.over(Qt.rgba(1, 1, 1, 0.6), cap.face) }
            GradientStop { position: 1; color: Theme.over(Qt.rgba(1, 1, 1, 0.1), cap.faceBottom) }
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1.5
            radius: key.cornerRadius - 1.5
            gradient: Gradient {
                GradientStop { position: 0; color: cap.face }
                GradientStop { position: 1; color: cap.faceBottom }
            }
        }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 4
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                name: key.icon
                size: 24
                color: key.isActive ? key.accentColor : Theme.gray
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                textFormat: Text.PlainText
                text: key.label
                color: key.isActive ? key.accentColor : Theme.gray
                font: Theme.font(Theme.captionSize)
            }
        }
    }
    TapHandler { onTapped: key.clicked() }

    activeFocusOnTab: reachable
    Keys.onReturnPressed: key.clicked()
    Keys.onEnterPressed: key.clicked()
    Accessible.role: Accessible.Button
    Accessible.name: key.keyName !== "" ? key.label + ", " + key.keyName : key.label
    Accessible.focusable: true
    Accessible.onPressAction: key.clicked()
    FocusRing { radius: key.cornerRadius }
}
