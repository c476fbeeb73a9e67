import QtQuick
import Kestrelvault

// A result or failure that appears after an action (a move that failed, a
// toast, "Success" after a tool ran). A screen reader hears it as it
// appears, as an alert (`failure`) or a status line, named by its text, and
// finds it in the tree for as long as it is drawn. It must not stand inside
// a button: a button's children are hidden from screen readers.
Text {
    id: note
    property bool failure: true
    textFormat: Text.PlainText
    Accessible.role: failure ? Accessible.AlertMessage : Accessible.StatusBar
    Accessible.name: text
}
