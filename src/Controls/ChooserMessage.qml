import QtQuick
import Kestrelvault

// What a chooser's list says in its middle when it has nothing to show (the
// folder could not be read, or holds nothing to list).
Text {
    anchors.centerIn: parent
    width: parent.width - 40
    visible: text !== ""
    textFormat: Text.PlainText
    color: Theme.grayOn(Theme.alertBackground)
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    font: Theme.font(Theme.calloutSize)
}
