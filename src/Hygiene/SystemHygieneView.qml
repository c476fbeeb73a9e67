pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Tab 12: scattered files by category, the Downloads folder and the user
// accounts, each handed on to the swipe review or listed here.
Rectangle {
    id: view
    objectName: "systemHygieneView"
    color: "transparent"

    property bool showCorralConfirmation: false
    property bool showingSwipe: false
    property bool showingDownloadsSwipe: false
    property bool showingRavaVozuvSettings: false
    property bool showCorralResult: false
    // The swipe review belongs to a subsystem above this one: the shell
    // hands in its service and its view.
    property var flickdeckService: null
    property Component swipeReview: null

    SystemHygieneViewModel { id: vm }

    // "Scan for Files" goes while it scans: pressed by keyboard, the keyboard
    // then goes on at the first tile it found, or back to the button when
    // nothing was found, never on past the tiles.
    property bool focusTilesAfterScan: false
    Connections {
        target: RavaVozuvService
        function onIsScanningChanged() {
            if (RavaVozuvService.isScanning || !view.focusTilesAfterScan)
                return
            view.focusTilesAfterScan = false
            Qt.callLater(view.focusFirstTile)
        }
    }
    function focusFirstTile() {
        for (let i = 0; i < tiles.count; ++i) {
            const tile = tiles.itemAt(i)
            if (tile && tile.visible && tile.enabled) {
                tile.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
        if (scanForFilesButton.visible)
            scanForFilesButton.forceActiveFocus(Qt.TabFocusReason)
    }

    Component.onCompleted: vm.appeared()

    component Panel: Rectangle {
        radius: 12
        color: Theme.withAlpha(Theme.black, 0.25)
        border.color: Theme.over(Theme.withAlpha(Theme.white, 0.08), color)
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 16
            color: Theme.withAlpha(Theme.black, 0.2)
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 8
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                Text { textFormat: Text.PlainText; text: "System Hygiene"; font: Theme.font(Theme.headlineSize, Font.Bold); color: Theme.white }
                Text { textFormat: Text.PlainText; text: "Clean up your computer"; font: Theme.metadata; color: Theme.gray }
                DemoBadge {}
                Item { Layout.fillWidth: true }
                SymbolButton {
                    objectName: "smartScanSettingsButton"
                    symbol: "gearshape"
                    tint: Theme.gray
                    tip: "Smart Scan Settings"
                    onClicked: view.showingRavaVozuvSettings = true
                }
                SymbolIcon { name: "bubbles.and.sparkles.fill"; size: Theme.title2Size + 4; color: Theme.calmBlue; gradientTo: Theme.transparentTeal }
            }
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 20

                Item { Layout.preferredHeight: 0 }

                // Scattered files
                Panel {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    implicitHeight: scattered.implicitHeight + 32
                    ColumnLayout {
                        id: scattered
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        RowLayout {
                            spacing: 8
                            SymbolIcon { name: "sparkles"; size: Theme.title2Size; color: Theme.purple }
                            Text { textFormat: Text.PlainText; text: "Find Scattered Files"; font: Theme.font(Theme.headlineSize, Font.Bold); color: Theme.white }
                            Item { Layout.fillWidth: true }
                            LoadingIndicator { objectName: "scatteredSpinner"; size: 16; visible: RavaVozuvService.isScanning; running: visible }
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "Scan your disk to find photos, videos, documents, and other files scattered across folders."
                            font: Theme.font(Theme.captionSize)
                            color: Theme.secondaryText
                            wrapMode: Text.WordWrap
                        }
                        AppButton {
                            id: scanForFilesButton
                            style: "prominent"
                            objectName: "scanForFilesButton"
                            visible: !vm.hasResults && !RavaVozuvService.isScanning
                            Layout.fillWidth: true
                            text: "Scan for Files"
                            symbol: "magnifyingglass"
                            tint: Theme.purple
                            small: true
                            onClicked: {
                                view.focusTilesAfterScan = activeFocus
                                vm.scanForFiles()
                            }
                        }
                        Rectangle {
                            objectName: "deepCleanSection"
                            visible: vm.hasResults
                            Layout.fillWidth: true
                            implicitHeight: section.implicitHeight + 24
                            radius: 10
                            color: Theme.withAlpha(Theme.black, 0.25)
                            ColumnLayout {
                                id: section
                                anchors.fill: parent
                                anchors.margins: 12
                                spacing: 12
                                Text { textFormat: Text.PlainText; text: "Deep Clean Categories"; font: Theme.font(Theme.headlineSize, Font.DemiBold); color: Theme.white }
                                Grid {
                                    id: tileGrid
                                    Layout.fillWidth: true
                                    columns: 4
                                    rowSpacing: 8
                                    columnSpacing: 8
                                    // A fixed number of tiles, so a new result never rebuilds them.
                                    Repeater {
                                        id: tiles
                                        model: 10
                                        RavaVozuvCategoryButton {
                                            required property int index
                                            readonly property var tileData: vm.categoryTiles[index]
                                            objectName: "tile_" + tileData.category
                                            width: (tileGrid.width - 3 * tileGrid.columnSpacing) / 4
                                            category: tileData.category
                                            symbol: tileData.icon
                                            tint: Theme.named(tileData.color)
                                            fileCount: tileData.fileCount
                                            sizeText: tileData.sizeText
                                            enabled: tileData.enabled
                                            onClicked: view.flickdeckService.loadRavaVozuvCategory(tileData.category)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 16

                    // Downloads
                    Panel {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: Math.max(130, downloads.implicitHeight + 32)
                        ColumnLayout {
                            id: downloads
                            anchors.fill: parent
                            anchors.margins: 16
                            spacing: 10
                            RowLayout {
                                spacing: 8
                                SymbolIcon { name: "tray.full.fill"; size: Theme.title3Size; color: Theme.blue }
                                Text { textFormat: Text.PlainText; text: "Downloads"; font: Theme.font(Theme.subheadlineSize, Font.Bold); color: Theme.white }
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: "Review and clean your Downloads folder—archive or discard."
                                font: Theme.font(Theme.caption2Size)
                                color: Theme.secondaryText
                                wrapMode: Text.WordWrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "corralStatus"
                                visible: ChaosCorralService.isCorrailing
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: ChaosCorralService.statusMessage
                                font: Theme.font(Theme.caption2Size)
                                color: Theme.gray
                                elide: Text.ElideMiddle
                            }
                            Item { Layout.fillHeight: true }
                            LoadingIndicator { size: 16; visible: ChaosCorralService.isCorrailing; running: visible }
                            RowLayout {
                                visible: !ChaosCorralService.isCorrailing
                                Layout.fillWidth: true
                                spacing: 8
                                AppButton {
                                    style: "prominent"
                                    small: true
                                    objectName: "reviewDownloadsButton"
                                    Layout.fillWidth: true
                                    text: "Review & Clean"
                                    tint: Theme.blue
                                    onClicked: view.flickdeckService.loadDownloads()
                                }
                                AppButton {
                                    objectName: "archiveDownloadsButton"
                                    text: "Archive…"
                                    small: true
                                    tip: "Move everything in Downloads to the link target drive"
                                    onClicked: view.showCorralConfirmation = true
                                }
                            }
                        }
                    }

                    // User accounts
                    Panel {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: Math.max(130, accounts.implicitHeight + 32)
                        ColumnLayout {
                            id: accounts
                            anchors.fill: parent
                            anchors.margins: 16
                            spacing: 10
                            RowLayout {
                                spacing: 8
                                SymbolIcon { name: "person.2.circle.fill"; size: Theme.title3Size; color: Theme.orange }
                                Text { textFormat: Text.PlainText; text: "User Accounts"; font: Theme.font(Theme.subheadlineSize, Font.Bold); color: Theme.white }
                                Item { Layout.fillWidth: true }
                                LoadingIndicator { size: 16; visible: ProfileAnalyzer.isScanning; running: visible }
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: "Find and archive old user accounts."
                                font: Theme.font(Theme.caption2Size)
                                color: Theme.secondaryText
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                            Column {
                                objectName: "accountRows"
                                visible: ProfileAnalyzer.profiles.length > 0
                                Layout.fillWidth: true
                                spacing: 4
                                Repeater {
                                    model: ProfileAnalyzer.profiles.slice(0, 3)
                                    RowLayout {
                                        id: profileRow
                                        required property var modelData
                                        width: parent.width
                                        spacing: 6
                                        Rectangle { width: 6; height: 6; radius: 3; color: profileRow.modelData.isCurrentUser ? Theme.green : Theme.gray }
                                        Text { textFormat: Text.PlainText; text: profileRow.modelData.username; font: Theme.font(Theme.caption2Size); color: Theme.white }
                                        Rectangle {
                                            visible: profileRow.modelData.isCurrentUser
                                            implicitWidth: you.implicitWidth + 6
                                            implicitHeight: you.implicitHeight + 2
                                            radius: height / 2
                                            color: Theme.green
                                            Text { id: you; textFormat: Text.PlainText; anchors.centerIn: parent; text: "YOU"; color: Theme.black; font: Theme.font(7, Font.Bold) }
                                        }
                                        Item { Layout.fillWidth: true }
                                        Text { textFormat: Text.PlainText; text: profileRow.modelData.sizeText; font: Theme.font(Theme.captionSize, Font.Bold); color: Theme.white }
                                    }
                                }
                            }
                            AppButton {
                                style: "prominent"
                                small: true
                                objectName: "scanAccountsButton"
                                visible: ProfileAnalyzer.profiles.length === 0 && !ProfileAnalyzer.isScanning
                                Layout.fillWidth: true
                                text: "Scan Accounts"
                                tint: Theme.orange
                                onClicked: ProfileAnalyzer.scanProfiles()
                            }
                            Item { Layout.fillHeight: true }
                        }
                    }
                }
                Item { Layout.preferredHeight: 4 }
            }
        }
    }

    Connections {
        target: view.flickdeckService
        function onQueueLoaded() {
            if (view.flickdeckService.currentSource === "systemHygiene")
                view.showingSwipe = true
            else
                view.showingDownloadsSwipe = true
        }
    }

    ViewSheet {
        id: swipeSheet
        objectName: "swipeSheet"
        title: "Flickdeck™"
        visible: view.showingSwipe || view.showingDownloadsSwipe
        width: (parent ? parent.width : 1280) * 0.92
        height: (parent ? parent.height : 720) * 0.92
        onClosed: { view.showingSwipe = false; view.showingDownloadsSwipe = false }
        // The swipe review is built when the sheet opens, not with the
        // screen; its "Done" closes the sheet.
        sourceComponent: view.swipeReview
        onViewLoaded: (item) => item.dismissable = true
        closesOnDismiss: false
        onDismissRequested: { view.showingSwipe = false; view.showingDownloadsSwipe = false }
    }

    RavaVozuvSettingsSheet {
        visible: view.showingRavaVozuvSettings
        viewModel: vm
        onClosed: view.showingRavaVozuvSettings = false
    }

    AppAlert {
        objectName: "corralConfirmation"
        shown: view.showCorralConfirmation
        title: "Corral Downloads?"
        message: "This will move ALL files from Downloads to your external drive.\nA single 'Archived' alias will remain."
        cancelText: "Cancel"
        acceptText: "Proceed"
        onClosed: view.showCorralConfirmation = false
        onAccepted: ChaosCorralService.corralDownloadsFromScreen()
    }

    AppAlert {
        id: corralResult
        objectName: "corralResult"
        title: "Downloads Archive"
        shown: view.showCorralResult
        onClosed: view.showCorralResult = false
        Connections {
            target: ChaosCorralService
            function onCorralFinished(ok, message) {
                corralResult.message = message
                view.showCorralResult = true
            }
        }
    }
}
