pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One cell's value in the row editor: a tick, a cross, or a text.
RowLayout {
    id: picker
    property string label
    // 0 check, 1 cross, 2 text
    property int choice: 0
    property string valueText
    signal choiceChosen(int choice)
    signal textEdited(string text)
    spacing: 6

    Text { textFormat: Text.PlainText; text: picker.label + ":"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
    Row {
        spacing: 2
        Repeater {
            model: [
                { symbol: "checkmark.circle.fill", tint: Theme.green, name: "check", title: "Check" },
                { symbol: "xmark.circle.fill", tint: Theme.red, name: "cross", title: "Cross" },
                { symbol: "text.bubble", tint: Theme.blue, name: "text", title: "Text" }
            ]
            AbstractButton {
                id: choiceButton
                required property var modelData
                required property int index
                objectName: "valueChoice_" + choiceButton.modelData.name
                width: 22
                height: 22
                checkable: false
                focusPolicy: Qt.TabFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.role: Accessible.RadioButton
                Accessible.name: picker.label + " " + choiceButton.modelData.title
                // Its own checked state, which Qt hands on to a screen reader; the
                // button is not checkable, so a click never flips it.
                checked: choiceButton.index === picker.choice
                Accessible.checked: choiceButton.index === picker.choice
                onClicked: if (choiceButton.index !== picker.choice) picker.choiceChosen(choiceButton.index)
                background: Rectangle {
                    radius: 5
                    color: choiceButton.index === picker.choice ? Theme.withAlpha(Theme.white, 0.16) : "transparent"
                }
                FocusRing { radius: 5 }
                containmentMask: HitArea { target: choiceButton }
                contentItem: Item {
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: choiceButton.modelData.symbol
                        color: choiceButton.modelData.tint
                        size: 14
                        opacity: choiceButton.index === picker.choice ? 1 : 0.45
                    }
                }
            }
        }
    }
    TextField {
        objectName: "valueText"
        Accessible.name: "Value"
        visible: picker.choice === 2
        Layout.preferredWidth: 90
        placeholderText: "Val"
        text: picker.valueText
        onTextEdited: picker.textEdited(text)
        FocusRing { radius: 4; whileTyping: true }
    }
}
