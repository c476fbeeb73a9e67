import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Tabs 13 and 15: the important-items finder. The header chooses what to
// look for; below it the start picture or the grouped results, and beside
// them the selected result's preview. The restricted data vault covers it
// all until the owner confirms and gives the account's password.
Rectangle {
    id: screen
    objectName: "importantItemsView"
    color: Theme.black

    property bool cryptoModeEnabled: false
    signal dismissRequested()
    // The start picture scales down and the result list and the detail pane
    // scroll on their own, so a short window never scrolls the whole page
    // (which slid it under the window's top edge when the focus moved).
    readonly property int layoutMinimumHeight: 520

    ImportantItemsViewModel {
        id: vm
        cryptoModeEnabled: screen.cryptoModeEnabled
        onDismissRequested: screen.dismissRequested()
    }
    readonly property alias viewModel: vm
    Component.onCompleted: vm.appear()

    readonly property var file: vm.selectedFile

    // A scan started by keyboard hands it on, once the scan ends, to the
    // results (the list is out of reach while it scans), or to "New Scan"
    // when nothing was found; never to whatever follows the gone button.
    property bool focusResultsAfterScan: false
    Connections {
        target: vm
        function onIsScanningChanged() {
            if (vm.isScanning || !screen.focusResultsAfterScan)
                return
            screen.focusResultsAfterScan = false
            screen.handOnToResults()
        }
    }
    readonly property bool listHasKeyboard: {
        const table = resultList.item as FinderResultList
        return table !== null && table.listView.activeFocus
    }
    // Once the list has taken the scan's end (it is out of reach until then).
    function handOnToResults() { Qt.callLater(screen.focusResults) }
    function focusResults() {
        const table = resultList.item as FinderResultList
        const list = table ? table.listView : null
        if (list && list.visible && list.enabled && list.count > 0) {
            list.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        finderHeader.focusNewScan()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // Main column; not drawn at all while the vault covers it whole.
        Item {
            id: mainArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !vault.visible || vault.opacity < 1

            ColumnLayout {
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom; leftMargin: 40 }
                // Room on the right for "Done" while it sits beside the full
                // header: the button as wide as it is drawn, its 16-point
                // inset, and a gap of 12 before the header's card.
                width: Math.min(1150, mainArea.width - 40 - (vm.showResults ? 0 : doneButton.width + 16 + 12))
                spacing: 0

                FinderHeader {
                    id: finderHeader
                    Layout.fillWidth: true
                    vm: vm
                    onScanStartedByKeyboard: {
                        screen.focusResultsAfterScan = vm.isScanning
                        if (!vm.isScanning)
                            screen.handOnToResults()
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 40
                    Layout.rightMargin: 40
                    implicitHeight: 1
                    color: Theme.withAlpha(Theme.white, 0.1)
                }

                // Start picture
                Item {
                    id: zeroArea
                    visible: !vm.showResults
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.bottomMargin: 20
                    ZeroStateView {
                        anchors.centerIn: parent
                        isScanning: vm.isScanning
                        isDeepSearch: vm.useDeepSearch
                        containerWidth: zeroArea.width
                        containerHeight: zeroArea.height
                        onTapped: vm.startScan()
                        onCancelRequested: vm.stopScan()
                    }
                }

                // Results
                ColumnLayout {
                    objectName: "resultArea"
                    visible: vm.showResults
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 24
                        Layout.rightMargin: 24
                        Layout.topMargin: 16
                        Layout.bottomMargin: 8
                        spacing: 8
                        Text {
                            objectName: "resultsTitle"
                            textFormat: Text.PlainText
                            text: "Results (" + vm.results.resultCount + ")"
                            color: Theme.white
                            font: Theme.font(Theme.title2Size, Font.Bold)
                        }
                        Rectangle {
                            objectName: "waitingBadge"
                            visible: vm.isDebouncing
                            implicitWidth: waiting.implicitWidth + 16
                            implicitHeight: waiting.implicitHeight + 8
                            radius: 8
                            color: Theme.withAlpha(Theme.orange, 0.2)
                            Text { id: waiting; textFormat: Text.PlainText; anchors.centerIn: parent; text: "⏱ Waiting..."; color: Theme.orange; font: Theme.font(Theme.captionSize) }
                        }
                        LoadingIndicator { size: 14; visible: vm.isScanning }
                        Item { Layout.fillWidth: true }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 40
                        Layout.rightMargin: 40
                        implicitHeight: 1
                        color: Theme.withAlpha(Theme.white, 0.1)
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        // Made only while the results show: the screen starts
                        // over on every visit while the engine keeps its
                        // results, and a hidden list cannot tell which of
                        // thousands of rows are in sight, so it made them all.
                        Loader {
                            id: resultList
                            objectName: "resultListLoader"
                            anchors.fill: parent
                            active: vm.showResults
                            visible: vm.results.resultCount > 0
                            // Results of a deep scan's first query show, out of
                            // reach, faded and without colour, until it ends.
                            opacity: vm.isScanning ? 0.3 : 1
                            enabled: !vm.isScanning
                            layer.enabled: vm.isScanning && GraphicsInfo.api !== GraphicsInfo.Software
                            layer.effect: DesaturateEffect {}
                            sourceComponent: FinderResultList { vm: screen.viewModel }
                        }
                        DesaturatedArea {
                            objectName: "resultsDesaturation"
                            anchors.fill: resultList
                            visible: resultList.visible && vm.isScanning && GraphicsInfo.api === GraphicsInfo.Software
                        }
                        Rectangle {
                            objectName: "scanningPanel"
                            anchors.fill: parent
                            visible: vm.isScanning
                            color: Theme.withAlpha(Theme.black, 0.1)
                            VisualEffectView {
                                anchors.centerIn: parent
                                implicitWidth: scanning.implicitWidth + 32
                                implicitHeight: scanning.implicitHeight + 16
                                radius: 12
                                material: "regular"
                                backdrop: resultList
                                ColumnLayout {
                                    id: scanning
                                    anchors.centerIn: parent
                                    spacing: 16
                                    LoadingIndicator { Layout.alignment: Qt.AlignHCenter; size: 30 }
                                    Text {
                                        textFormat: Text.PlainText
                                        text: "Searching for \"" + (vm.userQuery !== "" ? vm.userQuery : "Important Items") + "\"..."
                                        color: Theme.secondaryText
                                        font: Theme.font(Theme.headlineSize, Font.DemiBold)
                                    }
                                }
                            }
                        }
                        Rectangle {
                            objectName: "emptyResultsPanel"
                            anchors.fill: parent
                            visible: !vm.isScanning && vm.results.resultCount === 0
                            color: Theme.withAlpha(Theme.black, 0.2)
                            ColumnLayout {
                                anchors.centerIn: parent
                                spacing: 16
                                SymbolIcon {
                                    Layout.alignment: Qt.AlignHCenter
                                    Layout.bottomMargin: 8
                                    name: "magnifyingglass"
                                    color: Theme.withAlpha(Theme.secondaryText, 0.5)
                                    size: 64
                                }
                                Text {
                                    objectName: "emptyResultsTitle"
                                    Layout.alignment: Qt.AlignHCenter
                                    textFormat: Text.PlainText
                                    text: vm.userQuery !== "" ? "No results for \"" + vm.userQuery + "\"" : "No items found."
                                    color: Theme.secondaryText
                                    font: Theme.font(Theme.title2Size, Font.DemiBold)
                                }
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    textFormat: Text.PlainText
                                    text: vm.userQuery !== "" ? "Try a different keyword or check spelling."
                                                              : "Try adjusting your filters or checking other drives."
                                    // Secondary at 0.8 on the panel's dimmed black, lifted where it must be.
                                    color: Theme.readableOn(Theme.over(Theme.withAlpha(Theme.secondaryText, 0.8), Theme.black), Theme.black)
                                    font: Theme.font(Theme.subheadlineSize)
                                }
                                AppButton {
                                    objectName: "clearSearchResultsButton"
                                    visible: vm.userQuery !== ""
                                    Layout.alignment: Qt.AlignHCenter
                                    Layout.topMargin: 10
                                    text: "Clear Search"
                                    onClicked: vm.userQuery = ""
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            visible: vm.showResults
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.withAlpha(Theme.white, 0.1)
        }

        // Detail pane
        Rectangle {
            objectName: "detailPane"
            visible: vm.showResults
            Layout.fillHeight: true
            Layout.preferredWidth: Math.max(350, Math.min(600, screen.width * 0.36))
            color: Theme.withAlpha(Theme.white, 0.02)

          // The pane starts below "Done", which sits over its top right corner.
          Item {
            anchors.fill: parent
            anchors.topMargin: doneButton.height + 24
            EmptyPreviewPlaceholder { anchors.fill: parent; visible: !screen.file.id }
            // Built afresh for every selected file.
            Repeater {
                model: screen.file.id ? [screen.file.id] : []
                FilePreviewPane {
                    width: parent ? parent.width : 0
                    height: parent ? parent.height : 0
                    url: screen.file.url
                    name: screen.file.name
                    size: screen.file.size
                    matchedReasons: screen.file.matchedReasons
                    matchSnippets: screen.file.matchSnippets
                    creationDate: screen.file.creationDate
                    modificationDate: screen.file.modificationDate
                    previewActiveKeyword: vm.previewActiveKeyword
                    userQuery: vm.userQuery
                    selectedKeywords: vm.selectedKeywords
                    keywords: vm.paneKeywords
                    // A row chosen from the list by keys leaves the keyboard there.
                    viewerTakesKeyboard: vm.previewUrl === "" && !screen.listHasKeyboard
                    matchKeysEnabled: vm.previewUrl === ""
                    onPreviewRequested: (url) => vm.previewUrl = url
                    onActiveKeywordChosen: (keyword) => vm.previewActiveKeyword = keyword
                }
            }
          }
        }
    }

    AppButton {
        id: doneButton
        objectName: "finderDoneButton"
        // Under the closed vault there is nothing to be done with.
        visible: !vault.visible || vault.opacity < 1
        anchors { top: parent.top; right: parent.right; margins: 16 }
        text: "Done"
        onClicked: screen.dismissRequested()
    }

    KeywordManagerSheet { vm: vm }

    Loader {
        objectName: "previewOverlayLoader"
        anchors.fill: parent
        active: vm.previewUrl !== ""
        sourceComponent: PreviewOverlay {
            url: vm.previewUrl
            previewActiveKeyword: vm.previewActiveKeyword
            onCloseRequested: vm.previewUrl = ""
        }
    }

    // Fades out once the owner is let in; comes back at once when consent goes.
    PrivacyConsentOverlay {
        id: vault
        anchors.fill: parent
        z: 9999
        visible: opacity > 0
        vm: vm
        NumberAnimation { id: vaultFade; target: vault; property: "opacity"; to: 0; duration: 250; easing.type: Easing.InOutQuad }
        Connections {
            target: vm.vault
            function onHasCryptoConsentChanged() {
                if (vm.vault.hasCryptoConsent) {
                    vaultFade.start()
                } else {
                    vaultFade.stop()
                    vault.opacity = 1
                }
            }
        }
    }
}
