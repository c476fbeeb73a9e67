import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The performance screen (tab 6): live load, memory, disks, status, sensors
// and fans, maintenance tools and the process monitor. Everything it shows
// comes from its view model; it samples only while it can be seen.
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

    function named(name) {
        switch (name) {
        case "green": return Theme.green
        case "yellow": return Theme.yellow
        case "orange": return Theme.orange
        case "red": return Theme.red
        case "blue": return Theme.blue
        case "cyan": return Theme.cyan
        case "purple": return Theme.purple
        case "white": return Theme.white
        default: return Theme.gray
        }
    }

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

            // Header
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                Rectangle {
                    implicitWidth: diskPill.implicitWidth + 16
                    implicitHeight: diskPill.implicitHeight + 8
                    radius: height / 2
                    color: Theme.withAlpha(Theme.white, 0.1)
                    HoverHandler { id: pillHover }
                    ToolTip.visible: pillHover.hovered
                    ToolTip.text: "Startup Disk: " + vm.startupDisk
                    RowLayout {
                        id: diskPill
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolIcon { name: "internaldrive.fill"; color: Theme.blue; size: 12 }
                        Text { textFormat: Text.PlainText; text: "Startup: " + vm.startupDisk; color: Theme.white; font: Theme.font(Theme.captionSize, Font.DemiBold) }
                    }
                }
                Item { Layout.fillWidth: true }
                DemoBadge {}
                AppSwitch {
                    id: liveSwitch
                    objectName: "liveSwitch"
                    checked: Settings.monitoringEnabled
                    onToggled: Settings.monitoringEnabled = checked
                    scale: 0.7
                    // The label is the switch's name only; nothing beside it.
                    Accessible.name: Settings.monitoringEnabled ? "Live" : "Paused"
                }
                SymbolButton {
                    objectName: "thresholdSettingsButton"
                    symbol: "gearshape"
                    tint: Theme.gray
                    size: 13
                    tip: "Alert Thresholds"
                    onClicked: screen.showSettings = true
                }
            }

            // Health alerts
            Rectangle {
                id: alertsBox
                objectName: "healthAlertsBox"
                visible: vm.alerts.length > 0
                readonly property real takenHeight: visible ? height + 4 : 0
                property real lastTakenHeight: 0
                onTakenHeightChanged: {
                    const delta = takenHeight - lastTakenHeight
                    lastTakenHeight = takenHeight
                    const flick = scroll.contentItem
                    if (delta === 0 || !pointerOnScreen.hovered || !flick)
                        return
                    if (pointerOnScreen.point.position.y <= alertsBox.mapToItem(screen, 0, 0).y)
                        return
                    // As far as the content reaches: a screen that fits has nothing to shift.
                    const target = flick.contentY + delta
                    Qt.callLater(() => { flick.contentY = Math.max(0, Math.min(target, flick.contentHeight - flick.height)) })
                }
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: alertColumn.implicitHeight + 32
                radius: 12
                color: Theme.withAlpha(Theme.orange, 0.1)
                border.color: Theme.withAlpha(Theme.orange, 0.3)
                ColumnLayout {
                    id: alertColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    RowLayout {
                        SymbolIcon { name: "exclamationmark.triangle.fill"; color: Theme.orange; size: 14 }
                        Text {
                            objectName: "healthAlertsTitle"
                            textFormat: Text.PlainText
                            text: "HEALTH ALERTS (" + vm.alerts.length + ")"
                            color: Theme.orange
                            font: Theme.sectionHeader
                        }
                        Item { Layout.fillWidth: true }
                    }
                    GridLayout {
                        id: alertGrid
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: 8
                        rowSpacing: 8
                        Repeater {
                            model: vm.alerts.length
                            delegate: Rectangle {
                                readonly property var modelData: vm.alerts[index] || ({})
                                objectName: "alertCard"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: alertRow.implicitHeight + 32
                                radius: 8
                                color: Theme.withAlpha(Theme.white, 0.05)
                                RowLayout {
                                    id: alertRow
                                    anchors.fill: parent
                                    anchors.margins: 16
                                    spacing: 10
                                    SymbolIcon { name: modelData.icon; color: screen.named(modelData.color); size: 20 }
                                    ColumnLayout {
                                        spacing: 2
                                        Text { textFormat: Text.PlainText; text: modelData.title; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.Medium) }
                                        Text { objectName: "alertValue"; textFormat: Text.PlainText; text: modelData.value; color: screen.named(modelData.color); font: Theme.sectionHeader }
                                        Text { textFormat: Text.PlainText; text: modelData.suggestion; color: Theme.secondaryLabel; font: Theme.font(Theme.captionSize) }
                                    }
                                    Item { Layout.fillWidth: true }
                                }
                            }
                        }
                        // Keeps a lone alert in the left column.
                        Repeater {
                            model: vm.alerts.length % 2
                            delegate: Item { Layout.fillWidth: true; Layout.preferredWidth: 1 }
                        }
                    }
                }
            }

            // Processor and memory
            GridLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                columns: 2
                columnSpacing: 8
                rowSpacing: 8

                Rectangle {
                    objectName: "processorCard"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    implicitHeight: cpuColumn.implicitHeight + 32
                    radius: 12
                    color: Theme.withAlpha(Theme.white, 0.05)
                    ColumnLayout {
                        id: cpuColumn
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        PerformanceCardTitle { icon: "cpu"; iconColor: Theme.blue; text: "Processor Load" }
                        PerformanceGauge {
                            objectName: "cpuGauge"
                            Layout.fillWidth: true
                            label: "CPU"
                            valueText: vm.cpuText
                            value: vm.cpuUsage
                            barColor: screen.named(vm.cpuColor)
                            tip: "Central Processing Unit: The brain of your computer. Handles app logic and calculations."
                                 + (vm.cpuCoresText !== "" ? "\nPer core: " + vm.cpuCoresText : "")
                        }
                        PerformanceGauge {
                            objectName: "gpuGauge"
                            Layout.fillWidth: true
                            label: "GPU"
                            valueText: vm.gpuText
                            value: vm.gpuUsage
                            barColor: Theme.purple
                            tip: vm.gpuAvailable ? "Graphics Processing Unit: Handles video, displays, image rendering, and AI tasks."
                                                 : "Graphics Processing Unit: this machine's graphics driver does not report how busy it is."
                        }
                        Canvas {
                            id: chart
                            objectName: "cpuHistoryChart"
                            Layout.fillWidth: true
                            implicitHeight: 30
                            property var points: vm.cpuHistory
                            property color lineColor: screen.named(vm.cpuColor)
                            onPointsChanged: requestPaint()
                            onWidthChanged: requestPaint()
                            HoverHandler { id: chartHover }
                            ToolTip.visible: chartHover.hovered
                            ToolTip.delay: 500
                            ToolTip.text: "Real-time history of Processor Load"
                            onPaint: {
                                const ctx = getContext("2d")
                                ctx.reset()
                                const n = points.length
                                if (n < 2)
                                    return
                                const step = width / (n - 1)
                                const y = v => height - Math.max(0, Math.min(100, v)) / 100 * height
                                const grad = ctx.createLinearGradient(0, 0, 0, height)
                                grad.addColorStop(0, Qt.rgba(lineColor.r, lineColor.g, lineColor.b, 0.8))
                                grad.addColorStop(1, Qt.rgba(lineColor.r, lineColor.g, lineColor.b, 0.2))
                                ctx.strokeStyle = grad
                                ctx.lineWidth = 2
                                ctx.beginPath()
                                ctx.moveTo(0, y(points[0]))
                                // Smooth through the midpoints between samples.
                                for (let i = 1; i < n; ++i) {
                                    const mx = (i - 0.5) * step
                                    const my = (y(points[i - 1]) + y(points[i])) / 2
                                    ctx.quadraticCurveTo((i - 1) * step, y(points[i - 1]), mx, my)
                                }
                                ctx.lineTo((n - 1) * step, y(points[n - 1]))
                                ctx.stroke()
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "memoryCard"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    implicitHeight: memColumn.implicitHeight + 32
                    radius: 12
                    color: Theme.withAlpha(Theme.white, 0.05)
                    ColumnLayout {
                        id: memColumn
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        RowLayout {
                            Layout.fillWidth: true
                            HoverHandler { id: memTitleHover }
                            ToolTip.visible: memTitleHover.hovered && !manageButton.hovered
                            ToolTip.delay: 500
                            ToolTip.text: "Percentage of RAM currently in use."
                            PerformanceCardTitle { icon: "memorychip"; iconColor: Theme.orange; text: "Memory Pressure" }
                            Item { Layout.fillWidth: true }
                            Text {
                                objectName: "memoryStallText"
                                textFormat: Text.PlainText
                                text: vm.memoryPressureText
                                color: Theme.secondaryLabel
                                font: Theme.font(Theme.caption2Size)
                                HoverHandler { id: stallHover }
                                ToolTip.visible: stallHover.hovered
                                ToolTip.text: "Share of the last 10 seconds in which programs waited for memory."
                            }
                            AbstractButton {
                                id: manageButton
                                objectName: "manageButton"
                                hoverEnabled: true
                                focusPolicy: Qt.TabFocus
                                Accessible.name: "Manage"
                                contentItem: Text { text: "Manage"; color: Theme.white; font: Theme.font(Theme.caption2Size, Font.Bold) }
                                leftPadding: 8; rightPadding: 8; topPadding: 4; bottomPadding: 4
                                background: Rectangle { radius: height / 2; color: Theme.withAlpha(Theme.white, manageButton.hovered ? 0.18 : 0.1) }
                                ToolTip.visible: hovered
                                ToolTip.text: "View and close running applications"
                                onClicked: screen.showTaskManager = true
                                Keys.onReturnPressed: clicked()
                                Keys.onEnterPressed: clicked()
                                FocusRing { radius: height / 2 }
                            }
                        }
                        Rectangle {
                            id: memBar
                            Layout.fillWidth: true
                            implicitHeight: 8
                            radius: 4
                            color: Theme.withAlpha(Theme.white, 0.1)
                            Row {
                                spacing: 2
                                MemorySegment { barWidth: memBar.width; fraction: vm.appFraction; color: Theme.yellow; tip: "App Memory: Memory used by your open applications." }
                                MemorySegment { barWidth: memBar.width; fraction: vm.wiredFraction; color: Theme.red; tip: "Wired Memory: Vital system memory that cannot be compressed or moved." }
                                MemorySegment { barWidth: memBar.width; fraction: vm.compressedFraction; color: Theme.blue; tip: "Compressed: Inactive memory squashed by the system to make room for new apps (This is good!)." }
                            }
                        }
                        ColumnLayout {
                            spacing: 6
                            RowLayout {
                                MemoryLegendEntry { dot: Theme.yellow; text: vm.memoryAppText; tip: "App Memory: Used by your open programs." }
                                Item { Layout.fillWidth: true }
                                MemoryLegendEntry { dot: Theme.red; text: vm.memoryWiredText; tip: "Wired Memory: Essential kernel functions. Cannot be cleared." }
                            }
                            RowLayout {
                                MemoryLegendEntry { dot: Theme.blue; text: vm.memoryCompressedText; tip: "Compressed: Info from inactive apps. The system compresses this to save space." }
                                Item { Layout.fillWidth: true }
                                MemoryLegendEntry { objectName: "memoryFree"; hasDot: false; textColor: Theme.green; text: vm.memoryFreeText; tip: "Free: Completely unused RAM available for new apps." }
                            }
                        }
                    }
                }
            }

            // Disks
            ColumnLayout {
                visible: vm.disks.length > 0
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                Repeater {
                    model: vm.disks.length
                    delegate: Rectangle {
                        readonly property var modelData: vm.disks[index] || ({})
                        objectName: "diskCard"
                        Layout.fillWidth: true
                        implicitHeight: diskRow.implicitHeight + 32
                        radius: 12
                        color: Theme.withAlpha(Theme.white, 0.05)
                        RowLayout {
                            id: diskRow
                            anchors.fill: parent
                            anchors.margins: 16
                            spacing: 12
                            SymbolIcon {
                                name: modelData.isStartup ? "internaldrive.fill" : "externaldrive.fill"
                                color: modelData.isStartup ? Theme.blue : Theme.gray
                                size: 20
                            }
                            ColumnLayout {
                                spacing: 2
                                RowLayout {
                                    Text { textFormat: Text.PlainText; text: modelData.name; color: Theme.white; font: Theme.sectionHeader }
                                    Rectangle {
                                        visible: modelData.isStartup
                                        implicitWidth: startupText.implicitWidth + 8
                                        implicitHeight: startupText.implicitHeight + 4
                                        radius: height / 2
                                        color: Theme.withAlpha(Theme.blue, 0.3)
                                        Text { id: startupText; anchors.centerIn: parent; text: "Startup"; color: Theme.linkText; font: Theme.font(Theme.caption2Size, Font.Bold) }
                                    }
                                }
                                Text { textFormat: Text.PlainText; text: modelData.bsdName; color: Theme.secondaryLabel; font: Theme.font(Theme.caption2Size) }
                            }
                            Item { Layout.fillWidth: true }
                            ColumnLayout {
                                spacing: 2
                                Text { Layout.alignment: Qt.AlignRight; text: "Activity"; color: Theme.secondaryLabel; font: Theme.font(Theme.caption2Size) }
                                Text {
                                    objectName: "diskSpeed"
                                    Layout.alignment: Qt.AlignRight
                                    textFormat: Text.PlainText
                                    text: modelData.speedText
                                    color: Theme.green
                                    font.family: Theme.monoFamily
                                    font.pixelSize: Theme.title3Size
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                    }
                }
            }

            // Status strip
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: chips.implicitHeight + 20
                radius: 12
                color: Theme.withAlpha(Theme.white, 0.05)
                GridLayout {
                    id: chips
                    objectName: "statusStrip"
                    anchors.fill: parent
                    anchors.margins: 10
                    // Columns as wide as the widest chip (110 at least), so no
                    // value is cut short while the strip has the width for it.
                    readonly property real columnWidth: {
                        let widest = 110
                        for (let i = 0; i < chipRepeater.count; ++i) {
                            const chip = chipRepeater.itemAt(i)
                            if (chip)
                                widest = Math.max(widest, chip.implicitWidth)
                        }
                        return widest
                    }
                    columns: Math.max(1, Math.floor((width + 8) / (columnWidth + 8)))
                    columnSpacing: 8
                    rowSpacing: 8
                    // By position, so a new reading updates the chips in place
                    // instead of building them again every second.
                    Repeater {
                        id: chipRepeater
                        model: vm.statusChips.length
                        delegate: StatusChip {
                            objectName: "statusChip"
                            readonly property var entry: vm.statusChips[index] || ({})
                            Layout.fillWidth: true
                            Layout.minimumWidth: Math.min(chips.columnWidth, chips.width)
                            Layout.preferredWidth: chips.columnWidth
                            icon: entry.icon || ""
                            value: entry.value || ""
                            tint: screen.named(entry.color)
                            tooltip: entry.tooltip || ""
                        }
                    }
                }
            }

            // Thermal status
            PerformanceCard {
                objectName: "thermalCard"
                visible: !vm.isAppleSilicon
                RowLayout {
                    Layout.fillWidth: true
                    PerformanceCardTitle { icon: "thermometer.medium"; iconColor: Theme.orange; text: "THERMAL STATUS" }
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        objectName: "processorVendorBadge"
                        visible: vm.processorVendor.length > 0
                        implicitWidth: intelText.implicitWidth + 12
                        implicitHeight: intelText.implicitHeight + 4
                        radius: height / 2
                        color: Theme.withAlpha(Theme.gray, 0.3)
                        Text { id: intelText; anchors.centerIn: parent; textFormat: Text.PlainText; text: vm.processorVendor; color: Theme.secondaryLabel; font: Theme.font(Theme.caption2Size) }
                    }
                }
                GridLayout {
                    id: tileGrid
                    Layout.fillWidth: true
                    columns: 3
                    rowSpacing: 12
                    columnSpacing: 8
                    Repeater {
                        model: vm.thermalTiles
                        delegate: SystemInfoCard {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            title: modelData.title
                            value: modelData.value
                            symbol: modelData.icon
                            color: screen.named(modelData.color)
                            subtitle: modelData.subtitle
                        }
                    }
                    Repeater {
                        model: (3 - vm.thermalTiles.length % 3) % 3
                        delegate: Item { Layout.fillWidth: true; Layout.preferredWidth: 1 }
                    }
                }
            }

            // Fan control
            PerformanceCard {
                objectName: "fanControlSection"
                visible: !vm.isAppleSilicon && vm.fans.length > 0
                RowLayout {
                    Layout.fillWidth: true
                    PerformanceCardTitle { icon: "fan.fill"; iconColor: Theme.cyan; text: "FAN CONTROL" }
                    Item { Layout.fillWidth: true }
                    AppButton { objectName: "resetAllFansButton"; style: "plain"; small: true; tint: Theme.gray; text: "Reset All"; onClicked: vm.resetAllFans() }
                }
                Repeater {
                    model: vm.fans
                    delegate: Rectangle {
                        id: fanCard
                        objectName: "fanControlCard"
                        Layout.fillWidth: true
                        implicitHeight: fanColumn.implicitHeight + 32
                        radius: 10
                        color: Theme.withAlpha(Theme.white, 0.05)
                        readonly property var fan: modelData
                        ColumnLayout {
                            id: fanColumn
                            anchors.fill: parent
                            anchors.margins: 16
                            spacing: 10
                            opacity: fanCard.fan.controllable ? 1 : 0.5
                            RowLayout {
                                SymbolIcon { name: "fan.fill"; color: Theme.cyan; size: 15 }
                                Text { textFormat: Text.PlainText; text: fanCard.fan.name; color: Theme.white; font: Theme.sectionHeader }
                                Item { Layout.fillWidth: true }
                                Text { textFormat: Text.PlainText; text: fanCard.fan.currentRPM + " RPM"; color: Theme.white; font: Theme.font(Theme.title2Size, Font.Bold) }
                                Rectangle {
                                    visible: fanCard.fan.showAutoBadge
                                    implicitWidth: autoText.implicitWidth + 16
                                    implicitHeight: autoText.implicitHeight + 4
                                    radius: height / 2
                                    color: Theme.withAlpha(Theme.green, 0.3)
                                    Text { id: autoText; anchors.centerIn: parent; text: "AUTO"; color: Theme.green; font: Theme.font(Theme.captionSize) }
                                }
                            }
                            RowLayout {
                                Text { textFormat: Text.PlainText; text: "Min: " + fanCard.fan.minRPM; color: Theme.secondaryLabel; font: Theme.font(Theme.caption2Size) }
                                Item { Layout.fillWidth: true }
                                Text { textFormat: Text.PlainText; text: "Max: " + fanCard.fan.maxRPM; color: Theme.secondaryLabel; font: Theme.font(Theme.caption2Size) }
                            }
                            RowLayout {
                                Slider {
                                    objectName: "fanSlider"
                                    Accessible.name: fanCard.fan.name + " speed"
                                    Layout.fillWidth: true
                                    enabled: fanCard.fan.controllable
                                    from: fanCard.fan.minRPM
                                    to: fanCard.fan.maxRPM
                                    stepSize: 100
                                    snapMode: Slider.SnapAlways
                                    value: fanCard.fan.sliderValue
                                    onMoved: vm.setFanTarget(fanCard.fan.id, value)
                                }
                                AppButton {
                                    objectName: "fanAutoButton"
                                    small: true
                                    enabled: fanCard.fan.controllable
                                    text: "Auto"
                                    onClicked: vm.resetFanToAuto(fanCard.fan.id)
                                }
                            }
                            Text {
                                visible: fanCard.fan.targetText !== ""
                                textFormat: Text.PlainText
                                text: fanCard.fan.targetText
                                color: Theme.cyan
                                font: Theme.font(Theme.captionSize)
                            }
                        }
                        Rectangle {
                            objectName: "fanControlNotice"
                            visible: !fanCard.fan.controllable
                            anchors.centerIn: parent
                            width: Math.min(parent.width - 24, noticeColumn.implicitWidth + 32)
                            height: noticeColumn.implicitHeight + 24
                            radius: 8
                            color: Theme.withAlpha(Theme.black, 0.7)
                            ColumnLayout {
                                id: noticeColumn
                                anchors.centerIn: parent
                                width: parent.width - 32
                                spacing: 4
                                SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "exclamationmark.triangle.fill"; color: Theme.yellow; size: 18 }
                                Text { Layout.alignment: Qt.AlignHCenter; text: "Fan control is not available"; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Medium) }
                                Text {
                                    Layout.fillWidth: true
                                    horizontalAlignment: Text.AlignHCenter
                                    textFormat: Text.PlainText
                                    text: fanCard.fan.controlNote
                                    color: Theme.secondaryLabel
                                    font: Theme.font(Theme.caption2Size)
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "⚠️ Raising minimum increases cooling but may increase noise. System still controls maximum speed."
                    color: Theme.secondaryLabel
                    font: Theme.font(Theme.captionSize)
                    wrapMode: Text.Wrap
                }
            }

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
