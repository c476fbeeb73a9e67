import QtQuick
import QtQuick.Shapes
import Kestrelvault
import Kestrelvault.Core

// One redaction or annotation drawn on the editor's canvas, in view points.
// `redaction` is one entry of the kit's list; `visualImageRect` is where the
// image is shown. Only the area itself: selection and gestures are the canvas's.
Item {
    id: overlay
    property var redaction
    property rect visualImageRect
    // The picture the areas lie on: what a blur area blurs on screen.
    property Item picture: null
    readonly property real imageW: PrivacyScreenshotKit.edit.hasImage ? PrivacyScreenshotKit.edit.imageWidth : 1
    readonly property real imageH: PrivacyScreenshotKit.edit.hasImage ? PrivacyScreenshotKit.edit.imageHeight : 1
    readonly property real scaleX: visualImageRect.width / imageW
    readonly property real scaleY: visualImageRect.height / imageH
    readonly property real offX: visualImageRect.x
    readonly property real offY: visualImageRect.y
    readonly property string kind: redaction ? redaction.type : ""
    readonly property rect area: redaction ? Qt.rect(redaction.x * scaleX + offX, redaction.y * scaleY + offY,
                                                     redaction.width * scaleX, redaction.height * scaleY)
                                           : Qt.rect(0, 0, 0, 0)
    function custom(fallback) { return redaction && redaction.hasColor ? redaction.color : fallback }
    function mapX(x) { return x * scaleX + offX }
    function mapY(y) { return y * scaleY + offY }

    // Black box: opaque black.
    Rectangle {
        visible: overlay.kind === "Black Box"
        x: overlay.area.x; y: overlay.area.y; width: overlay.area.width; height: overlay.area.height
        color: "black"
    }
    // Blur: blue at 0.1 over the ultra-thin material, which blurs the
    // picture on screen; the saved picture's own pixels are blurred.
    VisualEffectView {
        objectName: "blurMark"
        visible: overlay.kind === "Blur"
        x: overlay.area.x; y: overlay.area.y; width: overlay.area.width; height: overlay.area.height
        material: "ultraThin"
        backdrop: overlay.picture
        Rectangle { anchors.fill: parent; color: Theme.withAlpha(Theme.blue, 0.1) }
    }
    // Highlight: the colour at 0.4 of its opacity.
    Rectangle {
        visible: overlay.kind === "Highlight"
        x: overlay.area.x; y: overlay.area.y; width: overlay.area.width; height: overlay.area.height
        readonly property color base: overlay.custom(Theme.yellow)
        color: Qt.rgba(base.r, base.g, base.b, base.a * 0.4)
    }
    Shape {
        anchors.fill: parent
        visible: overlay.kind === "Circle" || overlay.kind === "Arrow" || overlay.kind === "Brush"
        ShapePath {
            strokeWidth: overlay.kind === "Brush" ? 4 : 3
            strokeColor: overlay.kind === "Circle" || overlay.kind === "Arrow" ? overlay.custom(Theme.red)
                         : overlay.kind === "Brush" ? overlay.custom(Theme.purple) : "transparent"
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            PathSvg { path: overlay.svgPath() }
        }
    }
    ArrowHead {
        visible: overlay.kind === "Arrow" && overlay.redaction && overlay.redaction.hasEnds
        tail: visible ? Qt.point(overlay.mapX(overlay.redaction.startX), overlay.mapY(overlay.redaction.startY)) : Qt.point(0, 0)
        tip: visible ? Qt.point(overlay.mapX(overlay.redaction.endX), overlay.mapY(overlay.redaction.endY)) : Qt.point(0, 1)
        color: overlay.custom(Theme.red)
    }
    Text {
        visible: overlay.kind === "Text" && overlay.redaction && overlay.redaction.hasText
        x: overlay.area.x; y: overlay.area.y; width: overlay.area.width; height: overlay.area.height
        textFormat: Text.PlainText
        text: overlay.redaction && overlay.redaction.hasText ? overlay.redaction.text : ""
        color: overlay.custom("black")
        font.family: overlay.redaction ? overlay.redaction.fontName.split("-")[0] : "Helvetica"
        font.bold: overlay.redaction ? overlay.redaction.fontName.toLowerCase().indexOf("bold") >= 0 : true
        font.pixelSize: Math.max(1, (overlay.redaction ? overlay.redaction.fontSize : 24) * overlay.scaleX)
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        clip: true
    }

    function svgPath() {
        if (!redaction)
            return ""
        const a = area
        if (kind === "Circle") {
            const rx = a.width / 2, ry = a.height / 2
            if (rx <= 0 || ry <= 0)
                return ""
            return "M " + (a.x) + " " + (a.y + ry) + " a " + rx + " " + ry + " 0 1 0 " + (2 * rx) + " 0 a " + rx + " " + ry + " 0 1 0 " + (-2 * rx) + " 0"
        }
        if (kind === "Arrow") {
            if (redaction.hasEnds)
                return "M " + mapX(redaction.startX) + " " + mapY(redaction.startY) + " L " + mapX(redaction.endX) + " " + mapY(redaction.endY)
            return "M " + a.x + " " + (a.y + a.height) + " L " + (a.x + a.width) + " " + a.y
        }
        if (kind === "Brush") {
            const pts = redaction.points
            if (!pts || pts.length < 1)
                return ""
            let d = "M " + mapX(pts[0].x) + " " + mapY(pts[0].y)
            for (let i = 1; i < pts.length; ++i)
                d += " L " + mapX(pts[i].x) + " " + mapY(pts[i].y)
            return d
        }
        return ""
    }
}
