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
    property var onDismiss: null
    property bool isContextSpecific: false
    // The screenshot kit belongs to the shell, which hands in its actions.
    property var captureScreen: null
    property var captureAndEdit: null

    readonly property var service: FlickdeckService
    property string scanPath: vm.downloadsFolder()
    property real dragX: 0
    property real dragY: 0
    property bool viewableOnly: true
    property bool showDestinations: false
    property bool showingLevelComplete: false
    color: Theme.windowBackground

    DefaultsKey { id: upSetting; key: "flickdeckActionUp" }
    DefaultsKey { id: downSetting; key: "flickdeckActionDown" }

    FlickdeckViewModel {
        id: vm
        swipeUpSetting: String(upSetting.value)
        swipeDownSetting: String(downSetting.value)
        onFlyOut: (x, y) => { springAnim.stop(); flyX.to = x; flyY.to = y; flyAnim.restart() }
        onSpringBack: { flyAnim.stop(); springAnim.restart() }
        onHandedOver: { flyAnim.stop(); view.dragX = 0; view.dragY = 0 }
    }
    readonly property alias viewModel: vm

    // Card motion runs in the render loop, so a scan or a preview load on
    // the main thread cannot make it stutter past a frame.
    ParallelAnimation {
        id: flyAnim
        NumberAnimation { id: flyX; target: view; property: "dragX"; duration: 300; easing.type: Easing.OutQuad }
        NumberAnimation { id: flyY; target: view; property: "dragY"; duration: 300; easing.type: Easing.OutQuad }
    }
    ParallelAnimation {
        id: springAnim
        NumberAnimation { target: view; property: "dragX"; to: 0; duration: 450; easing.type: Easing.OutCubic }
        NumberAnimation { target: view; property: "dragY"; to: 0; duration: 450; easing.type: Easing.OutCubic }
    }

    function selectFolder() { folderDialog.startFolder = view.scanPath; folderDialog.open() }
    function togglePreview() {
        if (view.service.queueCount === 0)
            return
        if (QuickLookPreview.isActive)
            QuickLookPreview.closePreview()
        else
            QuickLookPreview.showFile(view.service.topCard.path)
    }
    function closeLevelComplete() {
        view.showingLevelComplete = false
        if (view.onDismiss)
            view.onDismiss()
        view.service.reset()
    }
    function demoScan() { view.service.scanFolder("/Users/demo", true, false) }

    Component.onCompleted: {
        if (DemoDataService.isDemoMode && view.service.queueCount === 0 && !view.service.isScanning)
            demoScan()
    }
    Component.onDestruction: vm.finishFlyOut()

    ColumnLayout {
        id: mainStack
        anchors.fill: parent
        spacing: 0
        enabled: !view.showingLevelComplete
        layer.enabled: view.showingLevelComplete
        opacity: view.showingLevelComplete ? 0.5 : 1

        FlickdeckHeader {
            Layout.fillWidth: true
            service: view.service
            showDestinations: view.showDestinations
            viewableOnly: view.viewableOnly
            onDismiss: view.onDismiss
            onViewableOnlyToggled: (on) => view.viewableOnly = on
            onDestinationsShown: (on) => view.showDestinations = on
        }
        ColumnLayout {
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
                    width: parent.width * Math.min(1, parent.parent.done / Math.max(1, view.service.totalCount))
                    height: parent.height
                    radius: 2
                    color: Theme.blue
                    Behavior on width { NumberAnimation { duration: 200 } }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Text { objectName: "remainingSize"; text: view.service.remainingSizeText; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Medium) }
                Item { Layout.fillWidth: true }
                Text { objectName: "encouragement"; text: FlickdeckRules.encouragement(parent.parent.done, view.service.totalCount); color: Theme.blue; font.italic: true; font.pixelSize: Theme.captionSize; font.family: Theme.fontFamily }
                Item { Layout.fillWidth: true }
                Text { objectName: "remainingCount"; text: view.service.queueCount + " items"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
            }
        }
        FlickdeckMainContent {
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
            onActionTriggered: (name) => vm.triggerAction(name)
            onFocusRequested: vm.isGameFocused = true
        }
    }

    // The last decision's result.
    Rectangle {
        objectName: "feedbackToast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: -parent.width * 0.125
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        z: 100
        visible: view.service.lastActionFeedback !== ""
        width: toastText.implicitWidth + 16
        height: toastText.implicitHeight + 16
        radius: 8
        color: Theme.withAlpha(Theme.menuBackground, 0.95)
        border.color: Theme.withAlpha(Theme.white, 0.1)
        Text { id: toastText; objectName: "feedbackText"; anchors.centerIn: parent; text: view.service.lastActionFeedback; color: Theme.white; font: Theme.font(Theme.captionSize + 1) }
    }

    // Peek.
    AbstractButton {
        objectName: "peekButton"
        visible: view.service.queueCount > 0 && !view.showingLevelComplete
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: -parent.width * 0.125
        y: 112
        z: 90
        implicitWidth: peekRow.implicitWidth + 24
        implicitHeight: peekRow.implicitHeight + 12
        background: Rectangle { radius: 16; color: Theme.withAlpha(Theme.controlBackground, 0.85); border.color: Theme.withAlpha(Theme.white, 0.1) }
        contentItem: Item {}
        RowLayout {
            id: peekRow
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon { name: "eye.fill"; size: 13; color: Theme.withAlpha(Theme.white, 0.8) }
            Text { text: "Peek"; color: Theme.withAlpha(Theme.white, 0.8); font: Theme.font(13, Font.DemiBold) }
        }
        onClicked: view.togglePreview()
    }

    // Floating capture menu.
    SymbolButton {
        id: captureButton
        objectName: "flickdeckCaptureButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        z: 90
        visible: view.captureScreen !== null
        symbol: "camera.viewfinder"
        size: 16
        tint: Theme.secondaryLabel
        tip: "Capture"
        onClicked: captureMenu.popup(captureButton, 0, -captureMenu.implicitHeight)
    }
    AppMenu {
        id: captureMenu
        AppMenuItem { text: "Capture Screen"; symbol: "camera.fill"; onTriggered: if (view.captureScreen) view.captureScreen() }
        AppMenuSeparator {}
        AppMenuItem { text: "Capture & Edit"; symbol: "pencil.and.outline"; onTriggered: if (view.captureAndEdit) view.captureAndEdit() }
    }

    // Keys exist only while this screen is shown; the arrows only once armed.
    Shortcut { sequence: "Up"; enabled: vm.isGameFocused && !view.showingLevelComplete; onActivated: vm.triggerAction("tetherfold") }
    Shortcut { sequence: "Left"; enabled: vm.isGameFocused && !view.showingLevelComplete; onActivated: vm.triggerAction("trash") }
    Shortcut { sequence: "Down"; enabled: vm.isGameFocused && !view.showingLevelComplete; onActivated: vm.triggerAction("tidyloom") }
    Shortcut { sequence: "Right"; enabled: vm.isGameFocused && !view.showingLevelComplete; onActivated: vm.triggerAction("keep") }
    Shortcut { sequence: "Escape"; enabled: vm.isGameFocused && !view.showingLevelComplete; onActivated: vm.isGameFocused = false }
    Shortcut { sequence: "Space"; enabled: view.service.queueCount > 0 && !view.showingLevelComplete; onActivated: view.togglePreview() }

    // Level complete.
    Rectangle {
        objectName: "levelCompleteOverlay"
        anchors.fill: parent
        z: 200
        visible: view.showingLevelComplete
        color: Theme.withAlpha(Theme.black, 0.6)
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
        Loader {
            anchors.centerIn: parent
            width: Math.min(parent.width - 40, 1100)
            height: Math.min(parent.height - 40, 650)
            active: view.showingLevelComplete
            sourceComponent: FlickdeckLevelCompleteView {
                scale: 1
                onDismissRequested: view.closeLevelComplete()
            }
        }
        Shortcut { sequence: "Escape"; enabled: view.showingLevelComplete; onActivated: view.closeLevelComplete() }
    }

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
                view.showingLevelComplete = true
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
        }
    }
    Timer { id: demoTimer; interval: 100; onTriggered: view.demoScan() }
}
