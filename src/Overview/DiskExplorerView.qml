import QtQuick
import Kestrelvault

PlaceholderView {
    title: "Disk Explorer"
}
