import QtQuick

// The current row of a list that takes the keyboard focus, framed with the
// focus ring while the list holds the focus, so the arrow keys move
// something the user sees. Give it to the list as its `highlight`, naming
// the list in `view`; the list sets `highlightMoveDuration: 0`. A list that
// takes the focus with no current row starts on its first.
Item {
    id: frame
    property Item view
    property real radius: 8
    z: 2

    FocusRing { target: frame.view; radius: frame.radius }

    readonly property Connections starter: Connections {
        target: frame.view
        function onActiveFocusChanged() { frame.startOnFirstRow() }
        function onCountChanged() { frame.startOnFirstRow() }
    }
    function startOnFirstRow() {
        if (view && view.activeFocus && view.currentIndex < 0 && view.count > 0)
            view.currentIndex = 0
    }
}
