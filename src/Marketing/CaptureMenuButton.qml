import QtQuick
import QtQuick.Controls
import Kestrelvault
import Kestrelvault.Core

// A round camera button whose menu offers the kit's capture commands.
AbstractButton {
    id: button
    property real diameter: 50
    property real glyphSize: 22
    property color faceColor: PrivacyScreenshotKit.accentColor
    // The face's shadow: black at this opacity, soft, `shadowOffsetY` down.
    property real shadowOpacity: 0.3
    property real shadowRadius: 4
    property real shadowOffsetY: 2
    // How much the face grows under the pointer (1: not at all).
    property real hoverScale: 1.1
    implicitWidth: diameter
    implicitHeight: diameter
    hoverEnabled: true
    // A Tab stop like every button: Space, Return and Enter open its menu
    // on its first entry, as a screen reader's press does.
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Capture"
    Accessible.onPressAction: clicked()
    scale: hovered ? hoverScale : 1.0
    Behavior on scale { SpringAnimation { spring: 4; damping: 0.4 } }

    background: Item {
        SoftShadow {
            objectName: "captureButtonShadow"
            anchors.fill: parent
            cornerRadius: width / 2
            radius: button.shadowRadius
            offsetY: button.shadowOffsetY
            color: Theme.withAlpha(Theme.black, button.shadowOpacity)
        }
        Rectangle { anchors.fill: parent; radius: width / 2; color: button.faceColor; antialiasing: true }
    }
    contentItem: Item {
        SymbolIcon { anchors.centerIn: parent; name: "camera.viewfinder"; size: button.glyphSize; color: Theme.white }
    }
    onClicked: menu.open()
    FocusRing { radius: width / 2 }

    AppMenu {
        id: menu
        objectName: "captureMenu"
        title: "Capture"
        // Above the button, every time: a bound place follows the menu's
        // height, which is known only once its entries are laid out (the
        // first opening used to ask for it before, and got nothing).
        x: 0
        y: -height - 4
        lightsFirstEntry: true
        AppMenuItem {
            objectName: "captureAppWindowItem"
            text: "Capture App Window"; symbol: "macwindow"
            onTriggered: delayed.run(() => PrivacyScreenshotKit.capture.captureAppWindow())
        }
        AppMenuItem {
            objectName: "captureSelectionItem"
            text: "Capture Selection"; symbol: "rectangle.dashed"
            onTriggered: delayed.run(() => PrivacyScreenshotKit.capture.captureSelection())
        }
        AppMenuSeparator {}
        AppMenuItem {
            objectName: "hideButtonItem"
            text: "Hide Button"; symbol: "eye.slash"
            onTriggered: PrivacyScreenshotKit.setEnabled(false)
        }
    }
    // The menu closes first; the capture follows a tenth of a second later.
    Timer {
        id: delayed
        interval: 100
        property var action
        function run(f) { action = f; restart() }
        onTriggered: if (action) action()
    }
}
