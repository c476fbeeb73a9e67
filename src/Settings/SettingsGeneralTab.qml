import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The General tab: appearance, behaviour, the wizard's re-run, the demo and
// marketing switches, the data folder and the developer-files switch.
FocusScrollView {
    id: tab
    objectName: "generalTab"
    required property var settings
    required property var vm
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    component Caption: Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        color: Theme.secondaryText
        font: Theme.font(Theme.captionSize)
        wrapMode: Text.WordWrap
    }
    component Row16: ColumnLayout {
        Layout.fillWidth: true
        Layout.preferredWidth: 10000
        Layout.margins: 16
        spacing: 4
    }
    component Divider: Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

    ColumnLayout {
        // The cards take the tab's whole width inside the default margin.
        width: tab.availableWidth - 32
        x: 16
        spacing: 24

        Item { implicitHeight: 0 }

        SettingsSection {
            title: "Appearance"
            Row16 {
                SettingsToggle {
                    objectName: "showFilePreviews"
                    title: "Show File Previews"
                    checked: Settings.showFileThumbnails
                    onToggled: (on) => Settings.showFileThumbnails = on
                }
                Caption { Layout.leftMargin: 20; text: "Turn this off if the app feels slow when viewing thousands of files." }
            }
        }

        SettingsSection {
            title: "Behavior"
            Row16 {
                SettingsToggle {
                    objectName: "launchAtLogin"
                    title: "Launch at Login"
                    checked: Settings.launchAtLogin
                    onToggled: (on) => Settings.launchAtLogin = on
                }
                Caption { Layout.leftMargin: 20; text: "Start Kestrelvault automatically when you log in to keep your computer clean." }
            }
            Row16 {
                SettingsToggle {
                    objectName: "showNotifications"
                    Layout.leftMargin: 20
                    title: "Show Notifications"
                    checked: Settings.showNotifications
                    onToggled: (on) => Settings.showNotifications = on
                }
            }
        }

        SettingsSection {
            title: "Troubleshooting"
            Row16 {
                AppButton {
                    objectName: "rerunWizardButton"
                    style: "plain"
                    tint: Theme.linkText
                    text: "Re-run Setup Wizard"
                    onClicked: tab.settings.showResetWizardConfirm = true
                }
                Caption { text: "Go back to the welcome screen and setup flow." }
            }
        }

        SettingsSection {
            title: "Marketing & Testing"
            Row16 {
                spacing: 8
                RowLayout {
                    spacing: 10
                    Text { textFormat: Text.PlainText; text: "Demo Mode"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                    SegmentedControl {
                        objectName: "demoModePicker"
                        // On the section's card.
                        surface: Theme.over(Theme.withAlpha(Theme.white, 0.05), Theme.windowBackground)
                        readonly property var values: ["off", "silicon", "intel"]
                        model: ["Off", "Demo Silicon", "Demo Intel"]
                        // Anything but the two demo values shows "Off".
                        currentIndex: Math.max(0, values.indexOf(Settings.demoModeTypeRaw))
                        onActivated: (index) => DemoDataService.setDemoModeType(values[index])
                    }
                }
                Caption { text: "Show curated sample data for marketing screenshots" }
            }
            Row16 {
                SettingsToggle {
                    objectName: "hideDemoBadge"
                    title: "Hide DEMO Badge"
                    caption: "For clean marketing screenshots"
                    checked: DemoDataService.marketingMode
                    onToggled: (on) => DemoDataService.marketingMode = on
                }
            }
            Row16 {
                DemoSettingsSection { Layout.fillWidth: true }
            }
            // Each row of the card, a divider too, has the default inset.
            Divider { objectName: "intelDivider"; Layout.margins: 16 }
            Row16 {
                SettingsToggle {
                    objectName: "simulateIntel"
                    title: "Simulate Intel Computer"
                    caption: "Show Intel UI with real data (fan controls disabled)"
                    badgeText: Settings.simulateIntel ? "ACTIVE" : ""
                    badgeColor: Theme.purple
                    checked: Settings.simulateIntel
                    onToggled: (on) => Settings.simulateIntel = on
                }
            }
            Divider { Layout.margins: 16 }
            Row16 {
                SettingsToggle {
                    objectName: "enableViralJoystick"
                    title: "Enable Viral Joystick"
                    caption: "Replaces keyboard guide with a 3D joystick for social media clips"
                    badgeText: Settings.enableViralJoystick ? "LIVE" : ""
                    badgeColor: Theme.pink
                    checked: Settings.enableViralJoystick
                    onToggled: (on) => Settings.enableViralJoystick = on
                }
                HandPackPickerSection {
                    visible: Settings.enableViralJoystick
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.defaultPadding
                    creator: tab.settings.handCreator
                }
            }
        }

        SettingsSection {
            title: "Kestrelvault Application Data"
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                ColumnLayout {
                    spacing: 4
                    Text { textFormat: Text.PlainText; text: "App Data Location"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                    Caption { text: "Link registry and ignored duplicates are stored here" }
                }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "showAppDataButton"
                    text: "Show in " + Workspace.fileManagerName
                    onClicked: tab.vm.showAppDataFolder()
                }
            }
        }

        SettingsSection {
            title: "Danger Zone"
            Row16 {
                spacing: 8
                SettingsToggle {
                    objectName: "showDeveloperFiles"
                    title: "Show Developer Files in Duplicate Finder"
                    caption: "Includes node_modules, .js, .ts, .map files (session only)"
                    checked: DuplicateService.showDeveloperFiles
                    onToggled: (on) => {
                        if (on)
                            tab.settings.showDeveloperFilesWarning = true
                        else
                            DuplicateService.showDeveloperFiles = false
                    }
                }
                RowLayout {
                    objectName: "developerFilesWarning"
                    visible: DuplicateService.showDeveloperFiles
                    // Set in from the switch above it, with room below before the divider.
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 16
                    spacing: 6
                    SymbolIcon { name: "exclamationmark.triangle.fill"; color: Theme.orange; size: 13 }
                    Text { textFormat: Text.PlainText; text: "Developer files visible - resets when app closes"; color: Theme.orange; font: Theme.font(Theme.captionSize) }
                }
                Divider {}
                Caption { text: "These settings can cause data loss if used incorrectly." }
            }
        }

        Item { implicitHeight: 8 }
    }
}
