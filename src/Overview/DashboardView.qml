pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The home screen: a header with the verdict on the startup disk and a
// two-column grid of summary cards. Every figure and text comes from
// DashboardViewModel; this file only lays them out.
Rectangle {
    id: dashboard
    objectName: "dashboardView"
    property var navigator
    property var diskService
    color: Theme.withAlpha(Theme.black, 0.3)
    // Its own scroller takes up any shortfall of height: the shell's
    // scroller needs no bar of its own for it in a short window.
    readonly property int layoutMinimumHeight: 360

    DashboardViewModel {
        id: vm
        objectName: "dashboardViewModel"
        diskService: dashboard.diskService ? dashboard.diskService : null
    }

    function openJunk() { if (navigator) navigator.selectedTab = Screens.SystemJunk }

    // A line of the System card: a label on the left, its value on the right.
    component SystemLine: RowLayout {
        id: systemLine
        property string label
        property string value
        property string valueName
        property color tint: Theme.white
        Layout.fillWidth: true
        Text { textFormat: Text.PlainText; text: systemLine.label; color: Theme.gray; font: Theme.metadata }
        Item { Layout.fillWidth: true }
        Text { objectName: systemLine.valueName; textFormat: Text.PlainText; text: systemLine.value; color: systemLine.tint; font: Theme.font(Theme.captionSize, Font.DemiBold) }
    }
    component Card: Rectangle {
        id: card
        default property alias content: body.data
        property int pad: 12
        property int spacing: 8
        color: Theme.withAlpha(Theme.white, 0.05)
        radius: 16
        // Cards of a row share its height and columns share their width, so
        // every card keeps to the grid.
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
        implicitHeight: body.implicitHeight + 2 * pad
        ColumnLayout {
            id: body
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: card.pad }
            spacing: card.spacing
        }
    }

    component TitleRow: RowLayout {
        property string title
        property string symbol
        property color symbolColor
        property color symbolGradientTo: "transparent"
        property bool symbolGradientVertical: false
        Layout.fillWidth: true
        Text { textFormat: Text.PlainText; text: parent.title; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
        Item { Layout.fillWidth: true }
        SymbolIcon { name: parent.symbol; color: parent.symbolColor; gradientTo: parent.symbolGradientTo; gradientVertical: parent.symbolGradientVertical; size: Theme.headlineSize + 3 }
    }

    component Bar: Rectangle {
        id: bar
        property real fraction: 0
        property color fromColor
        property color toColor
        Layout.fillWidth: true
        implicitHeight: 6
        radius: 4
        color: Theme.withAlpha(Theme.white, 0.1)
        Rectangle {
            width: parent.width * Math.max(0, Math.min(1, parent.fraction))
            height: parent.height
            radius: 4
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: bar.fromColor }
                GradientStop { position: 1; color: bar.toColor }
            }
        }
    }

    component CapsuleButton: AbstractButton {
        id: capsule
        property string label
        property color from: Theme.teal
        property color to: Theme.green
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.role: Accessible.Button
        Accessible.name: label
        implicitWidth: contentItem.implicitWidth + 32
        implicitHeight: contentItem.implicitHeight + 16
        background: Rectangle {
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                // Dark enough at every stop for the white title.
                GradientStop { position: 0; color: Theme.fillForWhiteText(capsule.from) }
                GradientStop { position: 1; color: Theme.fillForWhiteText(capsule.to) }
            }
            FocusRing { target: capsule; radius: height / 2 }
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: capsule.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.white
            font: Theme.font(Theme.subheadlineSize, Font.DemiBold)
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    // Keeps the focused control in sight, and shows its bar while anything
    // lies below the edge (a long drive list at a small window).
    FocusScrollView {
        id: scroller
        objectName: "dashboardScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: contentHeight > availableHeight + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

        ColumnLayout {
            width: scroller.availableWidth - 48
            x: 24
            y: 24
            spacing: 16

            // Header
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 2
                    Text { textFormat: Text.PlainText; objectName: "dashboardTitle"; text: "Overview"; color: Theme.white; font: Theme.pageTitle }
                    Text { objectName: "statusMessage"; textFormat: Text.PlainText; text: vm.statusMessage; color: Theme.gray; font: Theme.metadata }
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    objectName: "allCleanBadge"
                    visible: vm.cleanState === DashboardViewModel.Clean
                    implicitWidth: cleanRow.implicitWidth + 32
                    implicitHeight: cleanRow.implicitHeight + 16
                    radius: height / 2
                    color: Theme.withAlpha(Theme.green, 0.15)
                    Row {
                        id: cleanRow
                        anchors.centerIn: parent
                        spacing: 4
                        SymbolIcon { name: "checkmark.circle.fill"; color: Theme.green; size: Theme.captionSize; anchors.verticalCenter: parent.verticalCenter }
                        Text { textFormat: Text.PlainText; text: "All Clean"; color: Theme.green; font: Theme.font(Theme.subheadlineSize, Font.DemiBold) }
                    }
                }
                CapsuleButton {
                    objectName: "smartScanButton"
                    visible: vm.cleanState !== DashboardViewModel.Clean
                    label: "Smart Scan"
                    onClicked: dashboard.openJunk()
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 12

                // Storage
                Card {
                    objectName: "storageCard"
                    RowLayout {
                        spacing: 16
                        Layout.fillWidth: true
                        ColumnLayout {
                            spacing: 4
                            Text { textFormat: Text.PlainText; text: vm.startupDiskLine; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
                            Text {
                                id: percentFull
                                objectName: "percentFull"
                                textFormat: Text.PlainText
                                text: vm.percentFullText
                                font: Theme.font(36, Font.Bold)
                                // Laid out by the text, painted below in the purple-to-pink gradient.
                                color: "transparent"
                                // A canvas of its own fixed size, room for "100% Full": one
                                // that followed the text's width could be painted with the
                                // new figure before it grew, and keep the end cut off.
                                Canvas {
                                    objectName: "percentFullPaint"
                                    width: 8 * percentFull.font.pixelSize
                                    height: percentFull.height
                                    readonly property string label: percentFull.text
                                    readonly property real span: percentFull.implicitWidth
                                    onLabelChanged: requestPaint()
                                    onSpanChanged: requestPaint()
                                    onHeightChanged: requestPaint()
                                    onPaint: {
                                        const ctx = getContext("2d")
                                        ctx.reset()
                                        const g = ctx.createLinearGradient(0, 0, span, 0)
                                        g.addColorStop(0, Theme.purple); g.addColorStop(1, Theme.pink)
                                        ctx.fillStyle = g
                                        ctx.font = "bold 36px '" + Theme.fontFamily + "'"
                                        ctx.textBaseline = "alphabetic"
                                        ctx.fillText(label, 0, percentFull.baselineOffset)
                                    }
                                }
                            }
                            Text { objectName: "availableLine"; textFormat: Text.PlainText; text: vm.availableLine; color: Theme.gray; font: Theme.metadata }
                            Row {
                                topPadding: 4
                                spacing: 12
                                Repeater {
                                    model: [{ c: Theme.purple, l: "System" }, { c: Theme.blue, l: "Apps" }]
                                    Row {
                                        id: legendEntry
                                        required property var modelData
                                        spacing: 6
                                        Rectangle { width: 8; height: 8; radius: 4; color: legendEntry.modelData.c; anchors.verticalCenter: parent.verticalCenter }
                                        Text { textFormat: Text.PlainText; text: legendEntry.modelData.l; color: Theme.gray; font: Theme.metadata }
                                    }
                                }
                            }
                        }
                        Item { Layout.fillWidth: true }
                        Item {
                            implicitWidth: 100
                            implicitHeight: 100
                            Canvas {
                                id: ring
                                anchors.fill: parent
                                property real fraction: vm.usedFraction
                                onFractionChanged: requestPaint()
                                onPaint: {
                                    const ctx = getContext("2d")
                                    ctx.reset()
                                    const r = (width - 12) / 2
                                    ctx.lineWidth = 12
                                    ctx.strokeStyle = Theme.withAlpha(Theme.white, 0.1)
                                    ctx.beginPath(); ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI); ctx.stroke()
                                    if (fraction <= 0) return
                                    const g = ctx.createLinearGradient(0, 0, width, height)
                                    g.addColorStop(0, Theme.purple); g.addColorStop(1, Theme.pink)
                                    ctx.strokeStyle = g
                                    ctx.lineCap = "round"
                                    ctx.beginPath()
                                    ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * Math.min(1, fraction))
                                    ctx.stroke()
                                }
                            }
                            Column {
                                anchors.centerIn: parent
                                spacing: 2
                                Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "Free"; color: Theme.gray; font: Theme.font(Theme.caption2Size) }
                                Text { objectName: "ringFree"; anchors.horizontalCenter: parent.horizontalCenter; textFormat: Text.PlainText; text: vm.freeText; color: Theme.white; font: Theme.sectionHeader }
                            }
                        }
                    }
                }

                // Quick clean
                Card {
                    objectName: "quickCleanCard"
                    TitleRow { title: "Quick Clean"; symbol: "bolt.fill"; symbolColor: Theme.teal; symbolGradientTo: Theme.green; symbolGradientVertical: true }
                    // The figure explains itself: a click or Return opens the report behind it.
                    AbstractButton {
                        id: figureButton
                        objectName: "quickCleanFigureArea"
                        Layout.fillWidth: true
                        implicitHeight: figureColumn.implicitHeight
                        focusPolicy: Qt.TabFocus
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Accessible.role: Accessible.Button
                        Accessible.name: "Quick Clean " + vm.quickCleanText + " in Trash & Caches"
                        padding: 0
                        background: Item {}
                        contentItem: Item {
                            implicitHeight: figureColumn.implicitHeight
                            // The card's own line spacing, though the two lines share a button.
                            Column {
                                id: figureColumn
                                spacing: 8
                                Text { objectName: "quickCleanFigure"; textFormat: Text.PlainText; text: vm.quickCleanText; color: Theme.white; font: Theme.font(26, Font.Bold) }
                                Text { objectName: "quickCleanCaption"; textFormat: Text.PlainText; text: "in Trash & Caches"; color: Theme.gray; font: Theme.metadata }
                            }
                            FocusRing {
                                target: figureButton
                                anchors.fill: figureColumn
                                outset: 4
                            }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        onClicked: ghostReport.open()
                    }
                    Rectangle {
                        objectName: "cleanNotice"
                        visible: vm.cleanState === DashboardViewModel.Clean
                        Layout.fillWidth: true
                        implicitHeight: noticeRow.implicitHeight + 16
                        radius: 8
                        color: Theme.withAlpha(Theme.green, 0.1)
                        Row {
                            id: noticeRow
                            anchors.centerIn: parent
                            spacing: 6
                            SymbolIcon { name: "checkmark.circle.fill"; color: Theme.green; size: 14; anchors.verticalCenter: parent.verticalCenter }
                            Text { textFormat: Text.PlainText; text: "Your Computer is Clean"; color: Theme.green; font: Theme.font(Theme.subheadlineSize, Font.Medium) }
                        }
                    }
                    AbstractButton {
                        id: reviewButton
                        objectName: "reviewCleanButton"
                        visible: vm.cleanState !== DashboardViewModel.Clean
                        Layout.fillWidth: true
                        implicitHeight: contentItem.implicitHeight + 16
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Accessible.role: Accessible.Button
                        Accessible.name: "Review & Clean"
                        background: Rectangle {
                            radius: 8
                            color: Theme.withAlpha(Theme.white, reviewButton.hovered ? 0.15 : 0.1)
                            FocusRing { target: reviewButton; radius: 8 }
                        }
                        contentItem: Text { textFormat: Text.PlainText; text: "Review & Clean"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.Medium) }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        onClicked: dashboard.openJunk()
                    }
                }

                // Memory
                Card {
                    objectName: "memoryCard"
                    TitleRow { title: "Memory"; symbol: "memorychip"; symbolColor: Theme.purple }
                    Text { objectName: "memoryUsed"; textFormat: Text.PlainText; text: vm.memoryUsedText; color: Theme.white; font: Theme.font(24, Font.Bold) }
                    Text { textFormat: Text.PlainText; text: vm.memoryTotalLine; color: Theme.gray; font: Theme.metadata }
                    Bar { fraction: vm.memoryFraction; fromColor: Theme.purple; toColor: Theme.pink }
                }

                // Linked items
                Card {
                    objectName: "linkedFilesCard"
                    TitleRow { title: "Tetherfold™ Items"; symbol: "link"; symbolColor: Theme.blue }
                    Row {
                        spacing: 8
                        Text { id: linkCount; objectName: "linkCount"; textFormat: Text.PlainText; text: vm.linkCountText; color: Theme.white; font: Theme.font(24, Font.Bold) }
                        Text { textFormat: Text.PlainText; text: vm.linkItemWord; color: Theme.gray; font: Theme.metadata; anchors.baseline: linkCount.baseline }
                    }
                    Text { textFormat: Text.PlainText; text: "Successfully moved with Tetherfold™"; color: Theme.gray; font: Theme.font(Theme.caption2Size) }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "linkHealth"
                            textFormat: Text.PlainText
                            text: vm.linkHealthText
                            color: vm.linksHealthy ? Theme.green : Theme.orange
                            font: Theme.font(Theme.caption2Size, Font.Medium)
                        }
                        Item { Layout.fillWidth: true }
                        Text { textFormat: Text.PlainText; text: vm.savedText; color: Theme.gray; font: Theme.font(Theme.caption2Size) }
                    }
                }

                // External drives
                Card {
                    objectName: "externalDrivesCard"
                    visible: vm.showExternalDrives
                    TitleRow { title: "External Drives"; symbol: "externaldrive.fill"; symbolColor: Theme.orange }
                    Repeater {
                        model: vm.externalDrives
                        // A Tab stop each, so the keys reach (and scroll to) every drive.
                        Item {
                            id: driveRow
                            required property var modelData
                            required property int index
                            objectName: "dashboardDrive_" + index
                            Layout.fillWidth: true
                            implicitHeight: driveColumn.implicitHeight + 8
                            activeFocusOnTab: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.name + ", " + modelData.freeLine
                            ColumnLayout {
                                id: driveColumn
                                y: 4
                                width: parent.width
                                spacing: 6
                                RowLayout {
                                    Layout.fillWidth: true
                                    Text { textFormat: Text.PlainText; text: driveRow.modelData.name; color: Theme.white; font: Theme.sectionHeader }
                                    Item { Layout.fillWidth: true }
                                    Text { visible: driveRow.modelData.linkedText !== ""; textFormat: Text.PlainText; text: driveRow.modelData.linkedText; color: Theme.blue; font: Theme.metadata }
                                }
                                Text { textFormat: Text.PlainText; text: driveRow.modelData.freeLine; color: Theme.gray; font: Theme.metadata }
                                Bar { fraction: driveRow.modelData.usedFraction; fromColor: Theme.orange; toColor: Theme.yellow }
                            }
                            FocusRing { radius: 6; outset: 2 }
                        }
                    }
                }

                // System
                Card {
                    objectName: "systemCard"
                    pad: 20
                    spacing: 12
                    Text { textFormat: Text.PlainText; text: "System"; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
                    // Three fixed lines whose values change in place: a
                    // Repeater over an array of the values would rebuild its
                    // rows inside the card's layout at every refresh.
                    SystemLine { label: "CPU Load"; value: vm.cpuLoadText; valueName: "cpuLoad" }
                    SystemLine { label: "Uptime"; value: vm.uptimeText; valueName: "uptime" }
                    SystemLine { label: "Network"; value: vm.networkText; valueName: "network"; tint: Theme.green }
                }
            }
            Item { implicitHeight: 24 }
        }
    }

    GhostReportView { id: ghostReport }
}
