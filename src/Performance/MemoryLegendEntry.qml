import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// A line of the memory legend: a coloured dot (unless `hasDot` is off) and
// its text, explained by `tip` on hover.
RowLayout {
    id: entry
    property color dot: "transparent"
    property bool hasDot: true
    property string text
    // What the entry lies on: a card on the screen's black.
    property color surface: Theme.over(Theme.withAlpha(Theme.white, 0.05), Theme.black)
    property color textColor: Theme.grayOn(surface)
    property string tip
    spacing: 4
    HoverHandler { id: legendHover }
    ToolTip.visible: legendHover.hovered
    ToolTip.delay: 500
    ToolTip.text: entry.tip
    Rectangle { visible: entry.hasDot; implicitWidth: 8; implicitHeight: 8; radius: 4; color: entry.dot }
    Text { textFormat: Text.PlainText; text: entry.text; color: entry.textColor; font: Theme.font(Theme.caption2Size) }
}
