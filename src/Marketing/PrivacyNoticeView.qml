import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Shown before a capture until the user asks not to see it again; continues
// the capture that was asked for.
Item {
    id: notice
    objectName: "privacyNotice"
    signal dismissRequested()
    property bool dontShowAgain: false
    implicitWidth: 400
    implicitHeight: column.implicitHeight + 80

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 40
        spacing: 20
        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "lock.shield.fill"
            size: 48
            color: PrivacyScreenshotKit.accentColor
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: PrivacyScreenshotKit.privacyTitle
            color: Theme.white
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title2Size
            font.weight: Font.DemiBold
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 300
            textFormat: Text.PlainText
            text: PrivacyScreenshotKit.privacyMessage
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 300
            text: "Before saving, you'll have the option to permanently redact any sensitive data."
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: Theme.calloutSize
        }
        AppCheckBox {
            objectName: "dontShowAgainCheckBox"
            Layout.alignment: Qt.AlignHCenter
            text: "Don't show this again"
            checked: notice.dontShowAgain
            onToggled: notice.dontShowAgain = checked
        }
        AppButton {
            objectName: "continueCaptureButton"
            Layout.fillWidth: true
            style: "prominent"
            large: true
            tint: PrivacyScreenshotKit.accentColor
            text: "Continue Capture"
            onClicked: {
                PrivacyScreenshotKit.capture.acknowledgePrivacyNotice(notice.dontShowAgain)
                notice.dismissRequested()
            }
        }
    }
}
