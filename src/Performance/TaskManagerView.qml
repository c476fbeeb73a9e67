pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The process monitor sheet: the user's programs using the most memory, with
// force quit after a confirmation.
AppSheet {
    id: sheet
    title: "Process Monitor"
    property var selectedProcess: null
    property bool showConfirmKill: false
    width: Math.min(900, parent ? parent.width - 40 : 900)
    height: Math.min(600, parent ? parent.height - 40 : 600)
    padding: 0

    onOpened: ProcessMonitorService.fetchRunningProcesses()

    background: Rectangle { color: Theme.windowBackground; radius: 12; border.color: Theme.menuBorder }

    contentItem: ColumnLayout {
        spacing: 0
        // The band follows the sheet's rounded top and meets the list square.
        Item {
            objectName: "processMonitorHeader"
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 32
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + radius
                color: Theme.withAlpha(Theme.black, 0.4)
                radius: 12
            }
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 16
                Text { textFormat: Text.PlainText; text: "Process Monitor"; color: Theme.white; font: Theme.sectionHeader }
                Item { Layout.fillWidth: true }
                SymbolButton {
                    objectName: "refreshProcessesButton"
                    symbol: "arrow.clockwise"
                    tint: Theme.blue
                    tip: "Refresh Processes"
                    onClicked: ProcessMonitorService.fetchRunningProcesses()
                }
                // The cross of a 14-point glyph on a faint white disc, 8
                // points around it; the symbol draws its cross in half its
                // box, so it is drawn in 20 to span 10 to 11 like the glyph.
                SymbolButton {
                    objectName: "closeProcessMonitorButton"
                    Layout.leftMargin: 8
                    symbol: "xmark"
                    size: 20
                    implicitWidth: 14 + 16
                    implicitHeight: 14 + 16
                    tint: Theme.withAlpha(Theme.white, 0.8)
                    tip: "Close"
                    background: Rectangle { radius: width / 2; color: Theme.withAlpha(Theme.white, 0.15) }
                    onClicked: sheet.close()
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 5
            SymbolIcon { name: "info.circle"; color: Theme.yellow; size: 12 }
            Text {
                textFormat: Text.PlainText
                text: "These are the apps using the most memory right now."
                color: Theme.grayOn(Theme.windowBackground)
                font: Theme.font(Theme.captionSize)
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "processMonitorMessage"
                visible: text !== ""
                textFormat: Text.PlainText
                text: ProcessMonitorService.message
                color: Theme.orange
                font: Theme.font(Theme.captionSize, Font.Medium)
            }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ListView {
                id: list
                objectName: "processList"
                topMargin: 8
                bottomMargin: 8
                spacing: 1
                // Tab stops at the list and the arrows walk its rows; the
                // framed row shows its Force Quit, which Delete and Return press.
                activeFocusOnTab: true
                FocusedList { view: list; radius: 6 }
                Keys.onPressed: (event) => {
                    const row = list.currentItem
                    // The Menu key or Shift+F10 shows the framed row's menu below it.
                    if (row && RowKeys.isMenuKey(event)) {
                        rowMenu.process = row.process
                        rowMenu.popup(row, 24, row.height)
                        event.accepted = true
                        return
                    }
                    if (!row || !(RowKeys.isOpenKey(event) || (event.key === Qt.Key_Delete && RowKeys.plain(event))))
                        return
                    event.accepted = true
                    if (row.process.isSystem !== true)
                        row.kill()
                }
                // Matched by pid, so a refresh or a force quit leaves the
                // list where it was.
                model: KeyedListModel { keyRole: "pid"; rows: ProcessMonitorService.processes }
                delegate: ProcessRow {
                    required property var modelData
                    width: list.width
                    process: modelData
                    keyboardCurrent: ListView.isCurrentItem && list.activeFocus
                    onKill: {
                        sheet.selectedProcess = modelData
                        sheet.showConfirmKill = true
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 40
                    visible: list.count === 0
                    text: "Loading processes..."
                    color: Theme.grayOn(Theme.windowBackground)
                    font: Theme.font(Theme.bodySize)
                }
            }
        }
    }

    AppMenu {
        id: rowMenu
        objectName: "processRowMenu"
        property var process: null
        AppMenuItem {
            text: "Force Quit"
            symbol: "xmark.circle.fill"
            destructive: true
            // A protected process is never offered, as its row shows a lock.
            enabled: rowMenu.process !== null && rowMenu.process.isSystem !== true
            onTriggered: {
                sheet.selectedProcess = rowMenu.process
                sheet.showConfirmKill = true
            }
        }
    }

    AppAlert {
        objectName: "forceQuitAlert"
        shown: sheet.showConfirmKill
        title: sheet.selectedProcess ? sheet.selectedProcess.forceQuitTitle : "Force Quit Process?"
        message: "You are about to force quit this process. Any unsaved data in this application will be lost."
        acceptText: "Force Quit"
        cancelText: "Cancel"
        destructive: true
        onAccepted: {
            sheet.showConfirmKill = false
            if (sheet.selectedProcess)
                ProcessMonitorService.forceKillProcess(sheet.selectedProcess.pid)
        }
        onRejected: sheet.showConfirmKill = false
    }
}
