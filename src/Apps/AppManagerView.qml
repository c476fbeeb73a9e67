import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Tab 7: the installed applications, searched, filtered and sorted, each
// with its uninstall sheet. The screen owns its scanner.
Item {
    id: screen
    objectName: "appManagerView"

    property string selectedAppId: ""
    // The list takes up any shortfall of height, so the header and the
    // footer stay in the window on short screens.
    readonly property int layoutMinimumHeight: 360

    AppScannerService { id: appScanner; objectName: "appScanner" }
    AppManagerViewModel {
        id: vm
        objectName: "appManagerViewModel"
        scanner: appScanner
        onScrollToTopRequested: list.positionViewAtBeginning()
    }

    Component.onCompleted: vm.appear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- Header band
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 32
            color: Theme.withAlpha(Theme.black, 0.2)

            ColumnLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                RowLayout {
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        text: "App Manager"
                        font: Theme.font(Theme.title2Size, Font.Bold)
                        color: Theme.white
                    }
                    DemoBadge {}
                    Item { Layout.fillWidth: true }
                }

                RowLayout {
                    spacing: 8
                    SegmentedControl {
                        objectName: "filterPicker"
                        Layout.preferredWidth: 350
                        model: vm.filterLabels
                        currentIndex: vm.filterMode
                        onActivated: (index) => vm.filterMode = index
                    }
                    Item { Layout.fillWidth: true }
                    RowLayout {
                        spacing: 4
                        AppPicker {
                            objectName: "sortPicker"
                            label: "Sort"
                            Layout.preferredWidth: 120
                            model: vm.sortLabels
                            currentIndex: vm.sortOrder
                            onActivated: (index) => vm.sortOrder = index
                        }
                        SymbolButton {
                            objectName: "sortDirectionButton"
                            symbol: vm.sortAscending ? "chevron.up" : "chevron.down"
                            tint: Theme.gray
                            tip: vm.sortAscending ? "Ascending" : "Descending"
                            onClicked: vm.sortAscending = !vm.sortAscending
                        }
                    }
                    Rectangle {
                        Layout.preferredWidth: 200
                        implicitHeight: searchRow.implicitHeight + 16
                        radius: 8
                        color: Theme.withAlpha(Theme.white, 0.1)
                        FocusRing { target: searchField; radius: 8; whileTyping: true }
                        RowLayout {
                            id: searchRow
                            anchors.fill: parent
                            anchors.margins: 8
                            spacing: 6
                            SymbolIcon { name: "magnifyingglass"; color: Theme.gray; size: 14 }
                            TextField {
                                id: searchField
                                objectName: "searchField"
                                Layout.fillWidth: true
                                placeholderText: "Search apps..."
                                Accessible.name: "Search apps"
                                placeholderTextColor: Theme.gray
                                color: Theme.white
                                font: Theme.font(Theme.bodySize)
                                background: null
                                padding: 0
                                text: vm.searchText
                                onTextEdited: vm.searchText = text
                            }
                        }
                    }
                    SymbolButton {
                        accessibleName: "Refresh"
                        objectName: "refreshButton"
                        symbol: "arrow.clockwise"
                        tint: Theme.white
                        enabled: !appScanner.isScanning
                        onClicked: vm.refresh()
                    }
                }
            }
        }

        // ---- Content band
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            LoadingState {
                objectName: "scanningState"
                anchors.fill: parent
                visible: appScanner.isScanning
                size: 48
                text: appScanner.statusMessage
            }

            ListView {
                id: list
                objectName: "appList"
                // Tab stops at the list and the arrow keys walk its rows, framed.
                activeFocusOnTab: true
                FocusedList { view: list; radius: 8 }
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                visible: !appScanner.isScanning && vm.shownCount > 0
                clip: true
                model: vm
                // The bar stays while rows lie below the edge, and a row's
                // button reached by Tab scrolls into sight.
                ScrollBar.vertical: ScrollBar {
                    objectName: "appListScrollBar"
                    policy: list.contentHeight > list.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }
                readonly property FocusFollower follower: FocusFollower { flickable: list; margin: 0 }
                delegate: AppRow {
                    width: list.width
                    onUninstallRequested: (appId) => screen.openSheet(appId)
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.withAlpha(Theme.white, 0.06)
                    }
                }
            }

            ColumnLayout {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: !appScanner.isScanning && vm.shownCount === 0
                spacing: 16
                SymbolIcon { name: "app.dashed"; color: Theme.gray; size: 60; Layout.alignment: Qt.AlignHCenter }
                Text {
                    textFormat: Text.PlainText
                    text: "No apps found matching criteria"
                    font: Theme.font(Theme.headlineSize, Font.DemiBold)
                    color: Theme.gray
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }

        // ---- Footer band
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: footerText.implicitHeight + 32
            color: Theme.withAlpha(Theme.black, 0.1)
            Text {
                id: footerText
                objectName: "footerText"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: vm.shownCount + " apps shown"
                font: Theme.font(Theme.bodySize)
                color: Theme.gray
            }
        }
    }

    function openSheet(appId) {
        screen.selectedAppId = appId
        sheet.open()
    }

    AppSheet {
        id: sheet
        objectName: "uninstallSheetPopup"
        title: sheetLoader.item ? sheetLoader.item.heading : ""
        width: 500
        height: 650
        padding: 0
        closePolicy: sheetLoader.item && sheetLoader.item.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
        background: Rectangle {
            color: Theme.windowBackground
            radius: 12
            border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color)
        }
        onClosed: screen.selectedAppId = ""
        // A new sheet, with fresh state, for every presentation.
        contentItem: Loader {
            id: sheetLoader
            active: screen.selectedAppId !== ""
            sourceComponent: UninstallSheet {
                scanner: appScanner
                appId: screen.selectedAppId
                onDismissRequested: sheet.close()
            }
        }
    }
}
