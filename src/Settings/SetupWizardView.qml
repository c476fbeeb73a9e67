import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The setup gate shown until setup is complete. The wizard's steps are not
// built yet; finishing marks setup as done.
Rectangle {
    id: wizard
    objectName: "setupWizardView"
    property var diskService
    color: Theme.black

    DefaultsKey { id: currentStepRaw; key: "wizardCurrentStep"; defaultValue: 0 }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16
        BrandLogo { Layout.alignment: Qt.AlignHCenter }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Welcome to Kestrelvault"
            color: Theme.white
            font: Theme.font(Theme.largeTitleSize, Font.Bold)
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "The setup wizard is not built yet. Step " + (Number(currentStepRaw.value) + 1) + "."
            color: Theme.gray
            font: Theme.font(Theme.bodySize)
        }
        Button {
            objectName: "finishSetupButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Finish Setup"
            highlighted: true
            onClicked: SetupWizardModel.finish()
        }
    }
}
