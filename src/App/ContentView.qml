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

    property int selectedTab: 0
    property bool showSettings: false
    property bool showEmptyTrashConfirm: false

    DiskService { id: diskSvc }
    CleanupService { id: cleanupSvc }
    DiskUsageCompactModel { id: emptyTrashModel; diskService: diskSvc }
    DefaultsKey { id: setupDone; key: "hasCompletedSetup"; defaultValue: false }

    onShowSettingsChanged: showSettings ? settingsSheet.open() : settingsSheet.close()
    onShowEmptyTrashConfirmChanged: showEmptyTrashConfirm ? emptyTrashAlert.open() : emptyTrashAlert.close()

    Component.onCompleted: {
        diskSvc.fetchDiskInfo()
        PrivacyScreenshotKit.configureForApp()
    }

    Loader {
        id: gate
        objectName: "setupGate"
        anchors.fill: parent
        sourceComponent: setupDone.value ? mainInterface : wizard
    }

    Component {
        id: wizard
        SetupWizardView { diskService: diskSvc }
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
                Layout.minimumWidth: 1030
                Layout.minimumHeight: 720
                Rectangle { anchors.fill: parent; color: Theme.black }
                Loader {
                    id: screenLoader
                    objectName: "screenLoader"
                    anchors.fill: parent
                    sourceComponent: root.screenFor(root.selectedTab)
                }
            }
        }
    }

    function screenFor(tab) {
        switch (tab) {
        case 1: return cleanupScreen
        case 2: return bigFilesScreen
        case 4: return duplicatesScreen
        case 5: return linkRegistryScreen
        case 6: return performanceScreen
        case 7: return appManagerScreen
        case 8: return diskExplorerScreen
        case 9: return externalDrivesScreen
        case 10: return diskBreakdownScreen
        case 11: return flickdeckScreen
        case 12: return hygieneScreen
        case 13: return importantItemsScreen
        case 14: return joystickScreen
        case 15: return importantItemsCryptoScreen
        default: return dashboardScreen
        }
    }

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
    Component { id: flickdeckScreen; PlaceholderView { title: "Flickdeck™" } }
    Component { id: hygieneScreen; SystemHygieneView { flickdeckService: FlickdeckService; swipeReview: flickdeckReview } }
    // Sheets of higher subsystems that lower screens present.
    Component { id: moveAndLinkSheet; MoveAndLinkSheet {} }
    Component { id: flickdeckReview; FlickdeckView {} }
    Component { id: importantItemsScreen; ImportantItemsView { onDismissRequested: root.selectedTab = 0 } }
    Component { id: joystickScreen; PlaceholderView { title: "Joystick" } }
    Component { id: importantItemsCryptoScreen; ImportantItemsView { cryptoModeEnabled: true; onDismissRequested: root.selectedTab = 0 } }

    // Floating capture button of the screenshot kit.
    RoundButton {
        objectName: "inAppCaptureButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        visible: PrivacyScreenshotKit.isEnabled && !PrivacyScreenshotKit.isCapturing
                 && !PrivacyScreenshotKit.isEditorOpen && !PrivacyScreenshotKit.isFlickdeckActive
        width: 44
        height: 44
        focusPolicy: Qt.NoFocus
        icon.source: "image://symbol/ffffff/camera"
        icon.color: Theme.white
        background: Rectangle { radius: 22; color: Theme.calmBlue }
        onClicked: ScreenshotService.captureCurrentScreen()
    }

    // The editor's legends describe the screen that was captured.
    Connections {
        target: PrivacyScreenshotKit
        function onIsEditorOpenChanged() {
            if (PrivacyScreenshotKit.isEditorOpen)
                PrivacyScreenshotKit.selectedScreenType = PrivacyScreenshotKit.screenTypeForTab(root.selectedTab)
        }
    }

    // Screenshot editor overlay.
    Rectangle {
        anchors.fill: parent
        visible: opacity > 0
        opacity: PrivacyScreenshotKit.isEditorOpen ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        color: Theme.withAlpha(Theme.black, 0.8)
        Rectangle {
            anchors.fill: parent
            anchors.margins: 10
            radius: 12
            color: Theme.windowBackground
            PlaceholderView { anchors.fill: parent; title: "Screenshot Editor" }
        }
    }

    // Settings sheet, built anew for each showing.
    AppSheet {
        id: settingsSheet
        objectName: "settingsSheet"
        width: 1100
        height: 640
        padding: 0
        onClosed: root.showSettings = false
        background: Rectangle { color: Theme.windowBackground; radius: 12; border.color: Theme.withAlpha(Theme.white, 0.1) }
        contentItem: Loader {
            active: settingsSheet.visible
            sourceComponent: SettingsView { onDismissRequested: settingsSheet.close() }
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
