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
    // The gradient runs from the top edge to the bottom one, not corner to corner.
    property bool gradientVertical: false
    property real size: 16
    // The stroke weight, as a font's: Font.DemiBold draws a semibold symbol.
    property int weight: Font.Normal
    // The drawn picture, for a view that paints it again (with a shadow).
    readonly property alias glyph: glyph
    // A glow around the glyph: the platform's coloured shadow, no offset.
    property color glowColor: "transparent"
    property real glowRadius: 0
    implicitWidth: size
    implicitHeight: size

    readonly property string colorKey: {
        const from = String(icon.color).substring(1)
        const colors = icon.gradientTo.a > 0 ? from + "-" + String(icon.gradientTo).substring(1) + (icon.gradientVertical ? "-v" : "") : from
        return icon.weight > Font.Normal ? colors + "@" + icon.weight : colors
    }

    // Made only for a glowing symbol: most symbols never glow. The glow
    // reads the symbol through its typed `icon`, set once it is made: a
    // component that a Loader makes does not see this file's ids.
    Loader {
        id: glowLoader
        anchors.centerIn: parent
        active: icon.glowRadius > 0 && icon.glowColor.a > 0
        sourceComponent: SymbolGlow {}
        onLoaded: glowLoader.show(item)
        // Typed by its parameter: Qt 6.4's `as` gives null for an inline component.
        function show(glow: SymbolGlow) { glow.icon = icon }
    }

    component SymbolGlow: Canvas {
        id: glow
        objectName: "symbolGlow"
        property SymbolIcon icon: null
        readonly property real glyphSize: icon ? icon.size : 0
        readonly property real reach: icon ? Math.ceil(1.5 * icon.glowRadius) + 2 : 0
        width: glyphSize + 2 * reach
        height: glyphSize + 2 * reach
        visible: icon !== null && icon.glyph.status === Image.Ready
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            // The glyph is drawn off the canvas and only its glow lands
            // on it; the glyph itself is the picture above.
            const away = width + 10
            ctx.shadowColor = glow.icon.glowColor
            ctx.shadowBlur = glow.icon.glowRadius
            ctx.shadowOffsetX = away
            ctx.drawImage(glow.icon.glyph, reach - away, reach, glyphSize, glyphSize)
        }
        onAvailableChanged: if (available) requestPaint()
        // The canvas loads the glyph's picture itself, after its first paint.
        onImageLoaded: requestPaint()
        onVisibleChanged: if (visible) requestPaint()
        onWidthChanged: requestPaint()
        Connections {
            target: glow.icon
            function onGlowColorChanged() { glow.requestPaint() }
            function onColorKeyChanged() { glow.requestPaint() }
        }
    }

    Image {
        id: glyph
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        visible: icon.name !== ""
        source: icon.name === "" ? "" : "image://symbol/" + icon.colorKey + "/" + icon.name
        // Drawn at twice the size so it stays crisp on dense screens.
        sourceSize.width: Math.max(1, Math.ceil(icon.size * 2))
        sourceSize.height: Math.max(1, Math.ceil(icon.size * 2))
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
