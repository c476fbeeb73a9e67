import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The settings window: a header with "Done" and five tabs. It is built anew
// for every opening, so it always starts on General. `dismissRequested` asks
// the window or sheet that shows it to close.
Pane {
    id: view
    objectName: "settingsView"
    signal dismissRequested()

    property bool showResetWizardConfirm: false
    property bool showDeveloperFilesWarning: false
    property bool showUpdateCheck: false
    // The window opens on General (or, once, where the end of a marketing
    // run asked); the choice is not kept.
    property int selectedTab: 0
    // Handed in by the shell, since they belong to a higher layer: the
    // content of the "Affiliate" tab and the hand creator of the hand picker.
    property Component affiliateTab: null
    property Component handCreator: null

    implicitWidth: 1100
    implicitHeight: 640
    padding: 0
    focus: true
    // Given the focus as a whole (its sheet or window opening), the view
    // hands it to its first control: the pane itself is none.
    onActiveFocusChanged: if (activeFocus) Qt.callLater(view.focusFirstControl)
    function focusFirstControl() {
        if (Window.activeFocusItem !== view)
            return
        const first = view.nextItemInFocusChain(true)
        if (first && first !== view)
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    background: Rectangle { color: Qt.rgba(0.11, 0.11, 0.11, 1) }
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

    SettingsViewModel { id: vm }
    Component.onCompleted: selectedTab = vm.takeOpeningTab()

    onShowResetWizardConfirmChanged: if (showResetWizardConfirm) resetWizardAlert.open()
    onShowDeveloperFilesWarningChanged: if (showDeveloperFilesWarning) developerFilesAlert.open()
    onShowUpdateCheckChanged: showUpdateCheck ? updateSheet.open() : updateSheet.close()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header bar
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Text {
                textFormat: Text.PlainText
                text: "Settings"
                color: Theme.white
                font: Theme.font(Theme.title2Size, Font.Bold)
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "settingsDoneButton"
                small: true
                text: "Done"
                onClicked: view.dismissRequested()
            }
        }

        SegmentedControl {
            objectName: "settingsTabs"
            tabs: true
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 10
            implicitHeight: 28
            model: ["General", "Storage", "About", "Affiliate", "Developer"]
            symbols: ["gearshape", "externaldrive", "info.circle", "megaphone", "hammer"]
            currentIndex: view.selectedTab
            onActivated: (index) => view.selectedTab = index
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.08) }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: view.selectedTab

            SettingsGeneralTab { settings: view; vm: vm }
            DriveSettingsView { objectName: "storageTab"; padding: 16 }
            SettingsAboutTab { settings: view; vm: vm }
            Loader {
                id: affiliateLoader
                objectName: "affiliateTab"
                active: view.affiliateTab !== null && view.selectedTab === 3
                sourceComponent: view.affiliateTab
                onLoaded: (item as Item).anchors.fill = affiliateLoader
            }
            SettingsDeveloperTab { vm: vm }
        }
    }

    AppAlert {
        id: resetWizardAlert
        objectName: "resetWizardAlert"
        title: "Re-run Setup Wizard?"
        message: "This will restart the onboarding process. Any settings you change during the wizard will overwrite your current configurations."
        cancelText: "Cancel"
        acceptText: "Re-run Wizard"
        destructive: true
        onClosed: view.showResetWizardConfirm = false
        onAccepted: {
            vm.resetWizard()
            view.dismissRequested()
        }
    }

    AppAlert {
        id: developerFilesAlert
        objectName: "developerFilesAlert"
        width: 460
        title: "⚠️ Are You Absolutely Sure?"
        message: "Enabling this setting will show developer files in the Duplicate Finder. Here's why this is dangerous:\n\n1. Developer files in node_modules/ are INTENTIONALLY duplicated\n2. Deleting them will BREAK your projects\n3. Package managers will need to reinstall everything\n4. Build times will increase significantly after deletion\n5. This setting resets when you close the app\n\nOnly enable this if you absolutely know what you're doing."
        cancelText: "Cancel"
        acceptText: "I Understand the Risks"
        destructive: true
        onClosed: view.showDeveloperFilesWarning = false
        onAccepted: DuplicateService.showDeveloperFiles = true
    }

    ViewSheet {
        id: updateSheet
        objectName: "updateCheckSheet"
        title: "Check for Updates"
        width: 400
        height: 320
        onClosed: view.showUpdateCheck = false
        // The heads-up window's material over the settings, blurred.
        background: VisualEffectView {
            objectName: "updateCheckMaterial"
            material: "hudWindow"
            blendingMode: "withinWindow"
            backdrop: view
            radius: 12
            border.color: Theme.menuBorder
        }
        sourceComponent: CheckForUpdatesView {}
    }
}
