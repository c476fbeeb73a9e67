import QtQuick
import QtQuick.Controls
import Kestrelvault
import Kestrelvault.Core

Item {
    id: root
    objectName: "contentView"

    property int selectedTab: 0

    Text {
        anchors.centerIn: parent
        color: "white"
        text: "Kestrelvault " + Format.bytes(1500000)
    }
}
