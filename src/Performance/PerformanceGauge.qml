import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// A labelled bar for a percentage (0–100), its value written on the right
// and explained by `tip` on hover.
ColumnLayout {
    id: gauge
    property string label
    property string valueText
    property real value: 0
    property color barColor
    property string tip
    // What the gauge lies on: a card on the screen's black.
    property color surface: Theme.over(Theme.withAlpha(Theme.white, 0.05), Theme.black)
    spacing: 4
    HoverHandler { id: gaugeHover }
    ToolTip.visible: gaugeHover.hovered
    ToolTip.delay: 500
    ToolTip.text: gauge.tip
    RowLayout {
        Layout.fillWidth: true
        Text { textFormat: Text.PlainText; text: gauge.label; color: Theme.grayOn(gauge.surface); font: Theme.font(Theme.captionSize) }
        Item { Layout.fillWidth: true }
        Text { textFormat: Text.PlainText; text: gauge.valueText; color: gauge.barColor; font: Theme.font(Theme.captionSize, Font.Bold) }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 6
        radius: 3
        color: Theme.withAlpha(Theme.white, 0.1)
        Rectangle {
            width: Math.max(0, Math.min(1, gauge.value / 100)) * parent.width
            height: parent.height
            radius: 3
            color: gauge.barColor
        }
    }
}
