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

    DiskService { id: diskSvc }
    CleanupService { id: cleanupSvc }
    DefaultsKey { id: setupDone; key: "hasCompletedSetup"; defaultValue: false }

    Component.onCompleted: diskSvc.fetchDiskInfo()

    Loader {
        anchors.fill: parent
        sourceComponent: setupDone.value ? mainInterface : wizard
    }

    Component {
        id: wizard
        PlaceholderView { title: "Setup" }
    }

    Component {
        id: mainInterface
        RowLayout {
            spacing: 0
            Rectangle {
                objectName: "sidebar"
                Layout.preferredWidth: 250
                Layout.fillHeight: true
                color: "#141414"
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
    Component { id: cleanupScreen; CleanupView { navigator: root; diskService: diskSvc; cleanupService: cleanupSvc } }
    Component { id: bigFilesScreen; PlaceholderView { title: "Big Files" } }
    Component { id: duplicatesScreen; PlaceholderView { title: "Duplicates" } }
    Component { id: linkRegistryScreen; LinkRegistryView {} }
    Component { id: performanceScreen; PlaceholderView { title: "Performance" } }
    Component { id: appManagerScreen; PlaceholderView { title: "App Manager" } }
    Component { id: diskExplorerScreen; DiskExplorerView {} }
    Component { id: externalDrivesScreen; PlaceholderView { title: "External Drives" } }
    Component { id: diskBreakdownScreen; DiskBreakdownView { diskService: diskSvc } }
    Component { id: flickdeckScreen; PlaceholderView { title: "Flickdeck™" } }
    Component { id: hygieneScreen; PlaceholderView { title: "System Hygiene" } }
    Component { id: importantItemsScreen; PlaceholderView { title: "Farsift™" } }
    Component { id: joystickScreen; PlaceholderView { title: "Joystick" } }
    Component { id: importantItemsCryptoScreen; PlaceholderView { title: "Farsift™" } }
}
