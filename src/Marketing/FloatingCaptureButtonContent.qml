import QtQuick
import QtQuick.Controls
import Kestrelvault
import Kestrelvault.Core

// What the floating capture panel shows: a round camera button whose
// commands open in a popover beside it. The panel's controller listens to
// hideRequested.
Item {
    id: root
    objectName: "floatingCaptureButtonContent"
    implicitWidth: 60
    implicitHeight: 60

    property bool showMenu: false
    signal hideRequested()

    readonly property var panel: Window.window
    // The panel's screen, in desktop coordinates.
    readonly property int screenLeft: Screen.virtualX
    readonly property int screenTop: Screen.virtualY
    readonly property int screenHeight: Screen.height

    // The menu closes first; the capture follows a tenth of a second later.
    function runLater(action) {
        showMenu = false
        delayed.action = action
        delayed.restart()
    }

    Timer {
        id: delayed
        objectName: "floatingCaptureDelay"
        interval: 100
        property var action
        onTriggered: if (action) action()
    }

    AbstractButton {
        id: face
        objectName: "floatingCaptureFace"
        anchors.centerIn: parent
        width: 50
        height: 50
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        scale: hovered ? 1.1 : 1.0
        Behavior on scale { SpringAnimation { spring: 4; damping: 0.4 } }
        Accessible.role: Accessible.Button
        Accessible.name: "Privacy Capture"

        background: Item {
            // A soft shadow, 2 px down: rings fading outwards stand in for
            // a blur of radius 4.
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    anchors.fill: parent
                    anchors.margins: -(index + 1)
                    anchors.topMargin: 2 - (index + 1)
                    anchors.bottomMargin: -2 - (index + 1)
                    radius: width / 2
                    color: Qt.rgba(0, 0, 0, 0.085)
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.blue }
                    GradientStop { position: 1; color: Theme.withAlpha(Theme.blue, 0.8) }
                }
            }
        }
        contentItem: Item {
            SymbolIcon { anchors.centerIn: parent; name: "camera.viewfinder"; size: 22; color: Theme.white }
        }
        onClicked: root.showMenu = !root.showMenu

        // The panel moves wherever its button is dragged. Where the window
        // system cannot move it itself (no window manager), it is moved here.
        DragHandler {
            id: mover
            objectName: "floatingCaptureMover"
            target: null
            property point startWindow
            property point startPointer
            property bool manual: false
            onActiveChanged: {
                if (!active || !root.panel)
                    return
                root.showMenu = false
                manual = !root.panel.startSystemMove()
                startWindow = Qt.point(root.panel.x, root.panel.y)
                startPointer = Qt.point(centroid.scenePressPosition.x + root.panel.x,
                                        centroid.scenePressPosition.y + root.panel.y)
            }
            onCentroidChanged: {
                if (!active || !manual || !root.panel)
                    return
                root.panel.x = startWindow.x + centroid.scenePosition.x + root.panel.x - startPointer.x
                root.panel.y = startWindow.y + centroid.scenePosition.y + root.panel.y - startPointer.y
            }
        }
    }

    onShowMenuChanged: showMenu ? popover.openBeside() : popover.hide()
    // The popover goes with the panel.
    Connections {
        target: root.panel
        function onVisibleChanged() { if (!root.panel.visible) root.showMenu = false }
    }

    // The popover: a window of its own, hanging from the button's leading
    // edge, or from its trailing edge where the screen has no room on the left.
    Window {
        id: popover
        objectName: "floatingCaptureMenu"
        flags: Qt.Popup | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
        color: "transparent"
        title: "Privacy Capture"
        width: card.width + arrowSize
        height: card.height
        readonly property int arrowSize: 8
        property bool onLeft: true

        function openBeside() {
            if (!root.panel)
                return
            const gap = 2
            const faceLeft = root.panel.x + face.x
            const faceRight = faceLeft + face.width
            onLeft = faceLeft - width - gap >= root.screenLeft
            x = onLeft ? faceLeft - width - gap : faceRight + gap
            const top = root.screenTop
            const bottom = top + root.screenHeight
            y = Math.max(top, Math.min(bottom - height, root.panel.y + root.height / 2 - height / 2))
            show()
            raise()
        }
        onVisibleChanged: if (!visible) root.showMenu = false

        // Pointing at the button from the card's edge.
        Rectangle {
            width: popover.arrowSize * 1.5
            height: width
            rotation: 45
            x: popover.onLeft ? card.width - width / 2 : popover.arrowSize - width / 2 + 1
            y: Math.max(8, Math.min(popover.height - height - 8,
                                    root.panel ? root.panel.y + root.height / 2 - popover.y - height / 2 : 0))
            color: Theme.menuBackground
            border.color: Theme.menuBorder
        }
        Rectangle {
            id: card
            objectName: "floatingCaptureMenuCard"
            x: popover.onLeft ? 0 : popover.arrowSize
            width: column.width + 2 * 12
            height: column.implicitHeight + 2 * 12
            radius: 8
            color: Theme.menuBackground
            border.color: Theme.menuBorder

            Column {
                id: column
                x: 12
                y: 12
                width: 200
                spacing: 8

                Text {
                    textFormat: Text.PlainText
                    objectName: "floatingCaptureMenuTitle"
                    text: "Privacy Capture"
                    font: Theme.sectionHeader
                    color: Theme.white
                    bottomPadding: 4
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                PopoverRow {
                    objectName: "floatingCaptureAppWindow"
                    text: "Capture App Window"
                    symbol: "macwindow"
                    onClicked: root.runLater(() => PrivacyScreenshotKit.capture.captureAppWindow())
                }
                PopoverRow {
                    objectName: "floatingCaptureSelection"
                    text: "Capture Selection"
                    symbol: "rectangle.dashed"
                    onClicked: root.runLater(() => PrivacyScreenshotKit.capture.captureSelection())
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.withAlpha(Theme.white, 0.14)
                }
                PopoverRow {
                    objectName: "floatingCaptureHide"
                    text: "Hide Button"
                    symbol: "eye.slash"
                    textColor: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.white, hovered ? 0.08 : 0), Theme.menuBackground))
                    onClicked: {
                        root.showMenu = false
                        root.hideRequested()
                        PrivacyScreenshotKit.setEnabled(false)
                    }
                }
            }
        }
    }

    // One borderless command of the popover: symbol and title, left-aligned
    // across the column's width.
    component PopoverRow: AbstractButton {
        id: row
        property string symbol
        property color textColor: Theme.white
        width: parent ? parent.width : implicitWidth
        topPadding: 4
        bottomPadding: 4
        leftPadding: 4
        rightPadding: 4
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        font: Theme.font(Theme.bodySize)
        Accessible.role: Accessible.Button
        Accessible.name: text
        contentItem: Row {
            spacing: 8
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: row.symbol
                size: 14
                color: row.textColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: row.text
                font: row.font
                color: row.textColor
            }
        }
        background: Rectangle {
            radius: 5
            color: row.hovered ? Theme.withAlpha(Theme.white, 0.08) : "transparent"
        }
    }
}
