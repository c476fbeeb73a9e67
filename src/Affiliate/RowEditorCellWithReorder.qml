pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One row of the comparison table in the builder: move buttons, the feature
// name (typed or from the presets), both values, and delete; 4 points of
// room above and below.
Item {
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
    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight + 8

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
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
                    FocusRing { radius: 4; outset: 3; whileTyping: true }
                    Layout.fillWidth: true
                    placeholderText: "Feature"
                    placeholderTextColor: Theme.secondaryText
                    color: Theme.white
                    text: cell.feature
                    font: Theme.font(Theme.headlineSize, Font.DemiBold)
                    // A plain field: no border and no inset.
                    background: null
                    padding: 0
                    // The style insets the text 4 more on the left; a plain field does not.
                    leftPadding: 0
                    // One plain line, hit over the height of a control.
                    containmentMask: HitArea { target: featureField }
                    onTextEdited: cell.builder.setFeature(cell.index, text)
                }
            }
            // Both values on one line; a text value's field narrows where the
            // pane is short of room, never cut off at its edge.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                ValuePicker {
                    objectName: "kestrelvaultValue"
                    Layout.fillWidth: cell.kestrelvaultChoice === 2
                    label: "Kestrelvault"
                    choice: cell.kestrelvaultChoice
                    valueText: cell.kestrelvaultText
                    onChoiceChosen: (c) => cell.builder.setChoice(cell.index, 0, c, "")
                    onTextEdited: (t) => cell.builder.setText(cell.index, 0, t)
                }
                Rectangle { implicitWidth: 1; implicitHeight: 18; color: Theme.withAlpha(Theme.white, 0.12) }
                ValuePicker {
                    objectName: "competitorValue"
                    Layout.fillWidth: cell.competitorChoice === 2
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
}
