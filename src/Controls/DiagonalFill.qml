import QtQuick
import Kestrelvault

// A rounded rectangle filled with a gradient from its top leading to its
// bottom trailing corner (a Rectangle's gradient runs only across or down).
// `colors` are spread evenly along the diagonal.
Canvas {
    id: fill
    property var colors: []
    property real cornerRadius: 0
    onColorsChanged: requestPaint()
    onCornerRadiusChanged: requestPaint()
    onAvailableChanged: if (available) requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (colors.length === 0)
            return
        const g = ctx.createLinearGradient(0, 0, width, height)
        for (let i = 0; i < colors.length; ++i)
            // Through Qt.tint, so that "#AARRGGBB" texts work as well as colours.
            g.addColorStop(colors.length > 1 ? i / (colors.length - 1) : 0, Qt.tint(colors[i], "transparent"))
        ctx.fillStyle = g
        ctx.beginPath()
        ctx.roundedRect(0, 0, width, height, cornerRadius, cornerRadius)
        ctx.fill()
    }
}
