import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The wizard's first screen.
WizardStep {
    id: step
    objectName: "welcomeStep"
    spacing: 30

    Item { Layout.fillHeight: true }
    Item {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 128
        Layout.preferredHeight: 128
        // The icon's square lies 4 points inside its picture.
        SoftShadow { anchors.fill: parent; anchors.margins: 4; color: Theme.withAlpha(Theme.black, 0.2); radius: 10; offsetY: 5; cornerRadius: 27 }
        Image {
            anchors.fill: parent
            source: "qrc:/icons/kestrelvault.svg"
            sourceSize.width: 256
            sourceSize.height: 256
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
        // The outline of the icon's rounded square.
        Rectangle { anchors.fill: parent; anchors.margins: 4; radius: 27; color: "transparent"; border.color: Theme.withAlpha(Theme.white, 0.1); border.width: 1 }
    }
    ColumnLayout {
        spacing: 8
        Layout.alignment: Qt.AlignHCenter
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "Welcome to Kestrelvault"
            color: Theme.white
            font: Theme.font(32, Font.Bold)
        }
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "Your computer's new best friend."
            color: Theme.secondaryText
            font: Theme.font(Theme.title2Size)
        }
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: "Let's get you set up in just a few clicks.\nWe'll configure permissions and customize your experience."
        color: Theme.secondaryText
        font: Theme.font(Theme.bodySize)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    Item { Layout.fillHeight: true }
    AppButton {
        objectName: "getStartedButton"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 300
        Layout.bottomMargin: 40
        style: "prominent"
        large: true
        topPadding: 14
        bottomPadding: 14
        tint: Theme.blue
        text: "Get Started"
        focus: true
        onClicked: step.nextAction()
    }
}
