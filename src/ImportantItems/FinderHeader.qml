pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The finder's header. Before results: a rounded panel with the title, the
// drives, the search row with the scan button, and the watch keywords.
// With results: a dark strip with the drives and "New Scan", the search row,
// the extension options of the Custom and Developer categories, and a
// compact keyword block.
Item {
    id: header
    objectName: "finderHeader"
    required property ImportantItemsViewModel vm
    readonly property bool compact: vm.showResults
    // "Scan Now" pressed by keyboard: it goes with the full header as the
    // scan starts, and the screen hands the keyboard to what the scan found.
    signal scanStartedByKeyboard()
    function focusNewScan() {
        if (newScanButton.visible)
            newScanButton.forceActiveFocus(Qt.TabFocusReason)
    }
    // The search typed in goes on in the other header's field when the
    // header changes (a search from the field shows the results).
    onCompactChanged: {
        if (compact && fullSearch.typing)
            compactSearch.takeKeyboard()
        else if (!compact && compactSearch.typing)
            fullSearch.takeKeyboard()
    }

    implicitHeight: compact ? compactHeader.implicitHeight : fullHeader.implicitHeight + 32

    // ---- pieces shared by both layouts ----

    component CategoryMenu: FinderFilterMenu {
        objectName: "smartCategoryMenu"
        label: "Category"
        model: header.vm.smartCategories
        currentIndex: header.vm.smartCategory
        tint: Theme.blue
        onActivated: (index) => header.vm.smartCategory = index
    }
    component AgeMenu: FinderFilterMenu {
        objectName: "ageFilterMenu"
        label: "Age"
        model: header.vm.ageFilters
        currentIndex: header.vm.ageFilter
        tint: Theme.green
        onActivated: (index) => header.vm.ageFilter = index
    }
    component DriveChips: Repeater {
        model: header.vm.drives.availableDrives
        DriveSelectorChip {
            required property var modelData
            objectName: "driveChip_" + modelData.mountPath
            driveName: modelData.name
            isMainDrive: modelData.isMainDrive
            selected: modelData.selected
            onClicked: header.vm.drives.toggleDrive(modelData.mountPath)
        }
    }

    // ---- full header ----

    Rectangle {
        id: fullPanel
        objectName: "fullHeaderPanel"
        visible: !header.compact
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: fullHeader.implicitHeight + 32
        radius: 16
        color: Theme.withAlpha(Theme.white, 0.05)

        ColumnLayout {
            id: fullHeader
            anchors { fill: parent; margins: 16 }
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                Text {
                    id: finderTitle
                    textFormat: Text.PlainText
                    objectName: "finderTitle"
                    Layout.alignment: Qt.AlignTop
                    text: "Farsift™"
                    color: Theme.white
                    font: Theme.font(Theme.title2Size, Font.Bold)
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.round(Theme.title2Size * 0.7)
                }
                Item { Layout.fillWidth: true }
                // Drives cockpit
                Rectangle {
                    id: cockpitFrame
                    objectName: "drivesCockpit"
                    // What the row leaves beside the title: the chips scroll
                    // inside it, never past the panel's edge.
                    readonly property real room: Math.max(0, parent.width - finderTitle.implicitWidth - 2 * parent.spacing)
                    implicitWidth: cockpit.implicitWidth + 24
                    implicitHeight: Math.max(cockpit.implicitHeight + 8, 24)
                    radius: 12
                    color: Theme.withAlpha(Theme.black, 0.2)
                    RowLayout {
                        id: cockpit
                        anchors.centerIn: parent
                        spacing: 8
                        visible: header.vm.drives.availableDrives.length > 0
                        Text { id: cockpitLabel; textFormat: Text.PlainText; text: "Drives:"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
                        AbstractButton {
                            id: refresh
                            objectName: "refreshDrivesButton"
                            leftPadding: 10; rightPadding: 10; topPadding: 6; bottomPadding: 6
                            focusPolicy: Qt.TabFocus
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            Accessible.role: Accessible.Button
                            Accessible.name: "Refresh Drives"
                            Accessible.onPressAction: clicked()
                            FocusRing { radius: 8 }
                            contentItem: RowLayout {
                                spacing: 4
                                SymbolIcon { name: "arrow.clockwise"; color: Theme.blue; size: 11 }
                                Text { textFormat: Text.PlainText; text: "REFRESH DRIVES"; color: Theme.blue; font: Theme.font(Theme.captionSize, Font.Bold) }
                            }
                            background: Rectangle { radius: 8; color: Theme.withAlpha(Theme.blue, 0.1) }
                            onClicked: header.vm.drives.discoverDrives()
                        }
                        Rectangle { implicitWidth: 1; implicitHeight: 12; color: Theme.withAlpha(Theme.white, 0.1) }
                        Flickable {
                            id: driveScroller
                            objectName: "driveChipScroller"
                            readonly property real fixedWidth: 24 + cockpitLabel.implicitWidth + refresh.implicitWidth + 1 + 3 * cockpit.spacing
                            readonly property bool scrolls: driveRow.implicitWidth > width + 0.5
                            Layout.preferredWidth: Math.max(0, Math.min(400, driveRow.implicitWidth, cockpitFrame.room - fixedWidth))
                            // Room under the chips for the bar while they scroll.
                            Layout.preferredHeight: driveRow.implicitHeight + (scrolls ? chipBar.implicitHeight : 0)
                            contentWidth: driveRow.implicitWidth
                            ScrollBar.horizontal: ScrollBar {
                                id: chipBar
                                objectName: "driveChipScrollBar"
                                policy: driveScroller.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                            }
                            flickableDirection: Flickable.HorizontalFlick
                            boundsBehavior: Flickable.StopAtBounds
                            clip: true
                            // A chip reached by Tab scrolls into sight.
                            readonly property FocusFollower follower: FocusFollower { flickable: driveScroller; margin: 0 }
                            Row {
                                id: driveRow
                                spacing: 8
                                DriveChips {}
                            }
                        }
                    }
                }
            }

            // Action row
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Item { Layout.fillWidth: true }
                CategoryMenu {}
                FinderSearchCapsule { id: fullSearch; vm: header.vm; fieldWidth: 300 }
                AgeMenu {}
                AbstractButton {
                    id: scanButton
                    objectName: "scanNowButton"
                    readonly property bool scanning: header.vm.isScanning
                    implicitWidth: 120
                    implicitHeight: 32
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Accessible.role: Accessible.Button
                    Accessible.name: scanning ? "Stop" : "Scan Now"
                    Accessible.onPressAction: clicked()
                    FocusRing { radius: height / 2 }
                    contentItem: RowLayout {
                        spacing: 6
                        Item { Layout.fillWidth: true }
                        SymbolIcon { name: scanButton.scanning ? "stop.fill" : "play.fill"; color: Theme.white; size: 11 }
                        Text {
                            objectName: "scanButtonTitle"
                            textFormat: Text.PlainText
                            text: scanButton.scanning ? "Stop" : "Scan Now"
                            color: Theme.white
                            font: Theme.font(Theme.subheadlineSize, Font.Bold)
                        }
                        Item { Layout.fillWidth: true }
                    }
                    background: Item {
                        SoftShadow {
                            objectName: "scanButtonShadow"
                            anchors.fill: parent
                            color: Theme.withAlpha(scanButton.scanning ? Theme.red : Theme.blue, 0.3)
                            radius: 8
                            offsetY: 3
                            cornerRadius: height / 2
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: Theme.fillForWhiteText(scanButton.scanning ? Theme.red : Theme.blue) }
                                GradientStop {
                                    position: 1
                                    color: scanButton.scanning ? Theme.withAlpha(Theme.fillForWhiteText(Theme.red), 0.7) : Theme.fillForWhiteText(Theme.cyan)
                                }
                            }
                        }
                    }
                    onClicked: {
                        if (scanning) {
                            header.vm.stopScan()
                            return
                        }
                        const byKeyboard = activeFocus
                        header.vm.startScan()
                        if (byKeyboard)
                            header.scanStartedByKeyboard()
                    }
                }
                Item { Layout.fillWidth: true }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: keywordsRow.implicitHeight + 20
                radius: 10
                color: Theme.withAlpha(Theme.white, 0.03)
                WatchlistKeywordsRow {
                    id: keywordsRow
                    anchors { fill: parent; margins: 10 }
                    vm: header.vm
                }
            }
        }
    }

    // ---- compact header ----

    Rectangle {
        visible: header.compact
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: compactHeader.implicitHeight
        color: Theme.withAlpha(Theme.black, 0.4)
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.withAlpha(Theme.white, 0.1) }

        ColumnLayout {
            id: compactHeader
            anchors { left: parent.left; right: parent.right; top: parent.top }
            spacing: 0

            // Drives strip
            RowLayout {
                objectName: "drivesStrip"
                visible: header.vm.drives.availableDrives.length > 0
                Layout.fillWidth: true
                Layout.margins: 8
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 12
                RowLayout {
                    spacing: 4
                    Text { textFormat: Text.PlainText; text: "Drives:"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
                    SymbolButton {
                        accessibleName: "Refresh Drives"
                        objectName: "compactRefreshDrives"
                        symbol: "arrow.clockwise.circle.fill"
                        tint: Theme.secondaryText
                        size: 12
                        onClicked: header.vm.drives.discoverDrives()
                    }
                }
                FlowLayout {
                    Layout.fillWidth: true
                    itemSpacing: 8
                    DriveChips {}
                }
                AbstractButton {
                    id: newScanButton
                    objectName: "newScanButton"
                    leftPadding: 10; rightPadding: 10; topPadding: 4; bottomPadding: 4
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Accessible.role: Accessible.Button
                    Accessible.name: "New Scan"
                    Accessible.onPressAction: clicked()
                    FocusRing { radius: 6 }
                    containmentMask: HitArea { target: newScanButton }
                    contentItem: Text { textFormat: Text.PlainText; text: "New Scan"; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Bold) }
                    background: Rectangle { radius: 6; color: Theme.fillForWhiteText(Theme.blue) }
                    onClicked: header.vm.newScan()
                }
            }
            Rectangle {
                visible: header.vm.drives.availableDrives.length > 0
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.withAlpha(Theme.white, 0.1)
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    // A fixed width, so the search field starts at the same
                    // place whatever room the row has.
                    ColumnLayout {
                        objectName: "compactTitleBlock"
                        Layout.preferredWidth: 120
                        Layout.minimumWidth: 120
                        Layout.maximumWidth: 120
                        spacing: 0
                        Text { textFormat: Text.PlainText; text: "Farsift™"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
                        Text { textFormat: Text.PlainText; text: "Digital Haystack Scan"; color: Theme.orange; font: Theme.font(8, Font.Bold) }
                    }
                    // Gives up width before the menus beside it are pushed
                    // over the detail pane.
                    FinderSearchCapsule {
                        id: compactSearch
                        vm: header.vm
                        fieldWidth: 240
                        Layout.fillWidth: true
                        Layout.minimumWidth: 160
                        Layout.maximumWidth: 300
                    }
                    CategoryMenu { horizontalInset: 10; verticalInset: 8; cornerRadius: 8 }
                    AgeMenu { horizontalInset: 10; verticalInset: 8; cornerRadius: 8 }
                    Item { Layout.fillWidth: true }
                }

                // Options of the extension-based categories
                RowLayout {
                    objectName: "categoryOptionsRow"
                    visible: header.vm.isDeveloperCategory || header.vm.isCustomCategory
                    Layout.fillWidth: true
                    Layout.leftMargin: 32
                    spacing: 12

                    RowLayout {
                        objectName: "customExtensionRow"
                        visible: header.vm.isCustomCategory
                        spacing: 8
                        TextField {
                            objectName: "customExtensionField"
                            Accessible.name: "Extension"
                            Layout.preferredWidth: 80
                            placeholderText: "ext"
                            placeholderTextColor: Theme.secondaryText
                            color: Theme.white
                            font: Theme.font(Theme.bodySize)
                            text: header.vm.customExtension
                            onTextEdited: header.vm.customExtension = text
                            onAccepted: header.vm.submitCustomExtension()
                            background: Rectangle {
                                implicitHeight: 24
                                radius: 6
                                color: Theme.withAlpha(Theme.black, 0.35)
                                border.color: Theme.over(Theme.withAlpha(Theme.white, 0.2), color)
                            }
                            FocusRing { radius: 6; whileTyping: true }
                        }
                        SymbolButton {
                            accessibleName: "Recent Extensions"
                            id: recentButton
                            objectName: "recentExtensionsButton"
                            symbol: "clock.arrow.circlepath"
                            tint: Theme.secondaryText
                            size: 14
                            onClicked: recentMenu.popup(recentButton, 0, recentButton.height + 2)
                        }
                        AppMenu {
                            id: recentMenu
                            objectName: "recentExtensionsMenu"
                            AppMenuItem {
                                text: "Add Developer Pack"
                                symbol: "bolt.fill"
                                onTriggered: header.vm.addDeveloperPack()
                            }
                            AppMenuSeparator {}
                            AppMenuItem {
                                visible: header.vm.savedExtensions.length === 0
                                enabled: false
                                text: "No recent extensions"
                                font.italic: true
                            }
                            Instantiator {
                                model: header.vm.savedExtensions
                                delegate: AppMenuItem {
                                    required property string modelData
                                    text: modelData
                                    onTriggered: header.vm.pickRecentExtension(modelData)
                                }
                                onObjectAdded: (index, object) => recentMenu.insertItem(index + 3, object)
                                onObjectRemoved: (index, object) => recentMenu.removeItem(object)
                            }
                        }
                    }

                    Flickable {
                        objectName: "developerExtensionChips"
                        visible: header.vm.isDeveloperCategory
                        Layout.fillWidth: true
                        Layout.preferredHeight: devRow.implicitHeight
                        contentWidth: devRow.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        Row {
                            id: devRow
                            spacing: 6
                            Repeater {
                                model: header.vm.developerChips
                                AbstractButton {
                                    id: devChip
                                    required property var modelData
                                    objectName: "devChip_" + modelData.extension
                                    leftPadding: 8; rightPadding: 8; topPadding: 4; bottomPadding: 4
                                    focusPolicy: Qt.TabFocus
                                    Keys.onReturnPressed: clicked()
                                    Keys.onEnterPressed: clicked()
                                    readonly property int accessibleRole: Accessible.CheckBox
                                    Accessible.name: modelData.extension
                                    Accessible.checkable: true
                                    // Its own checked state, which Qt hands on to a screen reader; the
                                    // button is not checkable, so a click never flips it.
                                    checked: modelData.active
                                    Accessible.checked: modelData.active
                                    Accessible.onPressAction: clicked()
                                    FocusRing { radius: 8 }
                                    contentItem: Text {
                                        textFormat: Text.PlainText
                                        text: devChip.modelData.extension
                                        color: devChip.modelData.active ? Theme.cyan : Theme.secondaryOn(Theme.over(Theme.withAlpha(Theme.white, 0.05), Theme.black))
                                        font: Theme.font(Theme.caption2Size)
                                    }
                                    background: Rectangle {
                                        radius: 8
                                        color: devChip.modelData.active ? Theme.withAlpha(Theme.blue, 0.3) : Theme.withAlpha(Theme.white, 0.05)
                                    }
                                    onClicked: header.vm.toggleDeveloperExtension(modelData.extension)
                                }
                            }
                        }
                    }
                    Item { Layout.fillWidth: true; visible: header.vm.isCustomCategory }
                }

                // Compact keyword block
                Rectangle {
                    objectName: "compactKeywordBlock"
                    visible: header.vm.allKeywords.length > 0
                    Layout.fillWidth: true
                    implicitHeight: block.implicitHeight + 24
                    radius: 12
                    color: Theme.withAlpha(Theme.white, 0.03)
                    ColumnLayout {
                        id: block
                        anchors { fill: parent; margins: 12 }
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            Text { textFormat: Text.PlainText; text: "Watchlist Keywords"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize, Font.Bold) }
                            Item { Layout.fillWidth: true }
                            RowLayout {
                                spacing: 12
                                AppButton {
                                    objectName: "compactSelectAll"
                                    style: "plain"
                                    text: "All"
                                    font: Theme.font(Theme.caption2Size)
                                    onClicked: header.vm.selectAllKeywords()
                                }
                                AppButton {
                                    objectName: "compactClearAll"
                                    style: "plain"
                                    text: "None"
                                    font: Theme.font(Theme.caption2Size)
                                    onClicked: header.vm.clearAllKeywords()
                                }
                                Rectangle { implicitWidth: 1; implicitHeight: 12; color: Theme.withAlpha(Theme.white, 0.1) }
                                SymbolButton {
                                    objectName: "compactManageKeywords"
                                    symbol: "gearshape.fill"
                                    tint: Theme.secondaryText
                                    size: 11
                                    tip: "Manage Keywords"
                                    onClicked: header.vm.keywordManager.showingKeywordManager = true
                                }
                            }
                        }
                        ScrollView {
                            id: compactScroll
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.min(110, compactChips.implicitHeight)
                            contentWidth: availableWidth
                            contentHeight: compactChips.implicitHeight
                            clip: true
                            ScrollBar.vertical.policy: contentHeight > height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                            FlowLayout {
                                id: compactChips
                                width: compactScroll.availableWidth - (compactScroll.contentHeight > compactScroll.height ? 12 : 0)
                                itemSpacing: 8
                                Repeater {
                                    model: header.vm.keywordChips
                                    KeywordChip {
                                        required property var modelData
                                        keyword: modelData.keyword
                                        selected: modelData.selected
                                        idleOpacity: 0.05
                                        onClicked: header.vm.toggleKeyword(modelData.keyword)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
