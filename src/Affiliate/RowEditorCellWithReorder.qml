pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One row of the comparison table in the builder: move buttons, the feature
// name (typed or from the presets), both values, and delete.
RowLayout {
    id: cell
    required property var builder
    required property int index
    required property string feature
    required property int kestrelvaultChoice
    required property string kestrelvaultText
    required property int competitorChoice
    required property string competitorText
    property var presets: []
    objectName: "rowEditor_" + index
    spacing: 8

    ColumnLayout {
        Layout.preferredWidth: 20
        spacing: 2
        SymbolButton {
            objectName: "moveUpButton"
            symbol: "chevron.up"
            tip: "Move Up"
            size: 10
            enabled: cell.index > 0
            opacity: enabled ? 1 : 0.3
            onClicked: cell.builder.moveRowUp(cell.index)
        }
        SymbolButton {
            objectName: "moveDownButton"
            symbol: "chevron.down"
            tip: "Move Down"
            size: 10
            enabled: cell.index < cell.builder.count - 1
            opacity: enabled ? 1 : 0.3
            onClicked: cell.builder.moveRowDown(cell.index)
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            SymbolButton {
                id: presetButton
                objectName: "featurePresetMenu"
                symbol: "list.bullet"
                tip: "Preset Features"
                onClicked: presetMenu.popup(presetButton, 0, presetButton.height)
                AppMenu {
                    id: presetMenu
                    Repeater {
                        model: cell.presets
                        AppMenuItem {
                            required property string modelData
                            text: modelData
                            onTriggered: cell.builder.setFeature(cell.index, modelData)
                        }
                    }
                    AppMenuSeparator {}
                    AppMenuItem { text: "Custom..."; onTriggered: cell.builder.setFeature(cell.index, "") }
                }
            }
            TextField {
                id: featureField
                objectName: "featureField"
                Accessible.name: "Feature"
                FocusRing { radius: 4; whileTyping: true }
                Layout.fillWidth: true
                placeholderText: "Feature"
                placeholderTextColor: Theme.secondaryText
                color: Theme.white
                text: cell.feature
                font: Theme.font(Theme.headlineSize, Font.DemiBold)
                background: Rectangle {
                    color: "transparent"
                    radius: 4
                    border.width: featureField.activeFocus ? 1 : 0
                    border.color: Theme.calmBlue
                }
                onTextEdited: cell.builder.setFeature(cell.index, text)
            }
        }
        // The two values wrap under each other where the pane is narrow, so
        // a text value's field is never cut off at the pane's edge.
        Flow {
            Layout.fillWidth: true
            spacing: 8
            ValuePicker {
                objectName: "kestrelvaultValue"
                label: "Kestrelvault"
                choice: cell.kestrelvaultChoice
                valueText: cell.kestrelvaultText
                onChoiceChosen: (c) => cell.builder.setChoice(cell.index, 0, c, "")
                onTextEdited: (t) => cell.builder.setText(cell.index, 0, t)
            }
            Rectangle { width: 1; height: 18; color: Theme.withAlpha(Theme.white, 0.12) }
            ValuePicker {
                objectName: "competitorValue"
                label: "Competitor"
                choice: cell.competitorChoice
                valueText: cell.competitorText
                onChoiceChosen: (c) => cell.builder.setChoice(cell.index, 1, c, "")
                onTextEdited: (t) => cell.builder.setText(cell.index, 1, t)
            }
        }
    }
    SymbolButton {
        objectName: "deleteRowButton"
        symbol: "trash"
        tip: "Delete Row"
        tint: Theme.red
        onClicked: cell.builder.deleteRow(cell.index)
    }
}
