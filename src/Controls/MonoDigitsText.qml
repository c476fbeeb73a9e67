import QtQuick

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

    Repeater {
        model: root.text.length
        Text {
            required property int index
            readonly property string glyph: root.text.charAt(index)
            readonly property bool digit: glyph >= "0" && glyph <= "9"
            width: digit ? root.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: glyph
            font: root.font
            color: root.color
        }
    }
}
