pragma ComponentBehavior: Bound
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

    // Every width comes from texts laid out in the font as it is now: a
    // measure taken once (a font metrics call is no binding) kept the width
    // of whatever font the item had when it was first asked, and the digits
    // then stood apart after a size change or in a newly built view.
    readonly property real digitWidth: {
        let widest = 0
        for (let i = 0; i < digitSamples.count; ++i) {
            const sample = digitSamples.itemAt(i)
            if (sample)
                widest = Math.max(widest, sample.advance.width)
        }
        return widest
    }
    Item {
        visible: false
        Repeater {
            id: digitSamples
            model: 10
            Text {
                required property int index
                textFormat: Text.PlainText
                text: String(index)
                font: root.font
            }
        }
    }

    // Each digit one cell; each run of other characters one cell of its own width.
    readonly property var cells: {
        const out = []
        let run = ""
        for (const c of text) {
            if (c >= "0" && c <= "9") {
                if (run !== "")
                    out.push(run)
                run = ""
                out.push(c)
            } else {
                run += c
            }
        }
        if (run !== "")
            out.push(run)
        return out
    }

    Repeater {
        model: root.cells
        Text {
            required property string modelData
            readonly property bool isDigit: modelData >= "0" && modelData <= "9" && modelData.length === 1
            // The pen's advance, not the ink's reach: a glyph that overhangs
            // its advance (a bold "7") would otherwise push the next one away.
            width: isDigit ? root.digitWidth : advance.width
            horizontalAlignment: isDigit ? Text.AlignHCenter : Text.AlignLeft
            textFormat: Text.PlainText
            text: modelData
            font: root.font
            color: root.color
        }
    }
}
