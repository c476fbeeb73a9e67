import QtQuick
import QtQuick.Controls
import Kestrelvault

// The divider between groups of an AppMenu.
MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8
    contentItem: Rectangle {
        implicitWidth: 10
        implicitHeight: 1
        color: Theme.withAlpha(Theme.white, 0.14)
    }
}
