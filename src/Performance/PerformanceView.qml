import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The performance screen (tab 6): live load, memory, disks, status, sensors
// and fans, maintenance tools and the process monitor. Everything it shows
// comes from its view model; it samples only while it can be seen. Each
// panel has its own file; this one lays them out and opens the sheets.
Item {
    id: screen
    objectName: "performanceView"
    property bool showSettings: false
    property bool showTaskManager: false
    // The sections scroll in their own view, which shows its bar while there is more.
    readonly property int layoutMinimumHeight: 360

    // Sampling stops while the screen cannot be seen (window minimised or hidden).
    readonly property bool onScreen: visible && Window.window !== null
                                     && Window.window.visibility !== Window.Minimized
                                     && Window.window.visibility !== Window.Hidden
    PerformanceViewModel {
        id: vm
        active: screen.onScreen
    }
    readonly property var tools: vm.tools

    onShowSettingsChanged: showSettings ? thresholdSheet.open() : thresholdSheet.close()
    onShowTaskManagerChanged: showTaskManager ? taskManager.open() : taskManager.close()
    Component.onCompleted: vm.screenShown()
    Component.onDestruction: vm.screenRemoved()

    // Where the pointer rests on the screen, a health alert that comes or
    // goes above it shifts the scroll by its own height, so the card under
    // the pointer stays where it is and a click lands where it was aimed.
    HoverHandler { id: pointerOnScreen }

    FocusScrollView {
        id: scroll
        objectName: "performanceScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 4

            Item { implicitHeight: 12 }

            PerformanceHeader {
                startupDisk: vm.startupDisk
                onSettingsRequested: screen.showSettings = true
            }

            HealthAlertsPanel {
                id: alertsBox
                alerts: vm.alerts
                // The room the panel takes in this column, its spacing included.
                readonly property real takenHeight: visible ? height + 4 : 0
                property real lastTakenHeight: 0
                onTakenHeightChanged: {
                    const delta = takenHeight - lastTakenHeight
                    lastTakenHeight = takenHeight
                    const flick = scroll.contentItem
                    if (delta === 0 || !flick)
                        return
                    // Whatever moved, the control holding the focus stays in sight.
                    if (!pointerOnScreen.hovered || pointerOnScreen.point.position.y <= alertsBox.mapToItem(screen, 0, 0).y) {
                        Qt.callLater(scroll.follower.revealFocus)
                        return
                    }
                    // As far as the content reaches: a screen that fits has nothing to shift.
                    const target = flick.contentY + delta
                    Qt.callLater(() => {
                        flick.contentY = Math.max(0, Math.min(target, flick.contentHeight - flick.height))
                        scroll.follower.revealFocus()
                    })
                }
            }

            GridLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                columns: 2
                columnSpacing: 8
                rowSpacing: 8
                ProcessorCard { vm: vm }
                MemoryCard {
                    vm: vm
                    onManageRequested: screen.showTaskManager = true
                }
            }

            DiskActivityList { disks: vm.disks }

            StatusStrip { entries: vm.statusChips }

            ThermalCard { vm: vm }

            FanControlCard { vm: vm }

            MaintenanceToolsCard { tools: screen.tools }

            Item { implicitHeight: 12 }
        }
    }

    // Alert thresholds
    AlertThresholdsSheet {
        id: thresholdSheet
        objectName: "thresholdSheet"
        onClosed: screen.showSettings = false
    }

    TaskManagerView {
        id: taskManager
        objectName: "taskManagerSheet"
        onClosed: screen.showTaskManager = false
    }
}
