import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The swipe review game: the queued files as a stack of cards, decided by
// drag, arrow keys, the on-screen keys or the joystick, with undo, progress
// and a celebration at the end of a batch. Tab 11, and the sheet that System
// Hygiene opens after loading a queue.
Rectangle {
    id: view
    objectName: "flickdeckView"
    // Set where the game can be closed from outside (System Hygiene's
    // sheet): the header offers "Done", and a finished batch asks to close.
    property bool dismissable: false
    signal dismissRequested()
    property bool isContextSpecific: false
    // The screenshot kit, the screenshot service and the kit's editor belong
    // to a higher layer: the shell hands them in.
    property var screenshotKit: null
    property var screenshotService: null
    property Component screenshotEditor: null

    readonly property var service: FlickdeckService
    property string scanPath: vm.downloadsFolder()
    property real dragX: 0
    property real dragY: 0
    property bool viewableOnly: true
    property bool showDestinations: false
    property bool showingLevelComplete: false
    color: Theme.windowBackground
    // The least height the screen fits itself to (the window's screen
    // scroller reads it): the header, the progress line and a card of its
    // least height with a little room.
    readonly property int layoutMinimumHeight: Math.ceil(header.implicitHeight + (progressBlock.visible ? progressBlock.implicitHeight + 8 : 0) + 520)


    FlickdeckViewModel {
        id: vm
        onFlyOut: (x, y) => { springAnim.stop(); flyX.to = x; flyY.to = y; flyAnim.restart() }
        onSpringBack: { flyAnim.stop(); springAnim.restart() }
        onHandedOver: { flyAnim.stop(); view.dragX = 0; view.dragY = 0 }
    }
    readonly property alias viewModel: vm

    // Card motion runs in the render loop, so a scan or a preview load on
    // the main thread cannot make it stutter past a frame.
    ParallelAnimation {
        id: flyAnim
        NumberAnimation { id: flyX; target: view; property: "dragX"; duration: vm.flyOutMs; easing.type: Easing.OutQuad }
        NumberAnimation { id: flyY; target: view; property: "dragY"; duration: vm.flyOutMs; easing.type: Easing.OutQuad }
    }
    ParallelAnimation {
        id: springAnim
        NumberAnimation { target: view; property: "dragX"; to: 0; duration: 450; easing.type: Easing.OutCubic }
        NumberAnimation { target: view; property: "dragY"; to: 0; duration: 450; easing.type: Easing.OutCubic }
    }

    function selectFolder() { folderDialog.startFolder = view.scanPath; folderDialog.open() }
    // A preview on screen is closed, whatever it shows; otherwise the top
    // card's file is shown.
    function togglePreview() {
        if (view.service.queueCount === 0)
            return
        if (QuickLookPreview.panelVisible)
            QuickLookPreview.closePreview()
        else
            QuickLookPreview.showFile(view.service.topCard.path)
    }
    function closeLevelComplete() {
        const keysOnCard = victoryLoader.activeFocus
        view.showingLevelComplete = false
        if (view.dismissable)
            view.dismissRequested()
        view.service.reset()
        // The card's buttons go with it: the keyboard goes on in what the
        // screen shows now, not after the last control of the screen.
        if (keysOnCard && !view.dismissable)
            mainContent.focusFirst()
    }
    function demoScan() { view.service.scanFolder("/Users/demo", true, false) }
    // The kit hides the window's own capture button while the game is shown.
    // Only a view that was shown clears the flag: a hidden one going away
    // late must not clear it under a game that is shown.
    property bool markedShown: false
    function markShown(shown) {
        if (!view.screenshotKit || shown === view.markedShown)
            return
        view.markedShown = shown
        view.screenshotKit.isFlickdeckActive = shown
    }
    onVisibleChanged: markShown(visible)
    onScreenshotKitChanged: markShown(visible)

    Component.onCompleted: {
        markShown(visible)
        if (DemoDataService.isDemoMode && view.service.queueCount === 0 && !view.service.isScanning)
            demoScan()
    }
    // The last decision's toast leaves with the screen: a later visit starts
    // without an old result, a failure included.
    Component.onDestruction: { vm.finishFlyOut(); markShown(false); view.service.lastActionFeedback = "" }

    // 0 while the game is played, 1 while the level-complete overlay shows;
    // the overlay's fade and scale and the blur behind it follow it.
    property real celebration: showingLevelComplete ? 1 : 0
    Behavior on celebration { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
    readonly property bool softwareRenderer: GraphicsInfo.api === GraphicsInfo.Software

    ColumnLayout {
        id: mainStack
        objectName: "flickdeckMainStack"
        anchors.fill: parent
        spacing: 0
        enabled: !view.showingLevelComplete
        // Blurred behind the celebration (radius 8, twice over), from a copy
        // at half size. The software renderer has no shaders: there a still
        // picture of the game at an eighth of its size stands in for it
        // (stillGame), and the game itself is not drawn.
        readonly property real blurSigma: 8 * Math.SQRT2 * view.celebration
        opacity: stillGame.visible ? 0 : 1
        layer.enabled: view.celebration > 0 && !view.softwareRenderer
        layer.smooth: true
        layer.textureSize.width: Math.round(Math.max(1, width / 2))
        layer.textureSize.height: Math.round(Math.max(1, height / 2))
        layer.effect: mainBlur

        FlickdeckHeader {
            id: header
            Layout.fillWidth: true
            service: view.service
            showDestinations: view.showDestinations
            viewableOnly: view.viewableOnly
            dismissable: view.dismissable
            onDismissRequested: view.dismissRequested()
            onViewableOnlyToggled: (on) => view.viewableOnly = on
            onDestinationsShown: (on) => view.showDestinations = on
        }
        // Peek, drawn at the top centre over the header: held here so that
        // Tab reaches it after the header's controls and before the card.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 0
            z: 90
            AbstractButton {
                id: peekButton
                objectName: "peekButton"
                visible: view.service.queueCount > 0 && !view.showingLevelComplete
                anchors.horizontalCenter: parent.horizontalCenter
                // 16 below the screen's top edge, as it is drawn.
                y: 16 - parent.y
                implicitWidth: peekRow.implicitWidth + 24
                implicitHeight: peekRow.implicitHeight + 12
                focusPolicy: Qt.TabFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.name: "Peek"
                background: VisualEffectView { radius: 16; material: "ultraThin"; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }
                contentItem: Item {}
                FocusRing { radius: 16 }
                RowLayout {
                    id: peekRow
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon { name: "eye.fill"; size: 13; color: Theme.withAlpha(Theme.white, 0.8) }
                    Text { textFormat: Text.PlainText; text: "Peek"; color: Theme.withAlpha(Theme.white, 0.8); font: Theme.font(13, Font.DemiBold) }
                }
                onClicked: view.togglePreview()
            }
        }
        ColumnLayout {
            id: progressBlock
            objectName: "progressBlock"
            visible: view.service.totalCount > 0 && view.service.queueCount > 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            spacing: 6
            readonly property int done: view.service.totalCount - view.service.queueCount
            Rectangle {
                objectName: "progressBar"
                Layout.fillWidth: true
                implicitHeight: 4
                radius: 2
                color: Theme.withAlpha(Theme.white, 0.12)
                Rectangle {
                    width: parent.width * Math.min(1, progressBlock.done / Math.max(1, view.service.totalCount))
                    height: parent.height
                    radius: 2
                    color: Theme.blue
                    Behavior on width { NumberAnimation { duration: 200 } }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                MonoDigitsText { objectName: "remainingSize"; text: view.service.remainingSizeText; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Medium) }
                Item { Layout.fillWidth: true }
                Text { objectName: "encouragement"; textFormat: Text.PlainText; text: FlickdeckRules.encouragement(progressBlock.done, view.service.totalCount); color: Theme.blue; font.italic: true; font.pixelSize: Theme.captionSize; font.family: Theme.fontFamily }
                Item { Layout.fillWidth: true }
                Text { objectName: "remainingCount"; textFormat: Text.PlainText; text: view.service.queueCount + " items"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
            }
        }
        FlickdeckMainContent {
            id: mainContent
            Layout.fillWidth: true
            Layout.fillHeight: true
            service: view.service
            translationX: view.dragX
            translationY: view.dragY
            isGameFocused: vm.isGameFocused
            viewableOnly: view.viewableOnly
            scanPath: view.scanPath
            onSelectFolderRequested: view.selectFolder()
            onScanRequested: (includeReviewed) => view.service.scanFolder(view.scanPath, view.viewableOnly, includeReviewed)
            onDragMoved: (x, y) => {
                if (vm.isFlyingOut)
                    return
                flyAnim.stop(); springAnim.stop()
                view.dragX = x; view.dragY = y
            }
            onDragEnded: (x, y) => vm.handleSwipe(x, y)
            onPreviewToggled: view.togglePreview()
            onActionTriggered: (name) => { view.takeKeyboard(); vm.triggerAction(name) }
            // The prompt goes as the game arms: the keyboard moves on to the
            // top card, so the arrows act at once and a screen reader hears
            // the file.
            onFocusRequested: { vm.isGameFocused = true; mainContent.focusCard() }
        }
    }
    // The software renderer redraws a layer drawn at a reduced size whole at
    // every frame of anything in front of it (the fireworks): the game under
    // the celebration is a picture taken once as the celebration comes in,
    // at an eighth of its size, drawn scaled up.
    Image {
        id: stillGame
        objectName: "flickdeckStillGame"
        anchors.fill: mainStack
        visible: view.softwareRenderer && view.celebration > 0 && status === Image.Ready
        smooth: true
        cache: false
    }
    readonly property bool gameStill: softwareRenderer && celebration > 0
    onGameStillChanged: gameStill ? takeStillGame() : stillGame.source = ""
    // A hidden window has nothing to take: the picture is taken once it shows.
    function takeStillGame() {
        if (!gameStill || stillGame.status === Image.Ready || !view.Window.window || !view.Window.window.visible)
            return
        mainStack.grabToImage(result => { if (view.gameStill) stillGame.source = result.url },
                              Qt.size(Math.max(1, Math.round(mainStack.width / 8)), Math.max(1, Math.round(mainStack.height / 8))))
    }
    Connections {
        target: view.Window.window
        function onVisibleChanged() { view.takeStillGame() }
    }

    // The last decision's result, under the header: each new text comes in
    // from the top as the old one leaves. It hangs below Peek (drawn 16
    // below the screen's top edge), so it covers no control.
    Item {
        id: toastLayer
        objectName: "feedbackToastLayer"
        anchors.left: parent.left
        anchors.right: parent.right
        y: Math.max(header.height - 10, 16 + peekButton.height + 6)
        height: 40
        z: 100
        // The toast below, made from its component: known by no type of its own.
        property var current: null
        function show(text) {
            if (current)
                current.leave()
            // On the material, what the screen shows behind it blurred.
            current = text !== "" ? toastComponent.createObject(toastLayer, { text: text, backdrop: mainStack }) : null
        }
        Component.onCompleted: show(view.service.lastActionFeedback)
        Connections {
            target: view.service
            function onFeedbackChanged() { toastLayer.show(view.service.lastActionFeedback) }
        }
    }
    Component {
        id: toastComponent
        VisualEffectView {
            id: toast
            objectName: leaving ? "" : "feedbackToast"
            property alias text: toastText.text
            property bool leaving: false
            property bool shown: false
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            y: shown ? 0 : -height
            opacity: shown ? 1 : 0
            Behavior on y { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
            Behavior on opacity { NumberAnimation { duration: 250 } }
            width: toastText.implicitWidth + 16
            height: toastText.implicitHeight + 16
            radius: 8
            material: "ultraThin"
            AnnouncedText { id: toastText; objectName: "feedbackText"; anchors.centerIn: parent; color: Theme.white; font: Theme.font(Theme.captionSize) }
            Component.onCompleted: shown = true
            function leave() { leaving = true; shown = false; gone.start() }
            Timer { id: gone; interval: 300; onTriggered: toast.destroy() }
        }
    }

    // Floating capture menu, over everything, the celebration included.
    SymbolButton {
        id: captureButton
        objectName: "flickdeckCaptureButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        z: 300
        visible: view.screenshotKit !== null && view.screenshotService !== null
        // Never in a picture taken of the window: it steps aside while one is taken.
        opacity: view.screenshotService !== null && view.screenshotService.isGrabbing ? 0 : 1
        symbol: "camera.viewfinder"
        size: 16
        // The symbol with 8 points around it, on a dark disc.
        implicitWidth: size + 16
        implicitHeight: size + 16
        background: Rectangle { radius: width / 2; color: Theme.withAlpha(Theme.black, 0.4) }
        tint: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.black, 0.4), Theme.windowBackground))
        tip: "Capture"
        onClicked: captureMenu.open()
    }
    AppMenu {
        id: captureMenu
        objectName: "flickdeckCaptureMenu"
        title: "Capture"
        // Opened by a press of any kind, on its first entry.
        lightsFirstEntry: true
        // Above the button and ending at its right edge, once its size is known.
        parent: captureButton
        x: captureButton.width - width
        y: -height - 4
        // The screen is taken once the menu has gone, so that it is not in
        // the picture.
        property bool captureOnClose: false
        onClosed: {
            if (captureOnClose) {
                captureOnClose = false
                view.screenshotService.captureCurrentScreen()
            }
        }
        AppMenuItem {
            objectName: "captureScreenItem"
            text: "Capture Screen"
            symbol: "camera.fill"
            onTriggered: {
                if (captureMenu.visible)
                    captureMenu.captureOnClose = true
                else
                    Qt.callLater(view.screenshotService.captureCurrentScreen)
            }
        }
        AppMenuSeparator {}
        AppMenuItem {
            objectName: "captureAndEditItem"
            text: "Capture & Edit"
            symbol: "pencil.and.outline"
            // The kit asks for the privacy notice first, then takes the window
            // once this menu has gone, and opens its editor.
            onTriggered: view.screenshotKit.capture.captureCurrentWindow()
        }
    }
    // The kit's editor, in a sheet of this screen (the game may itself be a
    // sheet, which the window's own editor would lie under).
    ViewSheet {
        id: editorSheet
        objectName: "flickdeckEditorSheet"
        title: "Screenshot Editor"
        width: parent ? parent.width - 20 : 1200
        height: parent ? parent.height - 20 : 800
        onClosed: if (view.screenshotKit && view.screenshotKit.isEditorOpen) view.screenshotKit.isEditorOpen = false
        background: Rectangle { color: Theme.windowBackground; radius: 12; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }
        sourceComponent: view.screenshotEditor
        function follow() {
            const open = view.visible && view.screenshotKit !== null && view.screenshotKit.isEditorOpen
            if (open && !visible)
                editorSheet.open()
            else if (!open && visible)
                editorSheet.close()
        }
    }
    Connections {
        target: view.screenshotKit
        ignoreUnknownSignals: true
        function onIsEditorOpenChanged() { editorSheet.follow() }
    }

    // Keys exist only while this screen is shown and neither the celebration
    // nor the screenshot editor is over it; the arrows only once armed, and
    // not while a control elsewhere in the window (the sidebar's list) has
    // the keyboard: it keeps its own arrows. Arming brings the keyboard here.
    readonly property bool keysFree: visible && !showingLevelComplete && !(screenshotKit && screenshotKit.isEditorOpen)
    readonly property bool keyboardElsewhere: {
        const focused = view.Window.activeFocusItem
        if (!focused || focused === view.Window.contentItem)
            return false
        for (let item = focused; item; item = item.parent) {
            if (item === view)
                return false
        }
        return true
    }
    readonly property bool arrowsFree: keysFree && vm.isGameFocused && !keyboardElsewhere
    function takeKeyboard() {
        if (view.keyboardElsewhere)
            view.forceActiveFocus(Qt.OtherFocusReason)
    }
    Shortcut { sequence: "Up"; enabled: view.arrowsFree; onActivated: vm.triggerAction("tetherfold") }
    Shortcut { sequence: "Left"; enabled: view.arrowsFree; onActivated: vm.triggerAction("trash") }
    Shortcut { sequence: "Down"; enabled: view.arrowsFree; onActivated: vm.triggerAction("tidyloom") }
    Shortcut { sequence: "Right"; enabled: view.arrowsFree; onActivated: vm.triggerAction("keep") }
    // A menu or the legend open takes Escape for itself.
    Shortcut { sequence: "Escape"; enabled: view.keysFree && vm.isGameFocused && !header.popupOpen && !captureMenu.visible; onActivated: vm.isGameFocused = false }
    Shortcut { sequence: "Space"; enabled: view.keysFree && view.service.queueCount > 0; onActivated: view.togglePreview() }
    // Undo has no key: it is the header's button alone.

    // Level complete: the dimming and the card fade in, the card grows from
    // 90 % with a soft shadow under it.
    Item {
        id: overlay
        objectName: "levelCompleteOverlay"
        anchors.fill: parent
        z: 200
        visible: view.celebration > 0
        Rectangle {
            objectName: "levelCompleteDimming"
            anchors.fill: parent
            color: Theme.black
            opacity: 0.6 * view.celebration
        }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
        // The card is at least 1100 × 650 where the screen has room, and
        // grows with it 20 points in from its edges; a smaller screen gives
        // up the margins first, and the card never leaves the screen.
        Item {
            id: victoryFrame
            objectName: "levelCompleteFrame"
            anchors.centerIn: parent
            width: Math.min(parent.width, Math.max(1100, parent.width - 40))
            height: Math.min(parent.height, Math.max(650, parent.height - 40))
            opacity: view.celebration
            scale: 0.9 + 0.1 * view.celebration
            // Black at half opacity, 24 points soft, 12 points down.
            Item {
                id: shadow
                objectName: "levelCompleteShadow"
                readonly property real spread: 36
                x: -spread
                y: -spread + 12
                width: parent.width + 2 * spread
                height: parent.height + 2 * spread
                readonly property real blurSigma: 12
                visible: !view.softwareRenderer
                layer.enabled: visible
                layer.smooth: true
                layer.effect: shadowBlur
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: shadow.spread
                    radius: 16
                    color: Theme.withAlpha(Theme.black, 0.5)
                }
            }
            // Without shaders, the same shadow painted once (see stillGame).
            SoftShadow {
                objectName: "levelCompleteSoftShadow"
                anchors.fill: parent
                visible: view.softwareRenderer
                radius: 24
                offsetY: 12
                cornerRadius: 16
                color: Theme.withAlpha(Theme.black, 0.5)
            }
            Loader {
                id: victoryLoader
                anchors.fill: parent
                active: view.showingLevelComplete || view.celebration > 0
                sourceComponent: FlickdeckLevelCompleteView {}
            }
            Connections {
                target: victoryLoader.item
                function onDismissRequested() { view.closeLevelComplete() }
            }
        }
        Shortcut {
            sequence: "Escape"
            enabled: view.showingLevelComplete && view.visible && !(view.screenshotKit && view.screenshotKit.isEditorOpen) && !captureMenu.visible
            onActivated: view.closeLevelComplete()
        }
    }
    Component { id: mainBlur; GaussianBlurEffect { sigma: mainStack.blurSigma } }
    Component { id: shadowBlur; GaussianBlurEffect { sigma: shadow.blurSigma } }

    FolderPickerDialog {
        id: folderDialog
        objectName: "flickdeckFolderPicker"
        title: "Choose a folder to review"
        acceptLabel: "Select"
        onFolderChosen: (path) => { view.scanPath = path; view.service.scanFolder(path, view.viewableOnly, false) }
    }

    Connections {
        target: view.service
        function onLevelComplete() {
            if (!view.showingLevelComplete) {
                view.showingLevelComplete = true
                view.service.playSound("Hero")
            }
        }
        function onDemoForceVictoryChanged() {
            if (view.service.demoForceVictory) {
                if (!view.showingLevelComplete) {
                    view.showingLevelComplete = true
                    view.service.playSound("Hero")
                }
                view.service.demoForceVictory = false
            }
        }
    }
    Connections {
        target: DemoDataService
        function onDemoStateChanged() {
            view.showingLevelComplete = false
            view.service.reset()
            if (DemoDataService.isDemoMode)
                demoTimer.restart()
            else
                demoTimer.stop()
        }
    }
    // Demo cards only while demo data is still shown when it fires.
    Timer { id: demoTimer; interval: 100; onTriggered: if (DemoDataService.isDemoMode) view.demoScan() }
}
