import QtQuick
import QtQuick.Layouts
import Kestrelvault

// A section of the performance screen: a rounded card washed with `tint`,
// whose children stack in a column.
Rectangle {
    default property alias content: inner.data
    property color tint: Theme.white
    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16
    implicitHeight: inner.implicitHeight + 32
    radius: 12
    color: Theme.withAlpha(tint, 0.05)
    // The card as drawn on the screen's black, for texts to read against.
    readonly property color surface: Theme.over(color, Theme.black)
    ColumnLayout {
        id: inner
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
    }
}
