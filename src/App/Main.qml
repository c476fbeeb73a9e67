import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Kestrelvault
import Kestrelvault.Core

// The main window with its menus, and the separate Settings window.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    visible: true
    // The content's own minimum, and the room the window's screen has for it
    // (its available area less the window's frame). Where the screen is
    // smaller, the window takes what there is: the sidebar and the shown
    // screen each scroll on their own (ContentView). An offscreen window has
    // no screen to fit.
    readonly property int contentMinimumWidth: 1280
    readonly property int contentMinimumHeight: 720
    readonly property bool hasScreen: Qt.platform.pluginName !== "offscreen" && room.width > 0
    WindowRoom {
        id: room
        objectName: "windowRoom"
        target: window
        // Once fitted to its screen, the window's size is the user's and
        // the captures': the size bindings below give way, or a change of the
        // menu bar would put the first size back.
        onPlacedChanged: {
            window.width = window.width
            window.height = window.height
        }
    }
    property int roomWidth: hasScreen ? room.width : contentMinimumWidth
    property int roomHeight: hasScreen ? room.height : contentMinimumHeight + menuBarHeight
    readonly property int menuBarHeight: menuBar ? menuBar.height : 0
    width: Math.min(contentMinimumWidth, roomWidth)
    height: Math.min(contentMinimumHeight + menuBarHeight, roomHeight)
    minimumWidth: Math.min(contentMinimumWidth, roomWidth)
    minimumHeight: Math.min(contentMinimumHeight + menuBarHeight, roomHeight)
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
                objectName: "menuTitleBackground"
                // Lit while its menu is open or under the pointer: the bar's
                // own highlight outlives a menu closed by Escape.
                color: (menuItem.menu && menuItem.menu.visible) || menuItem.hovered ? Theme.withAlpha(Theme.white, 0.1) : "transparent"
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
            id: helpMenu
            objectName: "helpMenu"
            title: "Help"
            // Chosen from the open menu, the screen is taken once the menu
            // has gone, so that it is not in the picture.
            property bool captureOnClose: false
            onClosed: {
                if (captureOnClose) {
                    captureOnClose = false
                    Qt.callLater(ScreenshotService.captureCurrentScreen)
                }
            }
            Action {
                objectName: "captureCurrentScreenMenuItem"
                text: "Capture Current Screen"
                shortcut: "Ctrl+Shift+S"
                onTriggered: {
                    if (helpMenu.visible)
                        helpMenu.captureOnClose = true
                    else
                        Qt.callLater(ScreenshotService.captureCurrentScreen)
                }
            }
            AppMenuSeparator {}
            Action {
                // Shows its shortcut but is never enabled: the scripted run
                // starts from the affiliate portal's screen selector.
                objectName: "generateMarketingMenuItem"
                text: "Generate Marketing Screenshots"
                shortcut: "Ctrl+Shift+M"
                enabled: false
                onTriggered: MarketingTools.postTrigger()
            }
            AppMenuSeparator {}
            Action {
                text: "Kestrelvault Help"
                shortcut: StandardKey.HelpContents
                onTriggered: Workspace.openUrl("https://kestrelvault.app/support")
            }
        }
    }

    ContentView {
        id: contentView
        anchors.fill: parent
    }

    // Tooltips wrap rather than reach past the window's edges.
    readonly property var sharedToolTip: contentView.ToolTip.toolTip
    Binding {
        target: window.sharedToolTip
        property: "width"
        value: Math.min(window.sharedToolTip ? window.sharedToolTip.implicitWidth : 0, window.width - 12)
        when: window.sharedToolTip !== null
    }

    Window {
        id: settingsWindow
        objectName: "settingsWindow"
        title: "Settings"
        // Fixed size, like the settings view it holds, where its screen has
        // the room; on a smaller screen (640 points are 960 pixels at 150 %)
        // it takes what there is and its tabs scroll the rest, so that what
        // the page brings into sight is on the screen.
        WindowRoom {
            id: settingsRoom
            objectName: "settingsWindowRoom"
            target: settingsWindow
        }
        readonly property bool fitsScreen: Qt.platform.pluginName !== "offscreen" && settingsRoom.width > 0
        readonly property int fittedWidth: fitsScreen ? Math.min(1100, settingsRoom.width) : 1100
        readonly property int fittedHeight: fitsScreen ? Math.min(640, settingsRoom.height) : 640
        width: fittedWidth
        height: fittedHeight
        minimumWidth: fittedWidth
        maximumWidth: fittedWidth
        minimumHeight: fittedHeight
        maximumHeight: fittedHeight
        color: Theme.windowBackground
        // Closed with its notice still up: the user has seen it there.
        onVisibleChanged: if (!visible && ScreenshotService.noticeWindow === settingsWindow) ScreenshotService.clearNotice()
        // A fresh view for every opening, so it starts on the General tab.
        // Escape reaches the window only when no sheet inside took it.
        FocusScope {
            id: settingsScope
            anchors.fill: parent
            focus: true
            Keys.onEscapePressed: settingsWindow.close()
            Loader {
                id: settingsLoader
                anchors.fill: parent
                focus: true
                active: settingsWindow.visible
                sourceComponent: SettingsView {
                    // The affiliate toolkit sits above the settings in the layers.
                    affiliateTab: Component {
                        AffiliateView { privacyKit: PrivacyScreenshotKit; screenshotService: ScreenshotService }
                    }
                    handCreator: Component { HandCreatorView {} }
                }
            }
            Connections {
                target: settingsLoader.item
                function onDismissRequested() { settingsWindow.close() }
            }
            CaptureNoticeAlert {
                objectName: "settingsCaptureNoticeAlert"
                shown: ScreenshotService.notice !== "" && ScreenshotService.noticeWindow === settingsWindow
            }
        }
        Shortcut {
            sequences: [StandardKey.Close]
            // A sheet that holds the focus closes itself first.
            enabled: settingsScope.activeFocus || settingsWindow.activeFocusItem === null
            onActivated: settingsWindow.close()
        }
    }

    // The scripted run captures the main window and puts its own settings
    // sheet back at the end; the settings window it may start from closes.
    Connections {
        target: MarketingRun
        function onIsRunningChanged() {
            if (MarketingRun.isRunning)
                settingsWindow.close()
        }
    }

    // The privacy kit's notice and editor show in this window: when a
    // capture starts (the affiliate portal's "Capture" among others), the
    // settings window gives way and this window comes to the front.
    Connections {
        target: PrivacyScreenshotKit.capture
        function onShowPrivacyNoticeChanged() { if (PrivacyScreenshotKit.capture.showPrivacyNotice) window.giveWayToCapture() }
        function onIsCapturingChanged() { if (PrivacyScreenshotKit.capture.isCapturing) window.giveWayToCapture() }
    }
    Connections {
        target: PrivacyScreenshotKit
        function onIsEditorOpenChanged() { if (PrivacyScreenshotKit.isEditorOpen) window.giveWayToCapture() }
    }
    function giveWayToCapture() {
        settingsWindow.close()
        window.bringToFront()
    }

    QuickLookWindow {}

    // A one-off capture that was saved but could not be shown in the file
    // manager, or a folder of saved files that could not be opened: over
    // the window the user asked in (this one, or the settings window).
    component CaptureNoticeAlert: AppAlert {
        title: ScreenshotService.noticeTitle
        message: ScreenshotService.notice
        onClosed: ScreenshotService.clearNotice()
    }
    CaptureNoticeAlert {
        objectName: "captureNoticeAlert"
        shown: ScreenshotService.notice !== "" && ScreenshotService.noticeWindow !== settingsWindow
    }

    // What the start-up recovery finished or undid after an interruption.
    AppAlert {
        objectName: "recoveryAlert"
        title: RecoveryNotice.title
        message: RecoveryNotice.message
        shown: RecoveryNotice.message !== ""
        onClosed: RecoveryNotice.dismiss()
    }

    // A folder of ours that was refused (a link, another user's): nothing is
    // written there, settings live in memory.
    AppAlert {
        objectName: "privateFolderAlert"
        title: PrivateFolderNotice.title
        message: PrivateFolderNotice.message
        shown: PrivateFolderNotice.message !== ""
        onClosed: PrivateFolderNotice.dismiss()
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
