import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// A small modal alert: a title, a message and up to three buttons. The
// cancel button closes it; the others emit their signal and close it.
Dialog {
    id: alert
    property string message
    property string cancelText: "Cancel"
    property string acceptText
    property string otherText
    property bool acceptIsDestructive: false
    signal acceptClicked()
    signal otherClicked()
    signal cancelClicked()
    // Bind this instead of `visible`: closing the alert must not break the binding.
    property bool shown: false
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(440, Overlay.overlay ? Overlay.overlay.width - 40 : 440)
    padding: 20
    closePolicy: Popup.CloseOnEscape

    background: Rectangle { color: Theme.controlBackground; radius: 12; border.color: Theme.withAlpha(Theme.white, 0.1) }
    header: Text {
        text: alert.title
        color: Theme.white
        font: Theme.font(Theme.headlineSize, Font.Bold)
        horizontalAlignment: Text.AlignHCenter
        topPadding: 20
        leftPadding: 20; rightPadding: 20
        wrapMode: Text.Wrap
    }
    contentItem: Text {
        objectName: "alertMessage"
        text: alert.message
        color: Theme.white
        font: Theme.font(Theme.bodySize)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            text: alert.cancelText
            visible: alert.cancelText.length > 0
            onClicked: { alert.close(); alert.cancelClicked() }
            Layout.bottomMargin: 16
        }
        Button {
            text: alert.otherText
            visible: alert.otherText.length > 0
            onClicked: { alert.close(); alert.otherClicked() }
            Layout.bottomMargin: 16
        }
        Button {
            objectName: "alertAccept"
            text: alert.acceptText
            visible: alert.acceptText.length > 0
            highlighted: true
            palette.button: alert.acceptIsDestructive ? Theme.dangerRed : Theme.blue
            palette.buttonText: Theme.white
            onClicked: { alert.close(); alert.acceptClicked() }
            Layout.bottomMargin: 16
        }
        Item { Layout.fillWidth: true }
    }
}
