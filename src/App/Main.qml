import QtQuick
import QtQuick.Controls
import Kestrelvault
import Kestrelvault.Core

// The main window with its menus, and the separate Settings window.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    visible: true
    width: 1280
    height: 720 + (menuBar ? menuBar.height : 0)
    minimumWidth: 1280
    minimumHeight: 720 + (menuBar ? menuBar.height : 0)
    title: "Kestrelvault"
    color: Theme.black

    palette.window: Theme.windowBackground
    palette.windowText: Theme.white
    palette.base: Theme.controlBackground
    palette.text: Theme.white
    palette.button: Theme.controlBackground
    palette.buttonText: Theme.white
    palette.highlight: Theme.calmBlue
    palette.highlightedText: Theme.white
    palette.placeholderText: Theme.gray
    palette.toolTipBase: Theme.controlBackground
    palette.toolTipText: Theme.white
    // Switches that are on and default buttons in the accent colour; tracks
    // of switches that are off stay dark.
    palette.dark: Theme.calmBlue
    palette.midlight: Theme.controlTrack
    palette.mid: Theme.gray
    palette.brightText: Theme.white

    function openSettings() {
        settingsWindow.show()
        settingsWindow.raise()
        settingsWindow.requestActivate()
    }

    menuBar: MenuBar {
        objectName: "menuBar"
        delegate: MenuBarItem {
            id: menuItem
            topPadding: 4
            bottomPadding: 4
            leftPadding: 10
            rightPadding: 10
            background: Rectangle {
                implicitHeight: 26
                color: menuItem.highlighted ? Theme.withAlpha(Theme.white, 0.1) : "transparent"
            }
        }
        background: Rectangle { implicitHeight: 26; color: Theme.windowBackground }
        AppMenu {
            title: "Kestrelvault"
            Action {
                objectName: "settingsMenuItem"
                text: "Settings…"
                shortcut: "Ctrl+,"
                onTriggered: window.openSettings()
            }
            AppMenuSeparator {}
            Action {
                text: "Quit Kestrelvault"
                shortcut: StandardKey.Quit
                onTriggered: Qt.quit()
            }
        }
        AppMenu {
            objectName: "helpMenu"
            title: "Help"
            Action {
                text: "Capture Current Screen"
                shortcut: "Ctrl+Shift+S"
                onTriggered: ScreenshotService.captureCurrentScreen()
            }
            AppMenuSeparator {}
            Action {
                // The scripted screenshot run is not offered from the menu.
                text: "Generate Marketing Screenshots"
                shortcut: "Ctrl+Shift+M"
                enabled: false
            }
            AppMenuSeparator {}
            Action {
                text: "Kestrelvault Help"
                onTriggered: Workspace.openUrl("https://kestrelvault.app/support")
            }
        }
    }

    ContentView {
        anchors.fill: parent
    }

    Window {
        id: settingsWindow
        objectName: "settingsWindow"
        title: "Settings"
        // Fixed size, like the settings view it holds.
        width: 1100
        height: 640
        minimumWidth: 1100
        maximumWidth: 1100
        minimumHeight: 640
        maximumHeight: 640
        color: Theme.windowBackground
        // A fresh view for every opening, so it starts on the General tab.
        Loader {
            anchors.fill: parent
            active: settingsWindow.visible
            sourceComponent: SettingsView {
                onDismissRequested: settingsWindow.close()
                // The affiliate toolkit sits above the settings in the layers.
                affiliateTab: Component {
                    AffiliateView { privacyKit: PrivacyScreenshotKit; screenshotService: ScreenshotService }
                }
                handCreator: Component { HandCreatorView {} }
            }
        }
    }

    QuickLookWindow {}

    // What the start-up recovery finished or undid after an interruption.
    AppAlert {
        objectName: "recoveryAlert"
        title: RecoveryNotice.title
        message: RecoveryNotice.message
        shown: RecoveryNotice.message !== ""
        onClosed: RecoveryNotice.dismiss()
    }

    // Come to the front on launch, and once more a moment later, when the
    // window manager has finished placing the window.
    function bringToFront() {
        if (Qt.platform.pluginName === "offscreen")
            return
        window.raise()
        window.requestActivate()
    }
    Component.onCompleted: { bringToFront(); frontAgain.start() }
    Timer {
        id: frontAgain
        interval: 500
        onTriggered: window.bringToFront()
    }
}
