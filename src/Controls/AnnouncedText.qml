import QtQuick
import Kestrelvault

// A result or failure that appears after an action (a move that failed, a
// toast, "Success" after a tool ran). A screen reader hears it as it
// appears, as an alert (`failure`) or a status line, named by its text, and
// finds it in the tree for as long as it is drawn. It must not stand inside
// a button: a button's children are hidden from screen readers.
//
// Say when it is drawn through `drawn`, never `visible`: it shows only once
// its name holds its words, so the reader that speaks as it appears never
// hears an empty or an old text, whichever of the bindings on the same
// change runs first. It is also hidden of its own while what holds it is
// hidden or out of the window: as a closed sheet or a left screen is torn
// down, Qt hands each item to no parent, and a text hidden only through its
// parent would then be heard appearing.
//
// New words show a turn after they are set: Qt tells its own bindings of a
// new name before it tells screen readers, so a text that showed at once
// would be heard appearing with the words a reader held before (none), its
// name changing only afterwards. Words that change while shown hide the
// line for that turn, and the reader hears it appear again with them.
Text {
    id: note
    property bool failure: true
    property bool drawn: true
    // The words screen readers have been told of.
    property string toldText: ""
    textFormat: Text.PlainText
    visible: drawn && toldText !== "" && toldText === text && parent !== null && parent.visible
             && Window.window !== null
    Accessible.role: failure ? Accessible.AlertMessage : Accessible.StatusBar
    Accessible.name: text
    onTextChanged: Qt.callLater(note.tell)
    Component.onCompleted: toldText = text
    function tell() { toldText = text }
}
