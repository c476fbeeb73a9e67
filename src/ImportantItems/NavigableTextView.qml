import QtQuick
import QtQuick.Controls
import Kestrelvault
import Kestrelvault.Core

// Read-only, selectable monospaced text with every hit of the search term
// marked; Ctrl+G / Ctrl+Shift+G and the match navigator move between hits.
ScrollView {
    id: view
    objectName: "navigableTextView"
    property string content
    property string searchTerm
    // Whether the text takes the keyboard once shown.
    property bool takesFocus: true
    readonly property alias matchCount: model.matchCount
    readonly property alias currentMatchIndex: model.currentMatchIndex
    readonly property alias textArea: area
    function goToNextMatch() { model.goToNextMatch() }
    function goToPreviousMatch() { model.goToPreviousMatch() }
    clip: true

    NavigableTextModel {
        id: model
        textDocument: area.textDocument
        content: view.content
        searchTerm: view.searchTerm
        onRevealRequested: (start, end, select) => {
            const r = area.positionToRectangle(start)
            const flick = view.contentItem
            const margin = 40
            if (r.y < flick.contentY + margin || r.y + r.height > flick.contentY + view.height - margin)
                flick.contentY = Math.max(0, Math.min(r.y - view.height / 3, flick.contentHeight - view.height))
            if (select) {
                area.hitStart = start
                area.hitEnd = end
                area.select(start, end)
            }
        }
    }

    TextArea {
        id: area
        objectName: "navigableTextArea"
        Accessible.name: "Contents"
        text: view.content
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        persistentSelection: true
        wrapMode: TextEdit.Wrap
        padding: 10
        color: Theme.white
        selectionColor: Theme.textSelection
        // The hit moved to keeps its black over the selection laid on its
        // yellow; other selected text is white over the dark page.
        property int hitStart: -1
        property int hitEnd: -1
        selectedTextColor: selectionStart === hitStart && selectionEnd === hitEnd ? Theme.black : Theme.white
        font.family: Theme.monoFamily
        font.pixelSize: 13
        background: Rectangle { color: Theme.windowBackground }
        Keys.onPressed: event => {
            if (event.key === Qt.Key_G && (event.modifiers & Qt.ControlModifier)) {
                if (event.modifiers & Qt.ShiftModifier)
                    model.goToPreviousMatch()
                else
                    model.goToNextMatch()
                event.accepted = true
            }
        }
        KeyboardTaker { target: area; active: view.takesFocus }
    }
}
