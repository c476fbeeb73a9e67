import QtQuick
import Kestrelvault

PlaceholderView {
    title: "System Junk"
    property var navigator
    property var diskService
    property var cleanupService
}
