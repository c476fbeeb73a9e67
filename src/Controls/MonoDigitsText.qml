import QtQuick
import Kestrelvault

// A one-line text whose digits all take the width of the widest, so that
// figures in a column line up and a changing figure does not jitter. The
// text font's own digits are proportional and this Qt cannot switch the
// font's tabular figures on.
Row {
    id: root
    property string text
    property font font: Theme.font(Theme.bodySize)
    property color color: Theme.white

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FontMetrics { id: metrics; font: root.font }
    readonly property real digitWidth: {
        let widest = 0
        for (const d of "0123456789")
            widest = Math.max(widest, metrics.advanceWidth(d))
        return Math.ceil(widest)
    }
    // One cell per character: digits in cells of one width, the rest as wide as they are.
    readonly property var cells: text.split("").map(c => ({
        glyph: c,
        width: c >= "0" && c <= "9" ? digitWidth : metrics.advanceWidth(c),
        font: root.font,
        color: root.color
    }))

    Repeater {
        model: root.cells
        Text {
            required property var modelData
            width: modelData.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: modelData.glyph
            font: modelData.font
            color: modelData.color
        }
    }
}
