import QtQuick
import Kestrelvault

// The soft shadow of a rounded rectangle: fill the item that casts it and
// put it first (or at z -1) so it lies behind that item's content; it reaches
// beyond the item by the blur's extent. `radius` is the shadow's blur radius
// as the Parts give it. Painted once per size, on a canvas that is smaller
// than it shows where the blur is wide (a blur has no detail to lose), so
// cards of a thousand points stay cheap, on the software renderer too.
Item {
    id: shadow
    property color color: Theme.withAlpha(Theme.black, 0.33)
    property real radius: 10
    property real cornerRadius: 0
    property real offsetX: 0
    property real offsetY: 0
    // Leaves the shape's own area clear, for a translucent item (a
    // material) through which the shadow would otherwise show.
    property bool knockout: false

    // How far the blur reaches beyond the shape, and the canvas's reduction.
    readonly property real reach: Math.ceil(1.5 * radius) + 2
    readonly property real factor: Math.max(1, radius / 2.5)

    Canvas {
        id: canvas
        objectName: "softShadowCanvas"
        transformOrigin: Item.TopLeft
        scale: shadow.factor
        x: shadow.offsetX - shadow.reach
        y: shadow.offsetY - shadow.reach
        width: Math.ceil((shadow.width + 2 * shadow.reach) / shadow.factor)
        height: Math.ceil((shadow.height + 2 * shadow.reach) / shadow.factor)
        // At radius 0 the shadow is the shape itself, crisp.
        visible: shadow.width > 0 && shadow.height > 0
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const f = shadow.factor
            const w = shadow.width / f, h = shadow.height / f, r = Math.min(shadow.cornerRadius / f, w / 2, h / 2)
            // The shape itself is drawn off the canvas; only its shadow,
            // thrown back by the same distance, lands on it.
            const away = width + 10
            ctx.shadowColor = shadow.color
            ctx.shadowBlur = shadow.radius / f
            ctx.shadowOffsetX = away
            ctx.shadowOffsetY = 0
            ctx.fillStyle = Theme.black
            ctx.beginPath()
            ctx.roundedRect(shadow.reach / f - away, shadow.reach / f, w, h, r, r)
            ctx.fill()
            if (shadow.knockout) {
                ctx.shadowColor = "transparent"
                ctx.globalCompositeOperation = "destination-out"
                ctx.beginPath()
                ctx.roundedRect((shadow.reach - shadow.offsetX) / f, (shadow.reach - shadow.offsetY) / f, w, h, r, r)
                ctx.fill()
            }
        }
        onAvailableChanged: if (available) requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onVisibleChanged: if (visible) requestPaint()
    }
    onColorChanged: canvas.requestPaint()
    onRadiusChanged: canvas.requestPaint()
    onCornerRadiusChanged: canvas.requestPaint()
    onKnockoutChanged: canvas.requestPaint()
}
