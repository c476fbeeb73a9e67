import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// A modal alert: title, message and one or two buttons. `accepted` fires
// for the main button, `rejected` for Cancel.
Popup {
    id: alert
    property string title
    property string message
    property string acceptText: "OK"
    property string cancelText: ""
    property bool destructive: false
    signal accepted()
    signal rejected()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: 380
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onClosed: {}

    background: Rectangle {
        color: Theme.controlBackground
        radius: 12
        border.color: Theme.withAlpha(Theme.white, 0.1)
    }

    contentItem: ColumnLayout {
        spacing: 12
        Text {
            Layout.fillWidth: true
            text: alert.title
            color: Theme.white
            font: Theme.font(Theme.headlineSize, Font.Bold)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            Layout.fillWidth: true
            text: alert.message
            color: Theme.white
            font: Theme.font(Theme.calloutSize)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            Button {
                objectName: "alertCancelButton"
                visible: alert.cancelText !== ""
                Layout.fillWidth: true
                text: alert.cancelText
                onClicked: { alert.close(); alert.rejected() }
            }
            Button {
                objectName: "alertAcceptButton"
                Layout.fillWidth: true
                text: alert.acceptText
                highlighted: true
                // A destructive action is never dressed as the safe default.
                palette.dark: alert.destructive ? Theme.withAlpha(Theme.white, 0.12) : Theme.calmBlue
                palette.brightText: alert.destructive ? Theme.red : Theme.white
                onClicked: { alert.close(); alert.accepted() }
            }
        }
    }
}
