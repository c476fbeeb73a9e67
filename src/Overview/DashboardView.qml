import QtQuick
import Kestrelvault

PlaceholderView {
    title: "Dashboard"
    property var navigator
    property var diskService
}
