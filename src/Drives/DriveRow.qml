import QtQuick
import QtQuick.Layouts
import Kestrelvault

// One drive in the link recovery sheet's list: a choice of one, reached by
// Tab and chosen with Space, Return or Enter as by a click. The rows are one
// radio group: the arrows ask for the row before or after (`stepped`).
Rectangle {
    id: row
    property string driveURL
    property bool isSelected: false
    signal tapped()
    signal stepped(int step)

    implicitHeight: content.implicitHeight + 16
    radius: 8
    color: isSelected ? Theme.selectionFill : "transparent"

    activeFocusOnTab: true
    Keys.onSpacePressed: row.tapped()
    Keys.onReturnPressed: row.tapped()
    Keys.onEnterPressed: row.tapped()
    Keys.onUpPressed: row.stepped(-1)
    Keys.onDownPressed: row.stepped(1)
    Keys.onLeftPressed: row.stepped(-1)
    Keys.onRightPressed: row.stepped(1)
    Accessible.role: Accessible.RadioButton
    Accessible.name: driveURL.substring(driveURL.lastIndexOf("/") + 1)
    Accessible.description: driveURL
    Accessible.focusable: true
    Accessible.checkable: true
    Accessible.checked: isSelected
    Accessible.onPressAction: row.tapped()

    TapHandler { onTapped: row.tapped() }
    FocusRing { radius: 8 }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 10
        SymbolIcon { name: "externaldrive.fill"; color: row.isSelected ? Theme.white : Theme.blue; size: 22 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.driveURL.substring(row.driveURL.lastIndexOf("/") + 1)
                color: Theme.white
                font: Theme.font(Theme.headlineSize, Font.DemiBold)
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.driveURL
                color: row.isSelected ? Theme.withAlpha(Theme.white, 0.85) : Theme.secondaryOn(Theme.over(Theme.withAlpha(Theme.white, 0.05), Theme.windowBackground))
                font: Theme.font(Theme.captionSize)
                elide: Text.ElideMiddle
            }
        }
        SymbolIcon { visible: row.isSelected; name: "checkmark"; color: Theme.white; size: 14 }
    }
}
