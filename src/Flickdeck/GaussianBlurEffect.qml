pragma ComponentBehavior: Bound
import QtQuick
import Kestrelvault

// A Gaussian blur of `sigma` points, for an item's `layer.effect`: one pass
// across, then one down through a second layer. Needs a renderer with
// shaders (not the software one).
ShaderEffect {
    id: across
    property var source
    property real sigma: 0
    // The taps reach 3 sigma out in 16 steps, in texture coordinates.
    readonly property vector2d delta: Qt.vector2d(width > 0 ? 3 * sigma / 16 / width : 0, 0)
    // Blurred as it is: no ground laid under it, no corners cut.
    readonly property vector4d base: Qt.vector4d(0, 0, 0, 0)
    readonly property vector2d pixelSize: Qt.vector2d(0, 0)
    readonly property real pixelMargin: 0
    readonly property real pixelRadius: -1
    fragmentShader: "qrc:/Kestrelvault/Controls/shaders/gaussianblur.frag.qsb"
    layer.enabled: true
    layer.smooth: true
    // The second pass reads the first at half size: the picture is blurred.
    layer.textureSize.width: Math.round(Math.max(1, width / 2))
    layer.textureSize.height: Math.round(Math.max(1, height / 2))
    layer.effect: ShaderEffect {
        // Kept as a picture too: a frame of whatever moves above it (the
        // fireworks) copies it instead of blurring it again.
        layer.enabled: true
        property var source
        readonly property vector2d delta: Qt.vector2d(0, across.height > 0 ? 3 * across.sigma / 16 / across.height : 0)
        readonly property vector4d base: across.base
        readonly property vector2d pixelSize: across.pixelSize
        readonly property real pixelMargin: across.pixelMargin
        readonly property real pixelRadius: across.pixelRadius
        fragmentShader: "qrc:/Kestrelvault/Controls/shaders/gaussianblur.frag.qsb"
    }
}
