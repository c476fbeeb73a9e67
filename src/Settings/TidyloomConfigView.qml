import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The organisation step: the Tidyloom switch and how often it sorts.
WizardStep {
    id: step
    objectName: "tidyloomStep"


    StepHeader {
        symbol: "folder.fill.badge.gear"
        title: "Tidyloom"
        subtitle: "Metadata-based file organization.\nKeep your messy folders clean automatically."
    }
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        Layout.maximumWidth: 450
        implicitHeight: card.implicitHeight + 32
        radius: 10
        color: Theme.withAlpha(Theme.gray, 0.1)
        ColumnLayout {
            id: card
            anchors.fill: parent
            anchors.margins: 16
            spacing: 20
            RowLayout {
                Text { textFormat: Text.PlainText; text: "Enable Tidyloom"; color: Theme.white; font: Theme.font(Theme.bodySize); Layout.fillWidth: true }
                AppSwitch {
                    objectName: "tidyloomSwitch"
                    Accessible.name: "Enable Tidyloom"
                    checked: Settings.tidyloomEnabled
                    focus: true
                    onToggled: Settings.tidyloomEnabled = checked
                }
            }
            ColumnLayout {
                visible: Settings.tidyloomEnabled
                spacing: 5
                Text { textFormat: Text.PlainText; text: "Sorting Frequency"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                SegmentedControl {
                    objectName: "frequencyPicker"
                    readonly property var values: ["RealTime", "Daily", "Weekly", "OnConnect"]
                    model: ["Real-time", "Daily", "Weekly", "When Drive Connects"]
                    currentIndex: values.indexOf(Settings.tidyloomFrequency)
                    onActivated: (index) => Settings.tidyloomFrequency = values[index]
                }
            }
            Text {
                visible: Settings.tidyloomEnabled
                objectName: "sortFoldersCaption"
                // The user's own folders, under their own names.
                textFormat: Text.PlainText
                text: "Files will be sorted into: " + Workspace.userFolderName("music") + ", "
                      + Workspace.userFolderName("movies") + ", " + Workspace.userFolderName("documents") + ", Images, etc."
                color: Theme.secondaryText
                font: Theme.font(Theme.captionSize)
            }
        }
    }
    Item { Layout.fillHeight: true }
    StepNavigation {
        onForward: step.nextAction()
        onBack: step.backAction()
    }
}
