import QtQuick
import QtQuick.Controls
import Kestrelvault
import Kestrelvault.Core

// One cell of the hand picker's grid: the hand's picture on a dark tile, a
// blue frame when chosen, the name under it, and an edit badge for the
// user's own hands.
AbstractButton {
    id: cell
    // The hand record (id, name, imagePath, category).
    property var hand
    property bool isSelected: false
    // Shown only for the user's own hands.
    property bool editable: false
    signal selectRequested()
    signal editRequested()

    objectName: "handThumbnail_" + (hand ? hand.id : "")
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    onClicked: selectRequested()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    readonly property int accessibleRole: Accessible.RadioButton
    Accessible.name: hand ? hand.name : ""
    Accessible.checkable: true
    // Its own checked state, which Qt hands on to a screen reader; the
    // button is not checkable, so a click never flips it.
    checked: isSelected
    Accessible.onPressAction: clicked()
    FocusRing { radius: 8 }

    contentItem: Column {
        id: column
        spacing: 4
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 60
            height: 60
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: Qt.rgba(0.15, 0.15, 0.15, 1)
            }
            Image {
                id: picture
                objectName: "handPicture"
                anchors.centerIn: parent
                width: 50
                height: 50
                sourceSize.width: 100
                sourceSize.height: 100
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                source: cell.hand ? HandPackService.imageSource(cell.hand) : ""
            }
            SymbolIcon {
                objectName: "handPlaceholder"
                anchors.centerIn: parent
                visible: picture.status !== Image.Ready
                name: "hand.raised.fill"
                color: Theme.gray
                size: 22
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 3
                border.color: cell.isSelected ? Theme.blue : "transparent"
            }
            AbstractButton {
                objectName: "handEditBadge"
                visible: cell.editable
                x: parent.width - width / 2 + 5 - 8
                y: -height / 2 - 5 + 8
                width: 20
                height: 20
                onClicked: cell.editRequested()
                contentItem: Item {}
                background: Rectangle {
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.5)
                    Rectangle {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        radius: 8
                        color: Theme.blue
                        SymbolIcon { objectName: "handEditPencil"; anchors.centerIn: parent; name: "pencil"; color: Theme.white; size: 10 }
                    }
                }
            }
        }
        Text {
            objectName: "handName"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, cell.width)
            textFormat: Text.PlainText
            text: cell.hand ? cell.hand.name : ""
            color: cell.isSelected ? Theme.blue : Theme.secondaryText
            font: Theme.font(Theme.caption2Size)
            // One line in the caption size; a name wider than its cell ends
            // in an ellipsis (the full name is the cell's accessible name).
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    background: Item {}
}
