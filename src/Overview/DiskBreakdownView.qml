import QtQuick
import Kestrelvault

PlaceholderView {
    title: "Disk Breakdown"
    property var diskService
}
