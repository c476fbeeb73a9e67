import QtQuick
import QtQuick.Controls
import Kestrelvault

// A push button in one of three styles:
//   "bordered"   gray fill, white title (the usual button, Cancel);
//   "prominent"  filled with `tint`, darkened as far as white text needs;
//   "plain"      no fill, the title in `tint` (links, "Reset", "Select All").
// An optional `symbol` goes before the title; `small` is the compact size.
AbstractButton {
    id: button
    property string style: "bordered"
    property color tint: style === "plain" ? Theme.blue : Theme.selectionFill
    property string symbol
    property bool small: false
    property string tip

    readonly property bool prominent: style === "prominent"
    readonly property bool plain: style === "plain"
    readonly property color fill: prominent ? Theme.fillForWhiteText(tint) : Theme.buttonFill
    readonly property color titleColor: plain ? tint : Theme.white

    focusPolicy: Qt.TabFocus
    font: Theme.font(small ? Theme.calloutSize : Theme.bodySize, prominent ? Font.DemiBold : Font.Medium)
    leftPadding: plain ? 0 : (small ? 10 : 14)
    rightPadding: leftPadding
    topPadding: plain ? 0 : (small ? 3 : 5)
    bottomPadding: topPadding
    opacity: enabled ? 1 : 0.45
    hoverEnabled: true

    ToolTip.visible: tip !== "" && hovered
    ToolTip.delay: 600
    ToolTip.text: tip

    contentItem: Row {
        spacing: 5
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.symbol !== ""
            name: button.symbol
            color: button.titleColor
            size: button.font.pixelSize + 1
        }
        Text {
            objectName: "buttonTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: button.font
            color: button.titleColor
        }
    }

    background: Rectangle {
        visible: !button.plain
        implicitHeight: button.small ? 22 : 28
        radius: 6
        color: button.down ? Qt.darker(button.fill, 1.2)
             : button.hovered ? Qt.lighter(button.fill, 1.12) : button.fill
        border.color: button.visualFocus ? Theme.calmBlue : "transparent"
        border.width: 2
    }
}
