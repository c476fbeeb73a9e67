import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// A small pill with one status: a symbol in `tint`, a value and a hover
// text (the value itself when no tooltip is given).
Rectangle {
    id: chip
    property string icon
    property string value
    property color tint: Theme.white
    property string tooltip
    property bool showInfo: false
    readonly property bool isHovering: hover.hovered

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 16
    radius: height / 2
    color: Theme.withAlpha(Theme.white, isHovering ? 0.15 : 0.10)
    scale: isHovering ? 1.02 : 1.0
    Behavior on scale { SpringAnimation { spring: 3; damping: 0.3; duration: 300 } }

    HoverHandler { id: hover }
    ToolTip.visible: isHovering
    ToolTip.delay: 400
    ToolTip.text: chip.tooltip !== "" ? chip.tooltip : chip.value

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 6
        SymbolIcon { name: chip.icon; color: chip.tint; size: 12 }
        Text {
            objectName: "statusChipValue"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: chip.value
            color: Theme.white
            font: Theme.font(Theme.captionSize, Font.Medium)
            wrapMode: Text.Wrap
        }
    }
}
