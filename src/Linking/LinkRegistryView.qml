import QtQuick
import Kestrelvault

PlaceholderView {
    title: "Tetherfold™"
}
