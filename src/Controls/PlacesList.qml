pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrelvault
import Kestrelvault.Core

// The places on the left of the folder and file choosers (home, its usual
// folders, the root, the drives): a click or Return shows that place in
// `folderModel`, and the place shown is lit.
ListView {
    id: places
    required property FolderPickerModel folderModel

    implicitWidth: 180
    clip: true
    topMargin: 8
    bottomMargin: 8
    model: folderModel.places
    // Every place is a Tab stop, so every one is made, and the one Tab
    // reaches scrolls into sight.
    cacheBuffer: Math.max(0, count * 28)
    ScrollBar.vertical: ScrollBar {
        objectName: places.objectName + "ScrollBar"
        policy: places.contentHeight > places.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }
    readonly property FocusFollower follower: FocusFollower { flickable: places; margin: 4 }
    delegate: AbstractButton {
        id: place
        required property var modelData
        readonly property bool here: places.folderModel.folder === place.modelData.path
        width: ListView.view.width
        height: 28
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.role: Accessible.Button
        Accessible.name: place.modelData.name
        Accessible.onPressAction: clicked()
        onClicked: places.folderModel.folder = place.modelData.path
        Item {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            FocusRing { target: place; radius: 5 }
        }
        background: Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            radius: 5
            color: place.here ? Theme.withAlpha(Theme.white, 0.14)
                 : place.hovered ? Theme.withAlpha(Theme.white, 0.07) : "transparent"
        }
        contentItem: Row {
            leftPadding: 14
            spacing: 8
            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: place.modelData.symbol; color: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.white, place.here ? 0.14 : place.hovered ? 0.07 : 0), Theme.alertBackground)); size: 14 }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: 130
                textFormat: Text.PlainText
                text: place.modelData.name
                color: Theme.white
                elide: Text.ElideRight
                font: Theme.font(Theme.calloutSize)
            }
        }
    }
    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.withAlpha(Theme.white, 0.1) }
}
