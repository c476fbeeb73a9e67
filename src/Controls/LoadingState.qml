import QtQuick
import QtQuick.Layouts
import Kestrelvault

// A loading state: the spinner over a line of text and an optional second
// line, centred in whatever room the item is given.
Item {
    id: state
    property string text
    property string detail
    property real size: 32
    property int spacing: 16
    property font font: Theme.font(Theme.bodySize)
    // What the state lies on; its gray texts are lifted only where they
    // would not read there.
    property color surface: Theme.windowBackground
    property color textColor: Theme.grayOn(surface)

    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.description: detail
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, state.width > 0 ? state.width : implicitWidth)
        spacing: state.spacing
        LoadingIndicator {
            objectName: "loadingIndicator"
            Layout.alignment: Qt.AlignHCenter
            size: state.size
            surface: state.surface
            running: state.visible
        }
        Text {
            objectName: "loadingText"
            Layout.alignment: Qt.AlignHCenter
            visible: text !== ""
            textFormat: Text.PlainText
            text: state.text
            font: state.font
            color: state.textColor
        }
        Text {
            objectName: "loadingDetail"
            Layout.alignment: Qt.AlignHCenter
            visible: text !== ""
            textFormat: Text.PlainText
            text: state.detail
            font: Theme.font(Theme.captionSize)
            color: Theme.readableOn(Theme.over(Theme.withAlpha(Theme.gray, 0.7), state.surface), state.surface)
        }
    }
}
