pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The health alerts of the performance screen, two to a row, each with its
// value and what to do about it. Hidden while there is none.
Rectangle {
    id: panel
    // The view model's alerts: icon, colour name, title, value, suggestion.
    required property var alerts

    objectName: "healthAlertsBox"
    visible: alerts.length > 0
    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16
    implicitHeight: alertColumn.implicitHeight + 32
    radius: 12
    color: Theme.withAlpha(Theme.orange, 0.1)
    border.color: Theme.over(Theme.withAlpha(Theme.orange, 0.3), color)
    ColumnLayout {
        id: alertColumn
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        RowLayout {
            SymbolIcon { name: "exclamationmark.triangle.fill"; color: Theme.orange; size: 14 }
            Text {
                objectName: "healthAlertsTitle"
                textFormat: Text.PlainText
                text: "HEALTH ALERTS (" + panel.alerts.length + ")"
                color: Theme.orange
                font: Theme.sectionHeader
            }
            Item { Layout.fillWidth: true }
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 8
            rowSpacing: 8
            // By position, so a new reading updates the cards in place.
            Repeater {
                model: panel.alerts.length
                delegate: Rectangle {
                    id: alertCard
                    required property int index
                    readonly property var alert: panel.alerts[index] || ({})
                    objectName: "alertCard"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: alertRow.implicitHeight + 32
                    radius: 8
                    color: Theme.withAlpha(Theme.white, 0.05)
                    RowLayout {
                        id: alertRow
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 8
                        SymbolIcon { name: alertCard.alert.icon; color: Theme.named(alertCard.alert.color); size: 20 }
                        ColumnLayout {
                            spacing: 2
                            Text { textFormat: Text.PlainText; text: alertCard.alert.title; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.Medium) }
                            Text { objectName: "alertValue"; textFormat: Text.PlainText; text: alertCard.alert.value; color: Theme.named(alertCard.alert.color); font: Theme.sectionHeader }
                            Text { objectName: "alertSuggestion"; textFormat: Text.PlainText; text: alertCard.alert.suggestion; color: Theme.grayOn(Theme.over(alertCard.color, Theme.over(panel.color, Theme.black))); font: Theme.font(Theme.captionSize) }
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
            }
            // Keeps a lone alert in the left column.
            Repeater {
                model: panel.alerts.length % 2
                delegate: Item { Layout.fillWidth: true; Layout.preferredWidth: 1 }
            }
        }
    }
}
