pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The Duplicate Finder: the folder and minimum size, the scan with its
// progress, and the groups it found as cards, filtered by file name and
// ordered by wasted space or type. The logic lives in
// DuplicateScannerViewModel and the shared DuplicateService.
Item {
    id: view
    objectName: "duplicateScannerView"

    property var navigator

    readonly property bool scanning: DuplicateService.isScanning
    readonly property bool hasGroups: vm.hasGroups

    DuplicateScannerViewModel {
        id: vm
        objectName: "duplicateViewModel"
        onTrashFailed: (title, message) => {
            trashAlert.title = title
            trashAlert.message = message
            trashAlert.open()
        }
    }
    Component.onCompleted: vm.appear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header band
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 32
            color: Theme.withAlpha(Theme.black, 0.25)
            ColumnLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                RowLayout {
                    spacing: 12
                    Text { textFormat: Text.PlainText; text: "Duplicate Finder"; font: Theme.pageTitle; color: Theme.white }
                    DemoBadge {}
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        objectName: "wastedCapsule"
                        visible: view.hasGroups
                        implicitWidth: wastedText.implicitWidth + 20
                        implicitHeight: wastedText.implicitHeight + 8
                        radius: height / 2
                        color: Theme.withAlpha(Theme.orange, 0.2)
                        Text {
                            id: wastedText
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: "💾 " + DuplicateService.totalWastedSpaceFormatted + " in duplicates"
                            color: Theme.orange
                            font: Theme.sectionHeader
                        }
                    }
                    Rectangle {
                        objectName: "developerFilesBadge"
                        visible: DuplicateService.showDeveloperFiles
                        implicitWidth: devRow.implicitWidth + 16
                        implicitHeight: devRow.implicitHeight + 6
                        radius: height / 2
                        color: Theme.withAlpha(Theme.orange, 0.3)
                        HoverHandler { id: devHover }
                        ToolTip.visible: devHover.hovered
                        ToolTip.text: "Developer files (node_modules, .js, etc.) are being shown. Use caution - deleting these can break projects."
                        Row {
                            id: devRow
                            anchors.centerIn: parent
                            spacing: 4
                            SymbolIcon { name: "exclamationmark.triangle.fill"; color: Theme.orange; size: 11; anchors.verticalCenter: parent.verticalCenter }
                            Text { textFormat: Text.PlainText; text: "Dev Files Visible"; color: Theme.orange; font: Theme.font(Theme.captionSize, Font.DemiBold); anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                    AbstractButton {
                        objectName: "ignoredButton"
                        visible: DuplicateService.ignoredCount > 0
                        leftPadding: 10
                        rightPadding: 10
                        implicitHeight: 24
                        background: Rectangle { radius: height / 2; color: Theme.withAlpha(Theme.gray, 0.2) }
                        contentItem: Row {
                            spacing: 4
                            SymbolIcon { name: "eye.slash"; color: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.gray, 0.2), Theme.black)); size: 12; anchors.verticalCenter: parent.verticalCenter }
                            Text { textFormat: Text.PlainText; text: DuplicateService.ignoredCount + " ignored"; color: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.gray, 0.2), Theme.black)); font: Theme.font(Theme.calloutSize); anchors.verticalCenter: parent.verticalCenter }
                        }
                        onClicked: ignoredSheet.open()
                    }
                }

                RowLayout {
                    spacing: 12
                    ScanFolderBar {
                        Layout.fillWidth: true
                        pathText: vm.scanPathDisplay
                        startFolder: vm.scanPath
                        pickerTitle: "Select a folder to scan for duplicates"
                        onFolderChosen: (path) => vm.chooseFolder(path)
                    }
                    Rectangle {
                        implicitWidth: sizeRow.implicitWidth + 20
                        implicitHeight: sizeRow.implicitHeight + 8
                        radius: height / 2
                        color: Theme.withAlpha(Theme.white, 0.06)
                        // The slider is small: the ring frames the whole capsule.
                        FocusRing { target: slider; radius: height / 2 }
                        RowLayout {
                            id: sizeRow
                            anchors.centerIn: parent
                            spacing: 8
                            Text { textFormat: Text.PlainText; text: "Min Size:"; color: Theme.gray; font: Theme.font(Theme.calloutSize) }
                            Slider {
                                id: slider
                                objectName: "minSizeSlider"
                                focusPolicy: Qt.TabFocus
                                Accessible.name: "Min Size"
                                Layout.preferredWidth: 50
                                // As high as its handle: with no height of its
                                // own it could be neither hit nor found.
                                Layout.preferredHeight: 14
                                containmentMask: HitArea { target: slider }
                                from: 1
                                to: 100
                                stepSize: 1
                                snapMode: Slider.SnapAlways
                                value: vm.minSizeMB
                                onMoved: vm.minSizeMB = Math.round(value)
                                background: Rectangle {
                                    x: slider.leftPadding
                                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                                    width: slider.availableWidth
                                    height: 4
                                    radius: 2
                                    color: Theme.withAlpha(Theme.white, 0.2)
                                    Rectangle { width: slider.visualPosition * parent.width; height: parent.height; radius: 2; color: Theme.purple }
                                }
                                handle: Rectangle {
                                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                                    width: 14
                                    height: 14
                                    radius: 7
                                    color: slider.pressed ? Theme.gray : Theme.white
                                }
                            }
                            Text {
                                objectName: "minSizeText"
                                Layout.preferredWidth: 45
                                horizontalAlignment: Text.AlignRight
                                textFormat: Text.PlainText
                                text: vm.minSizeMB + " MB"
                                font.family: Theme.monoFamily
                                font.pixelSize: Theme.calloutSize
                                color: Theme.white
                            }
                        }
                    }
                    CapsuleButton {
                        objectName: "findDuplicatesButton"
                        enabled: !view.scanning
                        tint: view.scanning ? Theme.gray : Theme.purple
                        symbol: view.scanning ? "hourglass" : "doc.on.doc"
                        text: view.scanning ? "Scanning..." : "Find Duplicates"
                        onClicked: vm.startScan()
                    }
                    SegmentedControl {
                        objectName: "sortPicker"
                        visible: view.hasGroups
                        Layout.preferredWidth: 150
                        model: ["Size", "Type"]
                        currentIndex: vm.sortOrder
                        onActivated: (index) => vm.sortOrder = index
                    }
                }
            }
        }

        FilterBar {
            visible: view.hasGroups
            Layout.fillWidth: true
            viewModel: vm
        }

        // Progress band
        ColumnLayout {
            objectName: "progressBand"
            visible: view.scanning
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 6
            ProgressBar {
                id: progress
                Layout.fillWidth: true
                from: 0
                to: 1
                value: DuplicateService.scanProgress
                background: Rectangle { implicitHeight: 6; radius: 3; color: Theme.withAlpha(Theme.white, 0.1) }
                contentItem: Item {
                    implicitHeight: 6
                    Rectangle { width: progress.visualPosition * parent.width; height: parent.height; radius: 3; color: Theme.purple }
                }
            }
            Text { objectName: "statusText"; Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText; text: DuplicateService.statusMessage; color: Theme.gray; font: Theme.font(Theme.captionSize) }
        }

        // Main area
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "idleState"
                anchors.centerIn: parent
                visible: !view.hasGroups && !view.scanning
                spacing: 12
                SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "doc.on.doc.fill"; color: Theme.gray; size: 48 }
                Text { objectName: "idleText"; Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText; text: vm.idleText; color: Theme.gray; font: Theme.font(Theme.bodySize) }
            }

            ListView {
                id: cards
                objectName: "groupList"
                // Tab stops at the list and the arrow keys walk its rows, framed.
                activeFocusOnTab: true
                // Heard as itself until a row is current.
                Accessible.role: Accessible.List
                Accessible.name: "Duplicate groups"
                FocusedList { view: cards; radius: 8 }
                anchors.fill: parent
                visible: view.hasGroups || view.scanning
                clip: true
                spacing: 12
                topMargin: 12
                bottomMargin: 16
                leftMargin: 16
                rightMargin: 16
                model: vm.groups
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                delegate: DuplicateGroupCard {
                    width: cards.width - 32
                    onToggleRequested: vm.toggleExpanded(groupId)
                    onKeepNewestRequested: vm.keepNewest(groupId)
                    onDeleteAllRequested: vm.deleteAll(groupId)
                    onIgnoreRequested: vm.ignoreGroup(groupId)
                    onSkipRequested: vm.dismissGroup(groupId)
                    onPreviewRequested: (path) => vm.quickLook(path)
                    onRevealRequested: (path) => vm.reveal(path)
                    onDeleteFileRequested: (fileId) => vm.deleteFile(groupId, fileId)
                }
            }
        }
    }
    IgnoredDuplicatesSheet { id: ignoredSheet }

    AppAlert {
        id: trashAlert
        objectName: "duplicateTrashAlert"
        acceptText: "OK"
    }

    AppAlert {
        objectName: "ignoreListWarningAlert"
        title: "Ignored Duplicates Set Aside"
        message: DuplicateService.ignoreListWarning
        shown: DuplicateService.ignoreListWarning !== ""
        acceptText: "OK"
        onClosed: DuplicateService.clearIgnoreListWarning()
    }
}
