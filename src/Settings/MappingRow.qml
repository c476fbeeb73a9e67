import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// One folder offered for moving: a checkbox (only the box reacts to clicks),
// its symbol, name, path and size.
Rectangle {
    id: row
    required property var candidate
    signal toggled(bool on)
    readonly property Item box: checkbox
    objectName: "mappingRow_" + candidate.name
    Layout.fillWidth: true
    implicitHeight: content.implicitHeight + 20
    radius: 8
    color: Theme.withAlpha(Theme.white, 0.05)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12
        // A check box to screen readers too, with its state; the model holds
        // the tick, the box only asks for the change.
        CheckBox {
            id: checkbox
            objectName: "mappingCheckbox_" + row.candidate.name
            implicitWidth: 22
            implicitHeight: 22
            padding: 0
            spacing: 0
            focusPolicy: Qt.StrongFocus
            checked: row.candidate.isSelected
            onToggled: row.toggled(checked)
            Keys.onReturnPressed: { toggle(); toggled() }
            Keys.onEnterPressed: { toggle(); toggled() }
            Accessible.name: row.candidate.name
            indicator: SymbolIcon {
                x: 1
                y: 1
                name: row.candidate.isSelected ? "checkmark.square.fill" : "square"
                color: row.candidate.isSelected ? Theme.blue : Theme.gray
                size: 20
            }
            contentItem: Item {}
            FocusRing { radius: 4; outset: 2 }
        }
        SymbolIcon { Layout.preferredWidth: 30; name: row.candidate.icon; color: Theme.blue; size: 20 }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text { textFormat: Text.PlainText; text: row.candidate.name; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
            Text { Layout.fillWidth: true; textFormat: Text.PlainText; text: row.candidate.path; color: Theme.secondaryText; font: Theme.font(Theme.captionSize); elide: Text.ElideMiddle }
        }
        MonoDigitsText { objectName: "mappingSize"; text: row.candidate.sizeText; color: Theme.orange; font: Theme.font(Theme.subheadlineSize, Font.DemiBold) }
    }
}
