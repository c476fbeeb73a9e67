import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The scattered-file engine's debug log, read-only, with Clear, Copy and Close.
Popup {
    id: sheet
    objectName: "deepSearchDebugSheet"
    readonly property var service: RavaVozuvService

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    width: Math.max(640, implicitContentWidth + leftPadding + rightPadding)

    background: Rectangle { color: Theme.controlBackground; radius: 12; border.color: Theme.withAlpha(Theme.white, 0.1) }

    contentItem: ColumnLayout {
        spacing: 12
        Text { text: "Deep Search Debug Log"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
        ScrollView {
            Layout.minimumWidth: 600
            Layout.minimumHeight: 400
            Layout.fillWidth: true
            Layout.fillHeight: true
            background: Rectangle { color: Theme.black; radius: 6 }
            TextArea {
                objectName: "debugLogText"
                readOnly: true
                selectByMouse: true
                text: sheet.service.debugLog
                color: Theme.white
                font.family: Theme.monoFamily
                font.pixelSize: Theme.captionSize
                wrapMode: TextEdit.Wrap
                background: null
            }
        }
        RowLayout {
            Button {
                objectName: "clearLogButton"
                text: "Clear Log"
                onClicked: sheet.service.debugLog = ""
            }
            Button {
                objectName: "copyLogButton"
                text: "Copy to Clipboard"
                onClicked: Workspace.copyText(sheet.service.debugLog)
            }
            Text {
                objectName: "logLength"
                text: sheet.service.debugLogLength + " characters"
                color: Theme.gray
                font: Theme.font(Theme.captionSize)
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "closeLogButton"
                text: "Close"
                onClicked: sheet.close()
            }
        }
    }
}
