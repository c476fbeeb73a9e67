import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The scattered-file engine's log of the current scan, followed live; it can
// be cleared or copied, not edited.
AppSheet {
    id: sheet
    objectName: "deepSearchDebugSheet"
    title: "Deep Search Debug Log"
    readonly property var service: RavaVozuvService

    padding: 20
    // The log wraps and scrolls inside the sheet, so a long line or a long
    // scan never pushes the buttons out of the window; the sheet grows to hold
    // its rows and the log gives up height only where the window is short.
    width: Math.min(700, parent ? parent.width - 40 : 700)
    height: Math.min(Math.max(500, implicitHeight), parent ? parent.height - 40 : 500)

    background: Rectangle { color: Theme.controlBackground; radius: 12; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }

    contentItem: ColumnLayout {
        spacing: 16
        RowLayout {
            Text { textFormat: Text.PlainText; text: "Deep Search Debug Log"; color: Theme.white; font: Theme.sectionHeader }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "closeLogButton"
                text: "Close"
                onClicked: sheet.close()
            }
        }
        AppButton {
            objectName: "clearLogButton"
            style: "plain"
            tint: Theme.red
            symbol: "trash"
            symbolSpacing: 4
            text: "Clear Log"
            onClicked: sheet.service.debugLog = ""
        }
        ScrollView {
            id: logScroller
            objectName: "debugLogScroller"
            clip: true
            // A long log shows that it scrolls.
            ScrollBar.vertical.policy: contentHeight > height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            Layout.minimumWidth: 600
            Layout.preferredHeight: 400
            Layout.minimumHeight: 100
            Layout.fillWidth: true
            Layout.fillHeight: true
            background: Rectangle {
                color: Theme.withAlpha(Theme.black, 0.1)
                radius: 8
                FocusRing { target: logText; radius: 8 }
            }
            TextArea {
                id: logText
                objectName: "debugLogText"
                readOnly: true
                selectByMouse: true
                // Read-only, yet walked by the keys: Ctrl+End reaches its end.
                selectByKeyboard: true
                Accessible.name: "Deep Search Debug Log"
                text: sheet.service.debugLog
                color: Theme.white
                font.family: Theme.monoFamily
                font.pixelSize: Theme.captionSize
                wrapMode: TextEdit.Wrap
                background: null
            }
        }
        RowLayout {
            Text {
                objectName: "logLength"
                textFormat: Text.PlainText
                text: sheet.service.debugLogLength + " characters"
                color: Theme.secondaryText
                font: Theme.font(Theme.captionSize)
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "copyLogButton"
                text: "Copy to Clipboard"
                style: "prominent"
                onClicked: Workspace.copyText(sheet.service.debugLog)
            }
        }
    }
}
