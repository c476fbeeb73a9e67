import QtQuick
import Kestrelvault

// Draws a named system symbol ("trash", "internaldrive.fill" …) in a colour,
// or in a diagonal gradient when `gradientTo` is set. The table from symbol
// names to installed icons lives in one place (Controls/SymbolIcons.cpp).
Item {
    id: icon
    property string name
    property color color: Theme.white
    property color gradientTo: "transparent"
    property real size: 16
    // The drawn picture, for a view that paints it again (with a shadow).
    readonly property alias glyph: glyph
    implicitWidth: size
    implicitHeight: size

    readonly property string colorKey: {
        const from = String(icon.color).substring(1)
        return icon.gradientTo.a > 0 ? from + "-" + String(icon.gradientTo).substring(1) : from
    }

    Image {
        id: glyph
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        visible: icon.name !== ""
        source: icon.name === "" ? "" : "image://symbol/" + icon.colorKey + "/" + icon.name
        // Drawn at twice the size so it stays crisp on dense screens.
        sourceSize: Qt.size(Math.max(1, Math.ceil(icon.size * 2)), Math.max(1, Math.ceil(icon.size * 2)))
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
