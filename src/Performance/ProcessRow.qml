import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// One process of the monitor: icon, name and pid, resident memory, and under
// the pointer, or on the row the keyboard framed, either the force-quit
// button or the lock of a protected entry.
Rectangle {
    id: row
    objectName: "processRow"
    Accessible.role: Accessible.ListItem
    Accessible.name: process.name || ""
    property var process: ({})
    // The row the keyboard framed in a focused list.
    property bool keyboardCurrent: false
    signal kill()
    readonly property bool isHovering: hover.hovered || killButton.hovered || keyboardCurrent

    implicitHeight: layout.implicitHeight + 12
    color: isHovering ? Theme.withAlpha(Theme.white, 0.10) : "transparent"

    HoverHandler { id: hover }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8
        Image {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            source: row.process.icon || ""
            sourceSize.width: 48
            sourceSize.height: 48
            fillMode: Image.PreserveAspectFit
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "processName"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.process.name || ""
                color: Theme.white
                font: Theme.font(Theme.bodySize)
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                text: "PID: " + row.process.pid
                color: Theme.grayOn(Theme.over(row.color, Theme.windowBackground))
                font: Theme.font(Theme.caption2Size)
            }
        }
        Text {
            objectName: "processMemory"
            textFormat: Text.PlainText
            text: row.process.memoryText || ""
            color: Theme.yellow
            font.family: Theme.monoFamily
            font.pixelSize: Theme.bodySize
            font.weight: Font.Medium
        }
        Item {
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            opacity: row.isHovering ? 1 : 0
            SymbolIcon {
                anchors.centerIn: parent
                visible: row.process.isSystem === true
                name: "lock.fill"
                color: Theme.withAlpha(Theme.gray, 0.5)
                size: 14
                HoverHandler { id: lockHover }
                ToolTip.visible: lockHover.hovered
                ToolTip.text: "System Process (Protected)"
            }
            AbstractButton {
                id: killButton
                objectName: "forceQuitButton"
                anchors.fill: parent
                visible: row.process.isSystem !== true
                hoverEnabled: true
                // The list takes the focus and answers Delete and Return for its framed row.
                focusPolicy: Qt.NoFocus
                Accessible.role: Accessible.Button
                Accessible.name: "Force Quit " + (row.process.name || "")
                contentItem: SymbolIcon { name: "xmark.circle.fill"; color: Theme.red; size: 18 }
                background: Item {}
                onClicked: row.kill()
                // Drawn in 22 points, hit in 24 around its middle.
                containmentMask: HitArea { target: killButton }
            }
        }
    }
}
