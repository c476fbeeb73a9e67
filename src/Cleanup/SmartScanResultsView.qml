import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The summary of a finished scan: count cards, a warning panel when a
// location could not be read, and the way to the System Junk screen. The
// holder binds `isPresented` and `selectedTab` back to its own state.
Rectangle {
    id: sheet
    objectName: "smartScanResultsView"
    property var cleanupService
    property bool isPresented: true
    property int selectedTab: 0

    readonly property string scanError: cleanupService ? cleanupService.scanError : ""
    readonly property bool isPermission: cleanupService ? cleanupService.scanErrorIsPermission : false

    implicitWidth: 560
    implicitHeight: 640
    color: Theme.withAlpha(Theme.black, 0.9)

    component ResultCard: Rectangle {
        id: card
        property string title
        property int count
        property string symbol
        property color tint
        Layout.fillWidth: true
        Layout.minimumWidth: 10
        implicitHeight: cardRow.implicitHeight + 32
        radius: 10
        color: Theme.withAlpha(Theme.white, 0.05)
        RowLayout {
            id: cardRow
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
            SymbolIcon { name: card.symbol; color: card.tint; size: Theme.title2Size + 6 }
            ColumnLayout {
                spacing: 2
                Text { textFormat: Text.PlainText; text: card.title; font: Theme.font(Theme.captionSize); color: Theme.gray }
                Text { textFormat: Text.PlainText; text: card.count + " items"; font: Theme.font(Theme.bodySize, Font.DemiBold); color: Theme.white }
            }
            Item { Layout.fillWidth: true }
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: 24

            SymbolIcon { Layout.alignment: Qt.AlignHCenter; Layout.topMargin: 40; name: "sparkles"; color: Theme.calmBlue; gradientTo: Theme.transparentTeal; gradientVertical: true; size: 60 }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: "Smart Scan Complete"
                font: Theme.font(Theme.titleSize, Font.Bold)
                color: Theme.white
            }

            Rectangle {
                objectName: "scanWarningPanel"
                visible: sheet.scanError !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: panel.implicitHeight + 32
                radius: 12
                color: Theme.withAlpha(Theme.white, 0.1)
                ColumnLayout {
                    id: panel
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    SymbolIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: sheet.isPermission ? "lock.shield.fill" : "exclamationmark.triangle.fill"
                        color: Theme.yellow
                        size: Theme.largeTitleSize + 8
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        textFormat: Text.PlainText
                        text: sheet.isPermission ? "Full Disk Access Required" : "Scan Incomplete"
                        font: Theme.font(Theme.headlineSize, Font.DemiBold)
                        color: Theme.white
                    }
                    Rectangle {
                        visible: sheet.isPermission
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: steps.implicitWidth + 32
                        implicitHeight: steps.implicitHeight + 8
                        radius: 8
                        color: Theme.withAlpha(Theme.black, 0.2)
                        Column {
                            id: steps
                            anchors.centerIn: parent
                            Repeater {
                                model: ["1. Click 'Open Settings' below.", "2. Find 'Kestrelvault' in the list.", "3. Turn the switch ON."]
                                Text { required property string modelData; textFormat: Text.PlainText; text: modelData; font: Theme.font(Theme.captionSize); color: Theme.withAlpha(Theme.white, 0.9) }
                            }
                        }
                    }
                    AppButton {
                        objectName: "openSettingsButton"
                        visible: sheet.isPermission
                        Layout.alignment: Qt.AlignHCenter
                        text: "Open Settings to Fix"
                        // This system has no per-application disk access pane.
                        enabled: false
                        ToolTip.visible: hovered
                        ToolTip.text: "Not available on this system"
                    }
                    Text {
                        visible: !sheet.isPermission
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: "Some items could not be scanned.\n" + sheet.scanError
                        font: Theme.font(Theme.captionSize)
                        color: Theme.withAlpha(Theme.white, 0.8)
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 16
                Text { textFormat: Text.PlainText; Layout.leftMargin: 16; text: "Scanned Areas"; font: Theme.font(Theme.headlineSize, Font.DemiBold); color: Theme.white }
                GridLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 12
                    ResultCard { objectName: "systemJunkCard"; title: "System Junk"; count: sheet.cleanupService ? sheet.cleanupService.systemJunkCount : 0; symbol: "trash.circle.fill"; tint: Theme.blue }
                    ResultCard { objectName: "largeFilesCard"; title: "Large Files"; count: sheet.cleanupService ? sheet.cleanupService.largeFilesCount : 0; symbol: "doc.circle.fill"; tint: Theme.purple }
                    ResultCard { objectName: "downloadsCard"; title: "Old Downloads"; count: sheet.cleanupService ? sheet.cleanupService.downloadsCount : 0; symbol: "arrow.down.circle.fill"; tint: Theme.green }
                    ResultCard { objectName: "duplicatesCard"; title: "Duplicates"; count: 0; symbol: "doc.on.doc.fill"; tint: Theme.gray }
                }
            }

            AbstractButton {
                objectName: "reviewResultsButton"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: contentItem.implicitHeight + 32
                background: Rectangle { radius: 12; color: Theme.fillForWhiteText(Theme.blue) }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: "Review Results"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: Theme.font(Theme.headlineSize, Font.DemiBold)
                    color: Theme.white
                }
                onClicked: {
                    sheet.isPresented = false
                    sheet.selectedTab = Screens.SystemJunk
                }
            }

            AbstractButton {
                objectName: "dismissButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 40
                implicitWidth: contentItem.implicitWidth + 16
                implicitHeight: contentItem.implicitHeight + 8
                background: null
                contentItem: Text { textFormat: Text.PlainText; text: "Dismiss"; color: Theme.gray; font: Theme.font(Theme.bodySize) }
                onClicked: sheet.isPresented = false
            }
        }
    }
}
