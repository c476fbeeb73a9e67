import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The Trash and caches report, measured afresh each time it opens.
AppSheet {
    id: sheet
    objectName: "ghostReportView"
    title: "Ghost File Inspector"
    width: Math.min(1000, (parent ? parent.width : 1000) - 40)
    height: Math.min(650, (parent ? parent.height : 650) - 40)
    padding: 0
    onOpened: model.generateReport()

    GhostReportViewModel { id: model }

    background: Rectangle { color: "#1a1a1a"; radius: 10 }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: reportHeader.implicitHeight + 2 * reportHeader.anchors.margins
            color: Theme.withAlpha(Theme.black, 0.5)
            RowLayout {
                id: reportHeader
                anchors.fill: parent
                anchors.margins: 16
                Text { objectName: "reportTitle"; textFormat: Text.PlainText; text: "Ghost File Inspector"; color: Theme.white; font: Theme.sectionHeader }
                Item { Layout.fillWidth: true }
                AppButton { objectName: "closeReportButton"; text: "Close"; small: true; onClicked: sheet.close() }
            }
        }
        RowLayout {
            visible: model.isScanning
            Layout.margins: Theme.defaultPadding
            spacing: 8
            LoadingIndicator { size: 18 }
            Text { textFormat: Text.PlainText; text: "Analyzing Trash & Caches..."; color: Theme.gray; font: Theme.font(Theme.bodySize) }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: Theme.defaultPadding
            // The ring goes round the box, which stays in sight as the text scrolls.
            background: Rectangle {
                color: Theme.black
                radius: 8
                FocusRing { target: reportText; radius: 8; whileTyping: true }
            }
            TextArea {
                id: reportText
                objectName: "reportText"
                Accessible.name: "Report"
                readOnly: true
                selectByMouse: true
                text: model.report
                color: Theme.green
                font.family: Theme.monoFamily
                font.pixelSize: Theme.captionSize
                background: null
            }
        }
        AppButton {
            objectName: "copyReportButton"
            Layout.leftMargin: 16
            Layout.bottomMargin: 16
            text: "Copy Report"
            style: "prominent"
            onClicked: model.copyReport()
        }
    }
}
