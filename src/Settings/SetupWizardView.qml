import QtQuick
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The first-run wizard: one step at a time in an 800 × 600 panel (taller
// where the window allows), centred on the background. The stored step
// ("wizardCurrentStep") decides which one, so an interrupted setup resumes
// where it stopped.
Rectangle {
    id: wizard
    objectName: "setupWizardView"
    property var diskService
    color: Theme.black

    SetupWizardModel { id: model }
    readonly property int currentStep: model.currentStep
    // The least height the panel takes; it grows with the window up to 700.
    readonly property int minimumPanelHeight: 600
    // Set by a step's own Next or Back: that change of step fades the new
    // step in. A step put there from outside (the wizard opening, the
    // screenshot run's chosen step) is simply there, whole, at once.
    property bool fadeNextStep: false

    Component.onCompleted: model.appear()

    Item {
        id: panel
        objectName: "wizardPanel"
        anchors.centerIn: parent
        width: 800
        // Taller where the window has room, so the drive list of the link
        // step shows more than one drive whole.
        height: Math.max(wizard.minimumPanelHeight, Math.min(700, wizard.height - 40))

        Loader {
            id: stepLoader
            objectName: "wizardStepLoader"
            anchors.fill: parent
            anchors.margins: 16
            focus: true
            sourceComponent: [welcome, persona, legal, permissions, tetherfold, storageMapping,
                              tidyloom, smartRename, flickdeck, complete][wizard.currentStep]
            onLoaded: {
                // A step's Next or Back fades the new one in, as the
                // step's spring settles (half a second, no overshoot).
                if (wizard.fadeNextStep)
                    stepFade.restart()
                else
                    stepFade.complete()
                wizard.fadeNextStep = false
                item.forceActiveFocus()
                // A step that names no control of its own to start on
                // starts on its first one, so the keyboard is never lost.
                if (item.Window.activeFocusItem !== item)
                    return
                const first = item.nextItemInFocusChain(true)
                for (let p = first ? first.parent : null; p; p = p.parent) {
                    if (p === item) {
                        first.forceActiveFocus(Qt.TabFocusReason)
                        return
                    }
                }
            }
        }
        NumberAnimation {
            id: stepFade
            target: stepLoader
            property: "opacity"
            from: 0
            to: 1
            duration: 500
            easing.type: Easing.OutCubic
        }
        // Every step asks to move on or back the same way.
        Connections {
            target: stepLoader.item
            ignoreUnknownSignals: true
            // The step loads at once, while the flag is up.
            function onNextAction() { wizard.fadeNextStep = true; model.nextStep(); wizard.fadeNextStep = false }
            function onBackAction() { wizard.fadeNextStep = true; model.previousStep(); wizard.fadeNextStep = false }
            function onFinishAction() { model.finishSetup() }
        }
    }

    Component { id: welcome; WelcomeStepView {} }
    Component { id: persona; PersonaStepView {} }
    Component { id: legal; LegalView {} }
    Component { id: permissions; PermissionsView {} }
    Component { id: tetherfold; TetherfoldConfigView {} }
    Component { id: storageMapping; StorageMappingStepView {} }
    Component { id: tidyloom; TidyloomConfigView {} }
    Component { id: smartRename; SmartRenameConfigView {} }
    Component { id: flickdeck; FlickdeckConfigView {} }
    Component { id: complete; CompletionStepView {} }
}
