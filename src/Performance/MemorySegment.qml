import QtQuick
import QtQuick.Controls

// One kind of memory in the memory bar: `fraction` of `barWidth`, named by
// `tip` on hover.
Rectangle {
    id: segment
    property real fraction
    property real barWidth
    property string tip
    width: Math.max(0, fraction * barWidth)
    height: 8
    radius: 4
    HoverHandler { id: segHover }
    ToolTip.visible: segHover.hovered
    ToolTip.text: segment.tip
}
