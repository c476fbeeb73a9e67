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
        LoadingState {
            objectName: "updateSpinner"
            visible: model.isChecking
            Layout.alignment: Qt.AlignHCenter
            size: 30
            spacing: 24
            text: "Checking for updates..."
            surface: Theme.materialFill("hudWindow")
            font: Theme.font(Theme.headlineSize, Font.DemiBold)
        }

        SymbolIcon {
            visible: !model.isChecking
            Layout.alignment: Qt.AlignHCenter
            name: model.status === "failed" ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
            color: sheet.resultColor
            glowColor: Theme.withAlpha(sheet.resultColor, 0.3)
            glowRadius: 10
            size: 60
        }
        ColumnLayout {
            visible: !model.isChecking
            spacing: 8
            Layout.fillWidth: true
            Text {
                objectName: "updateTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: model.title
                color: Theme.white
                font: Theme.font(Theme.title2Size, Font.Bold)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "updateMessage"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: model.message
                color: Theme.secondaryText
                font: Theme.font(Theme.bodySize)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
        AppButton {
            objectName: "gotItButton"
            visible: !model.isChecking
            Layout.alignment: Qt.AlignHCenter
            style: "prominent"
            text: "Got it"
            onClicked: sheet.dismissRequested()
        }
        AppButton {
            objectName: "visitWebsiteLink"
            visible: !model.isChecking
            Layout.alignment: Qt.AlignHCenter
            style: "plain"
            tint: Theme.secondaryOn(Theme.materialFill("hudWindow"))
            text: "Visit Website"
            font: Theme.font(Theme.captionSize)
            onClicked: Workspace.openUrl(links.linkWithSource("/", "update_check_modal"))
        }
        Item { Layout.fillHeight: true }
    }
}
