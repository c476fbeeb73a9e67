pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Kestrelvault

// A platform material behind a view's content: "ultraThin", "thin",
// "regular", "thick" or "hudWindow". With "withinWindow" blending and a
// `backdrop` (the item that lies behind, painted before this one and not
// containing it), what the backdrop shows here is blurred by our shader and
// the material's tint laid over it. Where no blur can be drawn (the software
// renderer has no shaders, nothing behind is named, or "behindWindow": the
// desktop is not ours to read) the material is a dense fill through which
// nothing behind reads. Set `radius` and `border` as on a Rectangle; the
// fill colour is the material's own.
Rectangle {
    id: root
    property string material: "regular"
    property string blendingMode: "withinWindow"
    property Item backdrop: null

    // The backdrop must not hold the material: the blur would take itself in.
    readonly property bool backdropBehind: {
        if (!backdrop)
            return false
        for (let p = root.parent; p; p = p.parent)
            if (p === backdrop)
                return false
        return true
    }
    readonly property bool blurred: backdropBehind && blendingMode === "withinWindow"
                                    && GraphicsInfo.api !== GraphicsInfo.Software
                                    && GraphicsInfo.api !== GraphicsInfo.Unknown
                                    && visible && width > 0 && height > 0

    color: blurred ? Theme.materialTint(material) : Theme.materialFill(material)

    // The blur's spread (points), and how far beyond the edges it samples,
    // so that the rim takes in what lies just outside it.
    readonly property real blurSigma: 12
    readonly property real margin: 3 * blurSigma
    readonly property real scale: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    // Half the window's pixels: the blur hides the detail anyway, at a
    // quarter of the work.
    readonly property int blurTextureWidth: Math.max(1, Math.ceil((width + 2 * margin) * scale / 2))
    readonly property int blurTextureHeight: Math.max(1, Math.ceil((height + 2 * margin) * scale / 2))

    // Where the material lies on the backdrop. Followed each frame the
    // window draws, as any ancestor of either may move; a still window draws
    // no frame, and then nothing is done.
    function followBackdrop() {
        if (!blurred)
            return
        // An unchanged rectangle is no change: the blur is not redrawn.
        behind.sourceRect = root.mapToItem(backdrop, -margin, -margin, width + 2 * margin, height + 2 * margin)
    }
    onBlurredChanged: followBackdrop()
    Connections {
        target: root.blurred ? root.Window.window : null
        function onAfterAnimating() { root.followBackdrop() }
    }

    Item {
        objectName: "materialBlur"
        z: -1
        visible: root.blurred
        x: -root.margin
        y: -root.margin
        width: root.width + 2 * root.margin
        height: root.height + 2 * root.margin

        ShaderEffectSource {
            id: behind
            anchors.fill: parent
            visible: false
            sourceItem: root.blurred ? root.backdrop : null
            textureSize.width: root.blurTextureWidth
            textureSize.height: root.blurTextureHeight
            smooth: true
        }
        ShaderEffect {
            id: across
            anchors.fill: parent
            property var source: behind
            readonly property vector2d delta: Qt.vector2d(3 * root.blurSigma / 16 / width, 0)
            // The first pass blurs only: no ground, no corners.
            readonly property vector4d base: Qt.vector4d(0, 0, 0, 0)
            readonly property vector2d pixelSize: Qt.vector2d(0, 0)
            readonly property real pixelMargin: 0
            readonly property real pixelRadius: -1
            fragmentShader: "qrc:/Kestrelvault/Controls/shaders/gaussianblur.frag.qsb"
            layer.enabled: root.blurred
            layer.textureSize.width: root.blurTextureWidth
            layer.textureSize.height: root.blurTextureHeight
            layer.smooth: true
            layer.effect: ShaderEffect {
                readonly property vector2d delta: Qt.vector2d(0, 3 * root.blurSigma / 16 / across.height)
                // Opaque under the blur: the window's own background.
                readonly property vector4d base: Qt.vector4d(Theme.windowBackground.r, Theme.windowBackground.g, Theme.windowBackground.b, 1)
                readonly property vector2d pixelSize: Qt.vector2d(root.width * root.scale, root.height * root.scale)
                readonly property real pixelMargin: root.margin * root.scale
                readonly property real pixelRadius: Math.min(root.radius, root.width / 2, root.height / 2) * root.scale
                fragmentShader: "qrc:/Kestrelvault/Controls/shaders/gaussianblur.frag.qsb"
            }
        }
    }
}
