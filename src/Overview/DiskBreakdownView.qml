pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// How one volume's space divides into categories: figures, donut, legend and
// the drill-down sheet. State and texts live in DiskBreakdownViewModel.
Rectangle {
    id: screen
    objectName: "diskBreakdownView"
    property var diskService
    color: "transparent"
    // The results scroll in their own view, which shows its bar while there is more.
    readonly property int layoutMinimumHeight: 360

    DiskBreakdownViewModel {
        id: vm
        diskService: screen.diskService ? screen.diskService : null
        onDeleteConfirmationRequested: deleteConfirm.open()
    }
    Component.onCompleted: vm.appear()

    // Scrolls the results so that `item`, reached by the keyboard, is in sight.
    function reveal(item) {
        const view = results.contentItem as Flickable
        const top = item.mapToItem(view.contentItem, 0, 0).y
        if (top < view.contentY)
            view.contentY = Math.max(0, top - 8)
        else if (top + item.height > view.contentY + view.height)
            view.contentY = Math.min(view.contentHeight - view.height, top + item.height - view.height + 8)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + 16
            color: Theme.withAlpha(Theme.black, 0.2)
            RowLayout {
                id: headerRow
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                Text { objectName: "breakdownTitle"; textFormat: Text.PlainText; text: vm.title; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
                DemoBadge {}
                Item { Layout.fillWidth: true }
                AppPicker {
                    id: picker
                    objectName: "volumePicker"
                    label: "Select Volume"
                    Layout.preferredWidth: 220
                    enabled: !vm.isScanning
                    model: vm.availableVolumes
                    textRole: "name"
                    symbolRole: "icon"
                    currentIndex: vm.selectedVolumeIndex
                    onActivated: (index) => vm.selectVolume(index)
                }
                SymbolButton {
                    accessibleName: "Refresh"
                    objectName: "refreshButton"
                    enabled: !vm.isScanning
                    symbol: "arrow.clockwise"
                    tint: Theme.blue
                    onClicked: vm.refresh()
                }
            }
        }

        // Empty state
        ColumnLayout {
            visible: vm.categories.length === 0 && !vm.isScanning
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 16
            Item { Layout.fillHeight: true }
            SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "chart.pie.fill"; color: Theme.purple; gradientTo: Theme.pink; gradientVertical: true; size: 60 }
            Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Analyze Your Disk"; color: Theme.white; font: Theme.sectionHeader }
            Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "See what's taking up space on your main drive"; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
            AppButton { objectName: "startAnalysisButton"; Layout.alignment: Qt.AlignHCenter; text: "Start Analysis"; style: "prominent"; tint: Theme.purple; onClicked: vm.refresh() }
            Item { Layout.fillHeight: true }
        }

        // Scanning state
        LoadingState {
            objectName: "analyzingState"
            visible: vm.categories.length === 0 && vm.isScanning
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 20
            size: 40
            text: "Analyzing disk usage..."
            detail: "This may take a moment"
        }

        // Results
        ScrollView {
            id: results
            visible: vm.categories.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

            ColumnLayout {
                x: 16
                width: results.availableWidth - 32
                spacing: 24

                Item { implicitHeight: 0 }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: figures.implicitWidth + 20
                        implicitHeight: figures.implicitHeight + 20
                        radius: 12
                        color: Qt.rgba(0.16, 0.16, 0.16, 1)
                        Row {
                            id: figures
                            anchors.centerIn: parent
                            spacing: 24
                            Repeater {
                                model: [
                                    { v: vm.usedText, l: "Used", c: Theme.orange, n: "usedFigure" },
                                    { v: vm.freeText, l: "Free", c: Theme.green, n: "freeFigure" },
                                    { v: vm.totalText, l: "Total", c: Theme.white, n: "totalFigure" }
                                ]
                                Column {
                                    id: figure
                                    required property var modelData
                                    // Whole pixels, so the next figure's words
                                    // start on a pixel and draw sharp.
                                    width: Math.ceil(implicitWidth)
                                    spacing: 2
                                    Text { objectName: figure.modelData.n; textFormat: Text.PlainText; text: figure.modelData.v; color: Theme.readableOn(figure.modelData.c, Qt.rgba(0.16, 0.16, 0.16, 1)); font: Theme.font(Theme.headlineSize, Font.Bold) }
                                    Text { textFormat: Text.PlainText; text: figure.modelData.l; color: Theme.readableOn(Theme.gray, Qt.rgba(0.16, 0.16, 0.16, 1)); font: Theme.font(Theme.caption2Size) }
                                }
                            }
                        }
                    }
                    InteractivePieChart {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 220
                        Layout.topMargin: 4
                        Layout.bottomMargin: 4
                        model: vm
                    }
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

                // Legend
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text { textFormat: Text.PlainText; text: "Breakdown by Category"; color: Theme.white; font: Theme.sectionHeader }
                    Text { textFormat: Text.PlainText; text: "Click a category to see details"; color: Theme.gray; font: Theme.font(Theme.captionSize) }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        rowSpacing: 8
                        columnSpacing: 8
                        // By position, so a new scan's figures update the
                        // rows in place: rows rebuilt inside the grid's layout
                        // can be measured after they are freed (Qt 6.4).
                        Repeater {
                            model: vm.categories.length
                            Rectangle {
                                id: legendRow
                                required property int index
                                readonly property var modelData: vm.categories[index]
                                    ?? ({ id: "", name: "", color: "gray", sizeText: "", percentText: "", hasPath: false })
                                objectName: "legendRow_" + legendRow.modelData.name
                                readonly property bool hovered: vm.hoveredCategory === legendRow.modelData.id
                                Layout.fillWidth: true
                                Layout.preferredWidth: 10
                                implicitHeight: rowContent.implicitHeight + 16
                                radius: 8
                                color: hovered ? Theme.withAlpha(Theme.white, 0.15) : Qt.rgba(0.16, 0.16, 0.16, 1)
                                Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                                scale: hovered ? 1.02 : 1.0
                                Behavior on scale { SpringAnimation { spring: 5; damping: 0.8 } }
                                opacity: legendRow.modelData.hasPath ? 1 : 0.75
                                // Rows that open a folder take the focus; Return or
                                // Space opens it as a click does.
                                activeFocusOnTab: legendRow.modelData.hasPath
                                Accessible.role: Accessible.Button
                                Accessible.name: legendRow.modelData.name
                                Keys.onPressed: (event) => {
                                    if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
                                        return
                                    vm.drillDownInto(legendRow.modelData.id)
                                    event.accepted = true
                                }
                                onActiveFocusChanged: if (activeFocus) screen.reveal(legendRow)
                                FocusRing { radius: legendRow.radius }
                                RowLayout {
                                    id: rowContent
                                    anchors.fill: parent
                                    anchors.margins: 8
                                    spacing: 10
                                    Rectangle { implicitWidth: 16; implicitHeight: 16; radius: 4; color: Theme.named(legendRow.modelData.color) }
                                    Column {
                                        Layout.fillWidth: true
                                        Text { textFormat: Text.PlainText; text: legendRow.modelData.name; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Medium); elide: Text.ElideRight; width: parent.width }
                                        Text { textFormat: Text.PlainText; text: legendRow.modelData.sizeText; color: Theme.grayOn(Theme.over(Theme.withAlpha(legendRow.color, legendRow.opacity), Qt.rgba(0.16, 0.16, 0.16, 1)), legendRow.opacity); font: Theme.font(Theme.caption2Size) }
                                    }
                                    Text { objectName: "legendPercent"; textFormat: Text.PlainText; text: legendRow.modelData.percentText; color: Theme.readableOn(Theme.named(legendRow.modelData.color), Qt.rgba(0.16, 0.16, 0.16, 1)); font: Theme.font(Theme.captionSize, Font.Bold) }
                                    SymbolIcon { visible: legendRow.modelData.hasPath; name: "chevron.right"; color: Theme.gray; size: Theme.captionSize }
                                }
                                // Rows without a folder cannot be opened but still share
                                // the highlight with their slice.
                                MouseArea {
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    acceptedButtons: legendRow.modelData.hasPath ? Qt.LeftButton : Qt.NoButton
                                    cursorShape: legendRow.modelData.hasPath ? Qt.PointingHandCursor : Qt.ArrowCursor
                                    onEntered: vm.hoveredCategory = legendRow.modelData.id
                                    onExited: vm.leaveCategory(legendRow.modelData.id)
                                    onClicked: vm.drillDownInto(legendRow.modelData.id)
                                }
                            }
                        }
                    }
                }
                Item { implicitHeight: 8 }
            }
        }
    }

    // Drill-down sheet
    AppSheet {
        id: drillSheet
        objectName: "drillDownSheet"
        width: Math.min(1000, screen.width - 20)
        height: Math.min(650, screen.height - 20)
        padding: 0
        visible: vm.showDrillDown
        onClosed: vm.showDrillDown = false
        background: Rectangle { color: Theme.black; radius: 10; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: drillHeader.implicitHeight + 2 * drillHeader.anchors.margins
                color: Theme.withAlpha(Theme.black, 0.3)
                RowLayout {
                    id: drillHeader
                    anchors.fill: parent
                    anchors.margins: 16
                    AppButton { objectName: "drillDoneButton"; text: "Done"; small: true; onClicked: vm.showDrillDown = false }
                    Item { Layout.fillWidth: true }
                    Text { objectName: "drillTitle"; textFormat: Text.PlainText; text: vm.drillDownTitle; color: Theme.white; font: Theme.font(Theme.headlineSize) }
                    Item { Layout.fillWidth: true }
                    Text { textFormat: Text.PlainText; text: vm.drillDownSizeText; color: Theme.gray; font: Theme.font(Theme.subheadlineSize) }
                    AbstractButton {
                        id: clearAll
                        objectName: "clearAllButton"
                        visible: vm.canDeleteItems && vm.drillDownItems.length > 0
                        // Entries on their way to the Trash are not asked about again.
                        enabled: !vm.isDeleting
                        opacity: enabled ? 1 : 0.4
                        implicitWidth: clearText.implicitWidth + 24
                        implicitHeight: clearText.implicitHeight + 12
                        background: Rectangle { radius: height / 2; color: Theme.destructiveFill; opacity: clearAll.down ? 0.8 : 1 }
                        contentItem: Item {
                            Text { id: clearText; textFormat: Text.PlainText; anchors.centerIn: parent; text: vm.isDeleting ? "Clearing…" : "Clear All"; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Bold) }
                        }
                        onClicked: vm.clearAll()
                        focusPolicy: Qt.TabFocus
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Accessible.role: Accessible.Button
                        Accessible.name: clearText.text
                        Accessible.onPressAction: clicked()
                        FocusRing { radius: height / 2 }
                    }
                }
            }
            Text {
                visible: vm.deleteError !== ""
                Layout.fillWidth: true
                Layout.margins: 8
                textFormat: Text.PlainText
                text: vm.deleteError
                color: Theme.orange
                wrapMode: Text.Wrap
                font: Theme.font(Theme.captionSize)
            }
            LoadingState {
                objectName: "drillLoadingState"
                visible: vm.isDrillingDown
                Layout.fillWidth: true
                Layout.fillHeight: true
                size: 30
                text: "Loading..."
            }
            Item {
                visible: !vm.isDrillingDown && vm.drillDownItems.length === 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "No items found"; color: Theme.gray; font: Theme.font(Theme.bodySize) }
            }
            ListView {
                objectName: "drillDownList"
                visible: !vm.isDrillingDown && vm.drillDownItems.length > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: vm.drillDownItems
                ScrollBar.vertical: ScrollBar {}
                delegate: RowLayout {
                    id: drillRow
                    required property var modelData
                    width: ListView.view.width - 24
                    Accessible.role: Accessible.ListItem
                    Accessible.name: drillRow.modelData.name
                    x: 12
                    height: 44
                    spacing: 10
                    SymbolIcon { name: drillRow.modelData.isDirectory ? "folder.fill" : "doc.fill"; color: drillRow.modelData.isDirectory ? Theme.blue : Theme.gray; size: 16 }
                    Column {
                        Layout.fillWidth: true
                        Text { textFormat: Text.PlainText; text: drillRow.modelData.name; color: Theme.white; elide: Text.ElideRight; width: parent.width; font: Theme.font(Theme.bodySize) }
                        Text { textFormat: Text.PlainText; text: drillRow.modelData.path; color: Theme.gray; elide: Text.ElideMiddle; width: parent.width; font: Theme.font(Theme.captionSize) }
                    }
                    Text { textFormat: Text.PlainText; text: drillRow.modelData.sizeText; color: Theme.orange; font: Theme.font(Theme.subheadlineSize) }
                    SymbolButton {
                        accessibleName: "Delete " + drillRow.modelData.name
                        objectName: "drillTrashButton"
                        visible: vm.canDeleteItems
                        enabled: !vm.isDeleting
                        symbol: "trash"
                        tint: Theme.withAlpha(Theme.red, 0.7)
                        size: 14
                        onClicked: vm.requestDelete(drillRow.modelData.id)
                    }
                }
            }
        }
    }

    AppAlert {
        id: deleteConfirm
        objectName: "deleteCacheConfirm"
        title: "Delete Cache?"
        message: vm.deleteConfirmMessage
        cancelText: "Cancel"
        acceptText: "Move to Trash"
        destructive: true
        onAccepted: vm.confirmDelete()
    }
}
