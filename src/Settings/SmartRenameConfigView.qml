pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The rename format step: the default naming pattern, with a live preview.
WizardStep {
    id: step
    objectName: "smartRenameStep"


    StepHeader {
        symbol: "pencil.and.outline"
        symbolColor: Theme.orange
        title: "Smart Rename Defaults"
        subtitle: "Set your preferred naming convention for bulk renaming."
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.margins: Theme.defaultPadding
        spacing: 4
        Text { textFormat: Text.PlainText; text: "Default Format"; color: Theme.white; font: Theme.font(Theme.bodySize, Font.DemiBold) }
        ButtonGroup { id: formats }
        Repeater {
            model: [
                { label: "YYYY-MM-DD_Filename", value: "Date_Name" },
                { label: "Filename_001", value: "Name_Index" },
                { label: "Filename (1)", value: "Name_Paren" }
            ]
            delegate: AppRadioButton {
                required property var modelData
                required property int index
                objectName: "renameFormat_" + modelData.value
                text: modelData.label
                ButtonGroup.group: formats
                focus: index === 0
                checked: Settings.smartRenameFormat === modelData.value
                onToggled: if (checked) Settings.smartRenameFormat = modelData.value
                font: Theme.font(Theme.bodySize)
            }
        }
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 10
        spacing: 12
        Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "LIVE PREVIEW"; color: Theme.secondaryText; font: Theme.font(10, Font.Bold) }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: preview.implicitWidth + 2 * Theme.defaultPadding
            implicitHeight: preview.implicitHeight + 2 * Theme.defaultPadding
            radius: 8
            color: Theme.withAlpha(Theme.black, 0.2)
            border.color: Theme.over(Theme.withAlpha(Theme.orange, 0.3), color)
            GridLayout {
                id: preview
                anchors.centerIn: parent
                columns: 2
                columnSpacing: 15
                rowSpacing: 6
                Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignRight; text: "Original:"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
                Text { textFormat: Text.PlainText; text: "vacation_photo.jpg"; color: Theme.white; font.family: Theme.monoFamily; font.pixelSize: Theme.bodySize }
                Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignRight; text: "Renamed:"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
                Text {
                    objectName: "renamePreview"
                    // Reads the stored format again whenever it changes.
                    textFormat: Text.PlainText
                    text: Settings.smartRenameFormat, WizardPreferences.renamePreview("vacation_photo.jpg")
                    color: Theme.orange
                    font.family: Theme.monoFamily
                    font.pixelSize: Theme.bodySize
                    font.bold: true
                }
            }
        }
    }
    Item { Layout.fillHeight: true }
    StepNavigation {
        onForward: step.nextAction()
        onBack: step.backAction()
    }
}
