import QtQuick
import Kestrelvault

// The round artwork of the important-items finder's sidebar row.
Rectangle {
    id: hero
    property real size: 22
    width: size
    height: size
    radius: size / 2
    border.width: 0.5
    border.color: Theme.over(Theme.withAlpha(Theme.white, 0.3), color)
    gradient: Gradient {
        GradientStop { position: 0.0; color: Theme.themePurple }
        GradientStop { position: 1.0; color: Theme.calmBlue }
    }
    SymbolIcon {
        anchors.centerIn: parent
        name: "magnifyingglass"
        color: Theme.white
        size: hero.size * 0.55
    }
}
