import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The root view: owns the disk and cleanup services, shows the setup wizard
// until setup is complete, then the sidebar beside the screen of the tab.
Item {
    id: root
    objectName: "contentView"

    property int selectedTab: Screens.Dashboard
    property bool showSettings: false
    property bool showEmptyTrashConfirm: false

    DiskService { id: diskSvc }
    CleanupService { id: cleanupSvc; diskService: diskSvc }
    DiskUsageCompactModel { id: emptyTrashModel; diskService: diskSvc }

    onShowSettingsChanged: showSettings ? settingsSheet.open() : settingsSheet.close()
    // The screen that was left is gone once the switch settles; what it
    // held goes back to the system then, so a session of every screen
    // holds no more than the shown screen and the services need.
    onSelectedTabChanged: memoryAfterSwitch.restart()
    Timer { id: memoryAfterSwitch; interval: 1500; onTriggered: MemoryRelief.releaseUnused() }
    onShowEmptyTrashConfirmChanged: showEmptyTrashConfirm ? emptyTrashAlert.open() : emptyTrashAlert.close()

    Component.onCompleted: {
        diskSvc.fetchDiskInfo()
        PrivacyScreenshotKit.configureForApp()
        MarketingRun.attach(root)
    }

    Loader {
        id: gate
        objectName: "setupGate"
        anchors.fill: parent
        sourceComponent: Settings.hasCompletedSetup ? mainInterface : wizard
        // The screenshot editor laid over the window is modal: what lies
        // under it takes neither clicks nor Tab, and reads so.
        enabled: !(PrivacyScreenshotKit.isEditorOpen && !PrivacyScreenshotKit.isFlickdeckActive)
        // The wizard's last button leads to the first screen: it takes the
        // keyboard there.
        property bool wizardShown: false
        onLoaded: {
            if (!Settings.hasCompletedSetup)
                wizardShown = true
            else if (wizardShown)
                Qt.callLater(root.focusScreenSoon)
        }
    }

    // The screens are laid out for at least 1000 × 700 points, or for the
    // `layoutMinimumHeight` a screen gives when its own lists take up any
    // shortfall: 700 leaves a window that a window manager's title bar and
    // the menu bar have shortened on a 768-pixel screen nothing to scroll.
    // The window keeps the detail area 1030 points wide where its screen
    // has the room; a screen 1280 points wide (1920 pixels at 150 %) does
    // not, once the window's borders are taken off, and the screens fit
    // what is left without a sideways bar.
    // Where the window has less room, the shown screen scrolls inside its
    // own area (the sidebar scrolls its rows on its own), never the whole
    // window, and the bars stay on while there is more to see.
    component ScreenScroller: Flickable {
        id: scroller
        readonly property int screenMinimumHeight: 700
        property int minimumWidth: 1000
        property int minimumHeight: screenMinimumHeight
        default property alias screen: holder.data
        clip: true
        contentWidth: Math.max(width, minimumWidth)
        contentHeight: Math.max(height, minimumHeight)
        interactive: contentWidth > width || contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        // Tab never leaves the focus below the window's edge.
        readonly property FocusFollower follower: FocusFollower { flickable: scroller }
        // With nothing to scroll a bar is off, not just unseen: the style's
        // bar would lie as an invisible strip along the edge and take the
        // clicks meant for the controls under it.
        ScrollBar.vertical: ScrollBar {
            objectName: "screenScrollBar"
            policy: scroller.contentHeight > scroller.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        ScrollBar.horizontal: ScrollBar {
            policy: scroller.contentWidth > scroller.width + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        Item {
            id: holder
            width: scroller.contentWidth
            height: scroller.contentHeight
        }
    }

    Component {
        id: wizard
        ScreenScroller {
            objectName: "wizardScroller"
            // The wizard's panel is the whole of what must show: it gives up
            // its extra height first, so only a window shorter than the
            // panel itself has anything to scroll.
            minimumHeight: wizardView.minimumPanelHeight
            SetupWizardView { id: wizardView; anchors.fill: parent; diskService: diskSvc }
        }
    }

    Component {
        id: mainInterface
        RowLayout {
            spacing: 0
            SidebarView {
                Layout.preferredWidth: 250
                Layout.minimumWidth: 250
                Layout.maximumWidth: 250
                Layout.fillHeight: true
                navigator: root
                diskService: diskSvc
                trashModel: emptyTrashModel
                onEmptyTrashRequested: root.showEmptyTrashConfirm = true
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Rectangle { anchors.fill: parent; color: Theme.black }
                ScreenScroller {
                    id: screenScroller
                    objectName: "screenScroller"
                    anchors.fill: parent
                    anchors.bottomMargin: root.captureStrip
                    // The camera button's strip comes out of the screens'
                    // own lists, not out of what a short window shows
                    // without scrolling (System Junk's bar with Clean).
                    minimumHeight: screenLoader.item && screenLoader.item.layoutMinimumHeight !== undefined
                                   ? screenLoader.item.layoutMinimumHeight : screenMinimumHeight - root.captureStrip
                    Loader {
                        id: screenLoader
                        objectName: "screenLoader"
                        anchors.fill: parent
                        sourceComponent: root.screenFor(root.selectedTab)
                    }
                    Binding { target: root; property: "shownScreen"; value: screenLoader.item }

                    // Each screen opens where it was left (at its top the
                    // first time), never where the screen before it was.
                    property var positions: ({})
                    property int shownTab: root.selectedTab
                    Connections {
                        target: root
                        function onSelectedTabChanged() {
                            const scroller = screenScroller
                            scroller.positions[scroller.shownTab] = Qt.point(scroller.contentX, scroller.contentY)
                            scroller.shownTab = root.selectedTab
                            const at = scroller.positions[root.selectedTab] || Qt.point(0, 0)
                            scroller.contentX = 0
                            scroller.contentY = 0
                            Qt.callLater(() => {
                                scroller.contentX = Math.max(0, Math.min(at.x, scroller.contentWidth - scroller.width))
                                scroller.contentY = Math.max(0, Math.min(at.y, scroller.contentHeight - scroller.height))
                            })
                        }
                    }
                }
                // When an action takes away the control that holds the
                // focus, the focus stays in the screen.
                readonly property FocusRescue focusRescue: FocusRescue {
                    area: screenLoader
                    screen: screenLoader.item as Item
                    fallback: () => root.focusScreen()
                }
                Shortcut {
                    sequences: [StandardKey.Find]
                    onActivated: root.focusSearchField(screenLoader.item)
                }
            }
        }
    }

    // The shown screen's first control takes the focus, as Tab would give it.
    property Item shownScreen: null
    function focusScreen() {
        const screen = root.shownScreen
        const next = screen ? screen.nextItemInFocusChain(true) : null
        for (let p = next; p; p = p.parent) {
            if (p === screen) {
                next.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
        }
        return false
    }
    // The same for a screen that may have no control yet (its analysis
    // still runs): its first control takes the focus once there is one,
    // unless the focus has moved on or another screen is shown by then.
    function focusScreenSoon() {
        screenFocus.stop()
        if (focusScreen())
            return
        screenFocus.screen = root.shownScreen
        screenFocus.from = root.Window.activeFocusItem
        screenFocus.interval = 100
        screenFocus.start()
    }
    Timer {
        id: screenFocus
        property Item screen: null
        property Item from: null
        repeat: true
        onTriggered: {
            if (root.shownScreen !== screen || root.Window.activeFocusItem !== from || root.focusScreen())
                stop()
            else
                interval = Math.min(2000, interval * 2)
        }
    }

    // Ctrl+F: the shown screen's search or filter field, where it has one.
    readonly property var searchFieldNames: ["searchField", "filterField", "finderSearchField"]
    function focusSearchField(item) {
        if (!item || !item.visible)
            return false
        if (searchFieldNames.indexOf(item.objectName) >= 0 && item.enabled) {
            item.forceActiveFocus(Qt.ShortcutFocusReason)
            if (item.selectAll)
                item.selectAll()
            return true
        }
        for (let i = 0; i < item.children.length; ++i)
            if (focusSearchField(item.children[i]))
                return true
        return false
    }

    // The screen of each name in the screen table; the table says which
    // name a tab number shows.
    readonly property var screenOfName: ({
        dashboard: dashboardScreen,
        systemJunk: cleanupScreen,
        bigFiles: bigFilesScreen,
        duplicates: duplicatesScreen,
        linkRegistry: linkRegistryScreen,
        performance: performanceScreen,
        appManager: appManagerScreen,
        diskExplorer: diskExplorerScreen,
        externalDrives: externalDrivesScreen,
        diskBreakdown: diskBreakdownScreen,
        flickdeck: flickdeckScreen,
        systemHygiene: hygieneScreen,
        importantItems: importantItemsScreen,
        joystick: joystickScreen,
        importantItemsCrypto: importantItemsCryptoScreen
    })
    function screenFor(tab) { return screenOfName[Screens.nameFor(tab)] }

    Component { id: dashboardScreen; DashboardView { navigator: root; diskService: diskSvc } }
    Component { id: cleanupScreen; CleanupView { navigator: root; cleanupService: cleanupSvc; linkSheet: moveAndLinkSheet } }
    Component { id: bigFilesScreen; BigFileScannerView { navigator: root } }
    Component { id: duplicatesScreen; DuplicateScannerView { navigator: root } }
    Component { id: linkRegistryScreen; LinkRegistryView {} }
    Component { id: performanceScreen; PerformanceView {} }
    Component { id: appManagerScreen; AppManagerView {} }
    Component { id: diskExplorerScreen; DiskExplorerView {} }
    Component { id: externalDrivesScreen; ExternalDrivesView {} }
    Component { id: diskBreakdownScreen; DiskBreakdownView { diskService: diskSvc } }
    // The swipe review, as a tab and in System Hygiene's sheet, with the
    // screenshot kit it offers in its capture menu.
    Component {
        id: flickdeckScreen
        FlickdeckView { screenshotKit: PrivacyScreenshotKit; screenshotService: ScreenshotService; screenshotEditor: editorForSwipeReview }
    }
    Component { id: editorForSwipeReview; ScreenshotEditorView {} }
    Component { id: hygieneScreen; SystemHygieneView { flickdeckService: FlickdeckService; swipeReview: flickdeckReview } }
    // Sheets of higher subsystems that lower screens present.
    Component { id: moveAndLinkSheet; MoveAndLinkSheet {} }
    Component {
        id: flickdeckReview
        FlickdeckView { screenshotKit: PrivacyScreenshotKit; screenshotService: ScreenshotService; screenshotEditor: editorForSwipeReview }
    }
    Component { id: importantItemsScreen; ImportantItemsView { onDismissRequested: root.selectedTab = Screens.Dashboard } }
    Component { id: joystickScreen; DebugJoystickView {} }
    Component { id: importantItemsCryptoScreen; ImportantItemsView { cryptoModeEnabled: true; onDismissRequested: root.selectedTab = Screens.Dashboard } }

    // The privacy screenshot kit's capture button, while the kit is on and
    // neither captures, edits nor gives way to the swipe review. The screens
    // end above a strip of its own along the window's foot, so that it lies
    // over nothing of theirs, whatever they show and however far they are
    // scrolled; no picture of the window shows the strip. Under a sheet or
    // an alert of this window it steps out of sight: it could not be used
    // there, and it would lie over the sheet's edge.
    readonly property bool captureButtonShown: PrivacyScreenshotKit.isEnabled && !PrivacyScreenshotKit.capture.isCapturing
                                               && !PrivacyScreenshotKit.isEditorOpen && !PrivacyScreenshotKit.isFlickdeckActive
    readonly property real captureStrip: captureButtonShown && !captureButton.outOfPicture ? captureButton.height + 2 * 12 : 0
    InAppCaptureButton {
        id: captureButton
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: 12
        visible: root.captureButtonShown && !PopupFocusChain.anyModalOpenIn(root.Window.window)
    }

    // Screenshot editor over every screen; the swipe review shows it in a
    // sheet of its own.
    Rectangle {
        objectName: "screenshotEditorOverlay"
        anchors.fill: parent
        visible: opacity > 0
        opacity: PrivacyScreenshotKit.isEditorOpen && !PrivacyScreenshotKit.isFlickdeckActive ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        color: Theme.withAlpha(Theme.black, 0.8)
        MouseArea { anchors.fill: parent; enabled: parent.visible }
        SoftShadow {
            objectName: "screenshotEditorShadow"
            anchors.fill: editorFrame
            radius: 20
            cornerRadius: 12
        }
        Rectangle {
            id: editorFrame
            anchors.fill: parent
            anchors.margins: 10
            radius: 12
            color: Theme.windowBackground
            RoundedClip {
                objectName: "screenshotEditorClip"
                anchors.fill: parent
                radius: 12
                Loader {
                    anchors.fill: parent
                    active: PrivacyScreenshotKit.isEditorOpen && !PrivacyScreenshotKit.isFlickdeckActive
                    sourceComponent: ScreenshotEditorView {}
                }
            }
        }
    }

    ViewSheet {
        id: privacyNoticeSheet
        objectName: "privacyNoticeSheet"
        title: PrivacyScreenshotKit.privacyTitle
        closePolicy: Popup.NoAutoClose
        background: Rectangle { color: Theme.sheetBackground; radius: 12; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }
        sourceComponent: PrivacyNoticeView {}
        // It goes when the kit says the notice was answered.
        closesOnDismiss: false
    }
    Connections {
        target: PrivacyScreenshotKit.capture
        function onShowPrivacyNoticeChanged() {
            if (PrivacyScreenshotKit.capture.showPrivacyNotice)
                root.showSettings = false
            PrivacyScreenshotKit.capture.showPrivacyNotice ? privacyNoticeSheet.open() : privacyNoticeSheet.close()
        }
        // The settings sheet would cover the editor.
        function onIsCapturingChanged() { if (PrivacyScreenshotKit.capture.isCapturing) root.showSettings = false }
    }
    Connections {
        target: PrivacyScreenshotKit
        // The editor's legends describe the screen of the tab that was captured.
        function onIsEditorOpenChanged() {
            if (!PrivacyScreenshotKit.isEditorOpen)
                return
            root.showSettings = false
            PrivacyScreenshotKit.selectedScreenType = PrivacyScreenshotKit.screenTypeForTab(root.selectedTab)
        }
    }

    // The screen shown when a scripted run starts comes back as it was:
    // the run goes through every tab, and a screen left is made anew.
    property var heldScreenState: undefined
    property int heldScreenTab: -1
    Connections {
        target: MarketingRun
        function onIsRunningChanged() {
            const screen = root.shownScreen
            if (MarketingRun.isRunning) {
                root.heldScreenTab = root.selectedTab
                root.heldScreenState = screen && screen.keepState ? screen.keepState() : undefined
                return
            }
            if (root.heldScreenState !== undefined && root.selectedTab === root.heldScreenTab && screen && screen.restoreState)
                screen.restoreState(root.heldScreenState)
            root.heldScreenState = undefined
        }
    }

    // The scripted marketing run drives this view's tab and settings sheet;
    // Escape stops it and puts everything back.
    Shortcut {
        sequence: "Escape"
        enabled: MarketingRun.isRunning
        onActivated: MarketingRun.cancel()
    }

    // Settings sheet, built anew for each showing.
    ViewSheet {
        id: settingsSheet
        objectName: "settingsSheet"
        title: "Settings"
        // Its own size where the window has room for it, never more than the
        // window: a part beyond the window's edge could neither be seen nor
        // clicked. The tabs scroll what no longer fits.
        property size naturalSize: Qt.size(1100, 640)
        readonly property int sheetMargin: 12
        width: Math.min(naturalSize.width, parent ? parent.width - 2 * sheetMargin : naturalSize.width)
        height: Math.min(naturalSize.height, parent ? parent.height - 2 * sheetMargin : naturalSize.height)
        onClosed: root.showSettings = false
        background: Rectangle { color: Theme.windowBackground; radius: 12; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }
        sourceComponent: SettingsView {
            // The affiliate toolkit sits above the settings in the layers.
            affiliateTab: Component {
                AffiliateView { privacyKit: PrivacyScreenshotKit; screenshotService: ScreenshotService }
            }
            handCreator: Component { HandCreatorView {} }
        }
    }

    AppAlert {
        id: emptyTrashAlert
        objectName: "emptyTrashAlert"
        title: "⚠️ Permanently Delete All Trash?"
        message: emptyTrashModel.confirmMessage
        cancelText: "Cancel"
        acceptText: "Empty Trash Forever"
        destructive: true
        onClosed: root.showEmptyTrashConfirm = false
        onAccepted: emptyTrashModel.emptyTrash()
    }

    AppAlert {
        id: emptyTrashFailedAlert
        objectName: "emptyTrashFailedAlert"
        title: "The Trash could not be emptied"
        acceptText: "OK"
    }

    Connections {
        target: emptyTrashModel
        function onEmptyTrashFailed(message) {
            emptyTrashFailedAlert.message = message
            emptyTrashFailedAlert.open()
        }
    }
}
