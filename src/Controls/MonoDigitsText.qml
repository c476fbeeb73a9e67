import QtQuick
import Kestrelvault

// A one-line text whose digits all take the width of the widest, so that
// figures in a column line up and a changing figure does not jitter. The
// text font's own digits are proportional and this Qt cannot switch the
// font's tabular figures on, so each digit sits in a cell of its own; the
// rest of the text is drawn in runs, as a plain text draws it, so that
// letters keep their own spacing ("GB", not "G B").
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
    // Each digit a cell of the digits' width; each run of other characters
    // one cell as wide as the run.
    readonly property var cells: {
        const out = []
        let run = ""
        const flush = () => {
            if (run !== "")
                out.push({ glyph: run, width: metrics.advanceWidth(run), font: root.font, color: root.color })
            run = ""
        }
        for (const c of text) {
            if (c >= "0" && c <= "9") {
                flush()
                out.push({ glyph: c, width: digitWidth, font: root.font, color: root.color })
            } else {
                run += c
            }
        }
        flush()
        return out
    }

    Repeater {
        model: root.cells
        Text {
            required property var modelData
            width: modelData.width
            horizontalAlignment: modelData.glyph.length === 1 ? Text.AlignHCenter : Text.AlignLeft
            textFormat: Text.PlainText
            text: modelData.glyph
            font: modelData.font
            color: modelData.color
        }
    }
}
