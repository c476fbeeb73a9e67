import QtQuick
import Kestrelvault

// For an item's `layer.effect`: the item without colour. Needs a renderer
// with shaders; on the software one a DesaturatedArea laid over the item
// does the same.
ShaderEffect {
    property var source
    fragmentShader: "qrc:/Kestrelvault/Controls/shaders/desaturate.frag.qsb"
}
