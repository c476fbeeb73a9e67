import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The settings: for now the General tab's demo controls, the file-icon
// setting and the wizard reset. `dismissRequested` asks the window or sheet
// that shows the view to close it.
Pane {
    id: view
    objectName: "settingsView"
    signal dismissRequested()

    implicitWidth: 720
    implicitHeight: 560
    padding: 0
    background: Rectangle { color: Theme.windowBackground }
    // Dark controls wherever the view is shown (its own window included).
    palette.window: Theme.windowBackground
    palette.windowText: Theme.white
    palette.base: Theme.controlBackground
    palette.text: Theme.white
    palette.button: Theme.controlBackground
    palette.buttonText: Theme.white
    palette.highlight: Theme.calmBlue
    palette.highlightedText: Theme.white
    palette.mid: Theme.gray
    palette.light: Theme.controlBackground
    palette.dark: Theme.calmBlue
    palette.midlight: Theme.controlTrack
    palette.brightText: Theme.white

    DefaultsKey { id: demoSwitch; key: "demoModeTypeRaw"; defaultValue: "off" }
    DefaultsKey { id: thumbnails; key: "showFileThumbnails"; defaultValue: true }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        TabBar {
            id: tabs
            Layout.fillWidth: true
            TabButton { text: "General" }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width
                spacing: 14

                Text { text: "Demo Mode"; color: Theme.white; font: Theme.sectionHeader }
                RowLayout {
                    spacing: 12
                    Text { text: "Data source"; color: Theme.gray; font: Theme.font(Theme.bodySize) }
                    ComboBox {
                        objectName: "demoModePicker"
                        implicitWidth: 200
                        textRole: "label"
                        valueRole: "raw"
                        model: [
                            { raw: "off", label: "Off (real data)" },
                            { raw: "silicon", label: "Apple Silicon" },
                            { raw: "intel", label: "Intel" }
                        ]
                        currentIndex: Math.max(0, indexOfValue(demoSwitch.value))
                        onActivated: DemoDataService.setDemoModeType(currentValue)
                    }
                }
                Switch {
                    objectName: "marketingModeSwitch"
                    text: "Marketing mode (hides the DEMO badge, shows demo data)"
                    checked: DemoDataService.marketingMode
                    onToggled: DemoDataService.marketingMode = checked
                }
                DemoSettingsSection { Layout.fillWidth: true }

                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

                Text { text: "Files"; color: Theme.white; font: Theme.sectionHeader }
                Switch {
                    objectName: "thumbnailsSwitch"
                    text: "Show file thumbnails"
                    checked: thumbnails.value
                    onToggled: thumbnails.value = checked
                }

                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

                Text { text: "Setup"; color: Theme.white; font: Theme.sectionHeader }
                Button {
                    objectName: "resetWizardButton"
                    text: "Reset Setup Wizard"
                    onClicked: {
                        SetupWizardModel.resetWizard()
                        view.dismissRequested()
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "The other settings are not built yet."
                    color: Theme.gray
                    font: Theme.font(Theme.captionSize)
                }
            }
        }
    }
}
