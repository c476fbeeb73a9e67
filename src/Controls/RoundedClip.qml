pragma ComponentBehavior: Bound
import QtQuick
import Kestrelvault.Core

// Shows its children only inside a rounded rectangle of `radius`, its own
// size: an item's `clip` cuts to the bounding box whatever its `radius`.
// A shader masks the content's layer; the software renderer, which has no
// shaders, keeps the pixels under the corners and puts them back.
Item {
    id: root
    property real radius: 0
    default property alias content: holder.data
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
    readonly property bool rounded: radius > 0 && width > 0 && height > 0
    clip: true

    RoundedCornerPass {
        id: keep
        anchors.fill: parent
        radius: root.radius
        visible: root.software && root.rounded
    }
    Item {
        id: holder
        anchors.fill: parent
        // The software renderer does not repaint what an opaque item covers,
        // the corners' backdrop included: just under 1, nothing is opaque.
        opacity: root.software && root.rounded ? 0.999 : 1
        layer.enabled: !root.software && root.rounded
        layer.effect: ShaderEffect {
            property var source
            readonly property real scale: Screen.devicePixelRatio
            readonly property vector2d pixelSize: Qt.vector2d(root.width * scale, root.height * scale)
            readonly property real pixelRadius: Math.min(root.radius, root.width / 2, root.height / 2) * scale
            fragmentShader: "qrc:/Kestrelvault/Controls/shaders/roundedclip.frag.qsb"
        }
    }
    RoundedCornerPass {
        anchors.fill: parent
        radius: root.radius
        keeper: keep
        visible: root.software && root.rounded
    }
}
