import QtQuick
import Kestrelvault

// The glow of the one-line Text it is put in: a coloured shadow without
// offset, `radius` soft, drawn beneath the text's own letters.
Canvas {
    id: glow
    property color color: Theme.white
    property real radius: 10
    readonly property Item label: parent
    readonly property real reach: Math.ceil(1.5 * radius) + 2
    z: -1
    x: -reach
    y: -reach
    width: label.width + 2 * reach
    height: label.height + 2 * reach
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const f = label.font
        ctx.font = f.weight + " " + f.pixelSize + "px '" + f.family + "'"
        ctx.textAlign = "center"
        ctx.textBaseline = "top"
        // The letters land off the canvas; only their glow, thrown back, on it.
        const away = width + 10
        ctx.shadowColor = glow.color
        ctx.shadowBlur = glow.radius
        ctx.shadowOffsetX = away
        ctx.fillStyle = Theme.white
        ctx.fillText(label.text, reach + label.width / 2 - away, reach + label.topPadding)
    }
    onAvailableChanged: if (available) requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onColorChanged: requestPaint()
    Connections {
        target: glow.label
        function onTextChanged() { glow.requestPaint() }
        function onFontChanged() { glow.requestPaint() }
    }
}
