import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The wizard's last screen; its button ends setup.
WizardStep {
    id: step
    objectName: "completionStep"
    signal finishAction()
    spacing: 30

    Item { Layout.fillHeight: true }
    Item {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 160
        implicitHeight: 160
        Rectangle { anchors.fill: parent; radius: 80; color: Theme.withAlpha(Theme.green, 0.1) }
        SymbolIcon { anchors.centerIn: parent; name: "checkmark.circle.fill"; color: Theme.green; size: 100; glowColor: Theme.withAlpha(Theme.green, 0.3); glowRadius: 10 }
    }
    ColumnLayout {
        spacing: 8
        Layout.alignment: Qt.AlignHCenter
        Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "All Set!"; color: Theme.white; font: Theme.font(32, Font.Bold) }
        Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Kestrelvault is ready to go."; color: Theme.secondaryText; font: Theme.font(Theme.title2Size) }
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: "Your preferences have been saved.\nYou can change them anytime in Settings."
        color: Theme.secondaryText
        font: Theme.font(Theme.bodySize)
        horizontalAlignment: Text.AlignHCenter
    }
    Item { Layout.fillHeight: true }
    StepNavigation {
        takeFocus: true
        forwardText: "Start Using Kestrelvault"
        onForward: step.finishAction()
        onBack: step.backAction()
    }
}
