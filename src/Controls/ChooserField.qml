import QtQuick
import QtQuick.Controls
import Kestrelvault

// The text field of the folder and file choosers (a path, a file name).
TextField {
    color: Theme.white
    selectedTextColor: Theme.white
    selectionColor: Theme.selectionFill
    font: Theme.font(Theme.calloutSize)
    leftPadding: 8
    background: Rectangle {
        implicitHeight: 26
        radius: 6
        color: Theme.withAlpha(Theme.black, 0.35)
        border.color: Theme.over(Theme.withAlpha(Theme.white, 0.12), color)
    }
    FocusRing { radius: 6; whileTyping: true }
}
