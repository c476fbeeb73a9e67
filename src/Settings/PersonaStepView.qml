pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Kestrelvault
import Kestrelvault.Core

// Marketing runs only: which fictitious computer the demo data shows.
WizardStep {
    id: step
    objectName: "personaStep"
    spacing: 24
    // None until the stored persona names one of the cards.
    property int selectedPersona: -1

    Component.onCompleted: {
        const stored = WizardPreferences.storedDemoPersonaIndex()
        if (stored >= 0)
            selectedPersona = stored
    }

    readonly property var personas: [
        { symbol: "music.mic", title: "Logic Pro Creator", model: "Mini PC Ryzen 7" },
        { symbol: "hammer.fill", title: "Xcode Developer", model: "Laptop Pro 16" },
        { symbol: "camera.fill", title: "Photographer", model: "Ultrabook 13" },
        { symbol: "gamecontroller.fill", title: "Student Gamer", model: "All-in-One Intel" },
        { symbol: "video.badge.waveform", title: "Content Creator", model: "Studio Workstation" }
    ]

    Item { Layout.fillHeight: true }
    StepHeader {
        symbol: ""
        title: "Choose Your Experience"
        titleSize: 32
        subtitle: "Select a persona to customize the demo data."
    }
    GridLayout {
        objectName: "personaGrid"
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        Layout.maximumWidth: 600
        // As many columns of at least 140 as the width holds, sharing it.
        columns: Math.max(1, Math.floor((Math.min(600, step.width - 2 * step.margin) + columnSpacing) / (140 + columnSpacing)))
        columnSpacing: 16
        rowSpacing: 16
        Repeater {
            model: step.personas
            // A radio button by type, so that a screen reader hears a choice
            // whenever it starts; it never checks itself.
            delegate: T.RadioButton {
                id: card
                required property var modelData
                required property int index
                objectName: "personaCard_" + card.index
                readonly property bool selected: step.selectedPersona === card.index
                Layout.fillWidth: true
                Layout.preferredWidth: 140
                Layout.minimumHeight: 110
                focusPolicy: Qt.StrongFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.name: card.modelData.title
                // Its own checked state, which Qt hands on to a screen reader.
                autoExclusive: false
                indicator: null
                checked: card.selected
                Accessible.onPressAction: clicked()
                contentItem: ColumnLayout {
                    spacing: 12
                    SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: card.modelData.symbol; size: 30; color: card.selected ? Theme.white : Theme.blue }
                    Text { Layout.fillWidth: true; textFormat: Text.PlainText; text: card.modelData.title; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold); horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap; maximumLineCount: 2; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 10 }
                    // White at 90 % on the selected blue: at 80 % the caption falls
                    // short of a readable contrast (4.3 : 1).
                    Text { Layout.fillWidth: true; textFormat: Text.PlainText; text: card.modelData.model; color: card.selected ? Theme.withAlpha(Theme.white, 0.9) : Theme.secondaryText; font: Theme.font(Theme.captionSize); horizontalAlignment: Text.AlignHCenter }
                }
                background: Rectangle {
                    radius: 12
                    color: card.selected ? Theme.selectionFill : Theme.withAlpha(Theme.white, 0.05)
                    border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color)
                }
                FocusRing { radius: 12 }
                onClicked: {
                    step.selectedPersona = card.index
                    WizardPreferences.choosePersona(card.index)
                    checked = Qt.binding(() => card.selected)
                }
            }
        }
    }
    Item { Layout.fillHeight: true }
    StepNavigation {
        takeFocus: true
        Layout.bottomMargin: 40
        forwardText: "Continue"
        onForward: step.nextAction()
        onBack: step.backAction()
    }
}
