import QtQuick
import QtQuick.Controls
import Kestrelvault

// A saved filter shown as a chip beside a filter field. A click, Space,
// Return or Enter applies it (`clicked`); its cross removes it
// (`removeRequested`). Both are Tab stops with the focus ring.
AbstractButton {
    id: chip
    // The chip's filter is the one in the field.
    property bool current: false
    // The page the chip lies on.
    property color surface: Theme.windowBackground
    signal removeRequested()

    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Button
    Accessible.name: text
    implicitWidth: chipRow.implicitWidth + 16
    implicitHeight: 24
    background: Rectangle {
        radius: height / 2
        color: chip.current ? Theme.withAlpha(Theme.blue, 0.3) : Theme.withAlpha(Theme.gray, 0.2)
    }
    contentItem: Item {}
    Row {
        id: chipRow
        anchors.centerIn: parent
        spacing: 4
        Text { textFormat: Text.PlainText; text: chip.text; font: Theme.metadata; color: Theme.white; anchors.verticalCenter: parent.verticalCenter }
        SymbolButton {
            objectName: "removeFilterButton"
            accessibleName: "Remove Filter"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 14
            implicitHeight: 14
            symbol: "xmark.circle.fill"
            tint: Theme.grayOn(Theme.over(chip.current ? Theme.withAlpha(Theme.blue, 0.3) : Theme.withAlpha(Theme.gray, 0.2), chip.surface))
            size: 11
            onClicked: chip.removeRequested()
        }
    }
    FocusRing { radius: height / 2 }
}
