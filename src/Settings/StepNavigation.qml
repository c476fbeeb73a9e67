import QtQuick
import QtQuick.Layouts
import Kestrelvault

// "Back" as a link beside the step's wide forward button.
RowLayout {
    id: nav
    property string forwardText: "Next"
    property bool forwardEnabled: true
    property color forwardColor: Theme.blue
    property bool showBack: true
    // Steps without a control of their own to start on put the keyboard here.
    property bool takeFocus: false
    // A disabled forward button drawn whole at half opacity.
    property bool fadeWhenDisabled: false
    signal forward()
    signal back()
    Layout.alignment: Qt.AlignHCenter
    Layout.fillWidth: true
    // No wider than its two buttons, so "Back" stays its spacing away from
    // the forward button however wide the step is.
    Layout.maximumWidth: (back.visible ? Math.ceil(back.implicitWidth) + spacing : 0) + 300
    spacing: 20

    AppButton {
        id: back
        objectName: "backButton"
        visible: nav.showBack
        style: "plain"
        tint: Theme.secondaryText
        text: "Back"
        onClicked: nav.back()
    }
    AppButton {
        objectName: "forwardButton"
        Layout.fillWidth: true
        Layout.maximumWidth: 300
        style: "prominent"
        large: true
        leftPadding: Theme.defaultPadding
        rightPadding: Theme.defaultPadding
        topPadding: Theme.defaultPadding
        bottomPadding: Theme.defaultPadding
        tint: nav.forwardColor
        text: nav.forwardText
        enabled: nav.forwardEnabled
        fadeWhenDisabled: nav.fadeWhenDisabled
        focus: nav.takeFocus
        onClicked: nav.forward()
    }
}
