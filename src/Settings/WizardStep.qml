import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The frame every wizard step shares: a centred column with 40 points of
// margin, and the step's navigation signals.
FocusScope {
    id: step
    signal nextAction()
    signal backAction()
    default property alias content: column.data
    property real spacing: 20
    property int margin: 40
    // Set, the gaps shrink from `spacing` down to this where the panel is
    // too short for them, so the step's last row stays inside it.
    property real leastSpacing: -1

    // What the visible rows take without the gaps, and how many gaps.
    readonly property real fittedSpacing: {
        if (leastSpacing < 0)
            return spacing
        let used = 0
        let gaps = -1
        for (let i = 0; i < column.children.length; ++i) {
            const c = column.children[i]
            if (!c.visible)
                continue
            used += Math.max(c.Layout.minimumHeight, c.implicitHeight) + c.Layout.topMargin + c.Layout.bottomMargin
            ++gaps
        }
        return gaps <= 0 ? spacing : Math.max(leastSpacing, Math.min(spacing, (column.height - used) / gaps))
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: step.margin
        spacing: step.fittedSpacing
    }
}
