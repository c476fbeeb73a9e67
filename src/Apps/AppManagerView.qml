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

    // A rescan makes the rows anew: the framed row stays on its application.
    property string framedPath: ""
    Connections {
        target: appScanner
        function onIsScanningChanged() {
            if (appScanner.isScanning)
                screen.framedPath = vm.pathAt(list.currentIndex)
            else if (screen.framedPath !== "")
                Qt.callLater(screen.reframe)
        }
    }
    function reframe() {
        const at = vm.rowOfPath(screen.framedPath)
        screen.framedPath = ""
        if (at >= 0)
            list.currentIndex = at
    }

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
                    SearchField {
                        id: searchBox
                        Layout.preferredWidth: 200
                        spacing: 6
                        placeholderText: "Search apps..."
                        accessibleName: "Search apps"
                        text: vm.searchText
                        onTextEdited: vm.searchText = searchBox.text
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
                // The Menu key or Shift+F10 shows the framed row's menu; from a
                // row's own button, that row's.
                Keys.onPressed: (event) => {
                    if (list.currentItem && RowKeys.isMenuKey(event)) {
                        screen.openRowMenu(list.currentItem as AppRow)
                        event.accepted = true
                    }
                }
                delegate: AppRow {
                    id: appRow
                    width: list.width
                    onUninstallRequested: (appId) => screen.openSheet(appId)
                    Keys.onPressed: (event) => {
                        if (RowKeys.isMenuKey(event)) {
                            screen.openRowMenu(appRow)
                            event.accepted = true
                        }
                    }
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
                SymbolIcon { objectName: "emptyStateSymbol"; name: "app.dashed"; color: Theme.gray; size: 60; Layout.alignment: Qt.AlignHCenter }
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

    function openRowMenu(row: AppRow) {
        rowMenu.appId = row.appId
        rowMenu.canUninstall = row.canUninstall
        rowMenu.popup(row, 24, row.height)
    }

    AppMenu {
        id: rowMenu
        objectName: "appRowMenu"
        property string appId: ""
        property bool canUninstall: false
        AppMenuItem {
            text: "Uninstall"
            symbol: "trash"
            destructive: true
            enabled: rowMenu.canUninstall
            onTriggered: screen.openSheet(rowMenu.appId)
        }
    }

    ViewSheet {
        id: sheet
        objectName: "uninstallSheetPopup"
        title: (sheet.loadedView as UninstallSheet)?.heading ?? ""
        width: 500
        height: 650
        closePolicy: (sheet.loadedView as UninstallSheet)?.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
        background: Rectangle {
            color: Theme.windowBackground
            radius: 12
            border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color)
        }
        onClosed: screen.selectedAppId = ""
        // A new sheet, with fresh state, for every presentation.
        viewActive: screen.selectedAppId !== ""
        sourceComponent: UninstallSheet {
            scanner: appScanner
            appId: screen.selectedAppId
            onLeftoversStayed: (message) => {
                leftoversAlert.message = message
                leftoversAlert.open()
            }
        }
    }

    AppAlert {
        id: leftoversAlert
        objectName: "leftoversStayedAlert"
        title: "Some Leftovers Stayed"
        symbol: "exclamationmark.triangle.fill"
        acceptText: "OK"
    }
}
