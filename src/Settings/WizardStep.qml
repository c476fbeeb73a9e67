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
    property alias spacing: column.spacing
    property int margin: 40

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: step.margin
        spacing: 20
    }
}
