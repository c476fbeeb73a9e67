import QtQuick
import QtQuick.Controls
import Kestrelvault

// The capsule-shaped buttons of the Big Files and Duplicate Finder screens
// ("Select Folder", "Scan Files", the bulk actions, the linked-files switch):
// white title on the tint, darkened as far as white text needs, or the title
// in `textColor` on the tint at `fillAlpha` for the lighter ones.
AbstractButton {
    id: capsule
    property color tint: Theme.blue
    property string symbol
    property color textColor: Theme.white
    property real fillAlpha: 1

    implicitHeight: 28
    leftPadding: 12
    rightPadding: 12
    hoverEnabled: true
    opacity: enabled ? 1 : 0.6
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    FocusRing { radius: height / 2 }
    background: Rectangle {
        radius: height / 2
        color: capsule.fillAlpha >= 1 ? Qt.darker(Theme.fillForWhiteText(capsule.tint), 1.1)
                                      : Theme.withAlpha(capsule.tint, capsule.fillAlpha)
        border.color: capsule.hovered && capsule.enabled ? Theme.withAlpha(Theme.white, 0.25) : "transparent"
    }
    contentItem: Row {
        spacing: 5
        SymbolIcon {
            visible: capsule.symbol !== ""
            name: capsule.symbol
            color: capsule.textColor
            size: 13
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: capsule.text
            color: capsule.textColor
            font: Theme.font(Theme.calloutSize, Font.DemiBold)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
