pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One cell's value in the row editor: a tick, a cross, or a text, chosen in
// a narrow pop-up picker that shows the chosen symbol.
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
    AppPicker {
        objectName: "valuePicker"
        Layout.preferredWidth: 40
        // Room for the symbol and the chevron within the 40 points.
        leftPadding: 6
        rightPadding: 5
        label: picker.label
        model: [
            { symbol: "checkmark.circle.fill", tint: Theme.green, title: "Check" },
            { symbol: "xmark.circle.fill", tint: Theme.red, title: "Cross" },
            { symbol: "text.bubble", tint: Theme.blue, title: "Text" }
        ]
        symbolRole: "symbol"
        tintRole: "tint"
        nameRole: "title"
        currentIndex: picker.choice
        onActivated: (index) => { if (index !== picker.choice) picker.choiceChosen(index) }
    }
    TextField {
        objectName: "valueText"
        Accessible.name: "Value"
        visible: picker.choice === 2
        // Narrower where the pane is short of room, so both values keep one line.
        Layout.fillWidth: true
        Layout.preferredWidth: 90
        Layout.maximumWidth: 90
        Layout.minimumWidth: 36
        placeholderText: "Val"
        text: picker.valueText
        // Narrowed, a field left alone shows where its text begins, not
        // where the cursor was put at its end.
        autoScroll: activeFocus
        onTextEdited: picker.textEdited(text)
        FocusRing { radius: 4; whileTyping: true }
    }
}
