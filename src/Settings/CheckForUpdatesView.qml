import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The update-check sheet: a spinner while the feed is asked, then what it
// said, or that it could not be reached.
Item {
    id: sheet
    objectName: "checkForUpdatesView"
    signal dismissRequested()
    implicitWidth: 400
    implicitHeight: 320

    CheckForUpdatesModel { id: model }
    SettingsViewModel { id: links }
    Component.onCompleted: model.check()

    readonly property color resultColor: model.status === "upToDate" ? Theme.green
                                       : model.status === "updateAvailable" ? Theme.blue : Theme.orange

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 40
        spacing: 24

        Item { Layout.fillHeight: true }
        BusyIndicator {
            objectName: "updateSpinner"
            visible: model.isChecking
            running: visible
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
        }
        Text {
            visible: model.isChecking
            Layout.alignment: Qt.AlignHCenter
            text: "Checking for updates..."
            color: Theme.white
            font: Theme.font(Theme.headlineSize, Font.DemiBold)
        }

        SymbolIcon {
            visible: !model.isChecking
            Layout.alignment: Qt.AlignHCenter
            name: model.status === "failed" ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
            color: sheet.resultColor
            size: 60
        }
        ColumnLayout {
            visible: !model.isChecking
            spacing: 8
            Layout.fillWidth: true
            Text {
                objectName: "updateTitle"
                Layout.fillWidth: true
                text: model.title
                color: Theme.white
                font: Theme.font(Theme.title2Size, Font.Bold)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "updateMessage"
                Layout.fillWidth: true
                text: model.message
                color: Theme.secondaryText
                font: Theme.font(Theme.bodySize)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
        Button {
            objectName: "gotItButton"
            visible: !model.isChecking
            Layout.alignment: Qt.AlignHCenter
            text: "Got it"
            highlighted: true
            palette.dark: Theme.calmBlue
            onClicked: sheet.dismissRequested()
        }
        WizardLinkButton {
            visible: !model.isChecking
            Layout.alignment: Qt.AlignHCenter
            text: "Visit Website"
            textSize: Theme.captionSize
            onClicked: Workspace.openUrl(links.linkWithSource("/", "update_check_modal"))
        }
        Item { Layout.fillHeight: true }
    }
}
