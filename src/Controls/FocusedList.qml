import QtQuick

// Makes a list view that takes the keyboard focus show where it is: its
// current row is framed with the focus ring while the list holds the focus,
// and a list that gets the focus with no current row starts on its first,
// so the arrow keys move something the user sees. Declare it inside the
// list:  FocusedList { view: list; radius: 8 }
// It lives on the list's side because a list makes its highlight only once
// it has a current row.
QtObject {
    id: behaviour
    property ListView view
    property real radius: 8

    readonly property Component frame: Component {
        ListFocusHighlight { view: behaviour.view; radius: behaviour.radius }
    }

    onViewChanged: install()
    Component.onCompleted: install()

    function install() {
        if (!view)
            return
        view.highlightMoveDuration = 0
        view.highlightResizeDuration = 0
        view.highlightFollowsCurrentItem = true
        if (view.highlight !== frame)
            view.highlight = frame
        startOnFirstRow()
    }

    function startOnFirstRow() {
        if (!view || view.count <= 0)
            return
        // The framed row went (moved away, restored, the list rebuilt): the
        // frame moves to the row now in its place, or to the last row.
        if (view.currentIndex >= view.count)
            view.currentIndex = view.count - 1
        else if (view.activeFocus && view.currentIndex < 0)
            view.currentIndex = 0
    }

    // A row's own button that held the focus stays the list's focused child
    // once the focus has left: Tab to the list would then land on it, and
    // Shift+Tab from it passes the list by. The list forgets it on leaving,
    // and takes the focus itself when Shift+Tab from a row passed it by.
    readonly property Item focusItem: view ? view.Window.activeFocusItem : null
    property Item rowControl: null
    property Item lastFocus: null
    function within(item, ancestor) {
        for (let p = item; p; p = p.parent) {
            if (p === ancestor)
                return true
        }
        return false
    }
    function inView(item) { return within(item, view) }
    onFocusItemChanged: {
        const f = focusItem
        const from = lastFocus
        lastFocus = f
        if (inView(f)) {
            if (f !== view && f !== view.currentItem) {
                // Tab from the list (the list or its framed row holds the
                // focus) goes on to the framed row's controls, not to the
                // first row's.
                const row = view.currentItem
                if ((from === view || from === row) && row && !within(f, row) && f.focusReason === Qt.TabFocusReason) {
                    const first = row.nextItemInFocusChain(true)
                    if (first && within(first, row)) {
                        Qt.callLater(enterRow, f, first)
                        return
                    }
                }
                // Shift+Tab from the framed row's controls goes back to the
                // list, not to the row above's.
                if (row && from && from !== row && within(from, row) && !within(f, row)
                        && f.focusReason === Qt.BacktabFocusReason) {
                    Qt.callLater(enterRow, f, view)
                    return
                }
                rowControl = f
            }
            return
        }
        const left = rowControl
        rowControl = null
        if (left)
            Qt.callLater(leave, left, f)
    }
    function enterRow(reached, wanted) {
        if (!reached || !reached.activeFocus || !wanted)
            return
        if (wanted === view) {
            // The list would hand the focus straight back to the control it
            // remembers.
            reached.focus = false
            view.forceActiveFocus(Qt.BacktabFocusReason)
            focusCurrentRow()
        } else {
            wanted.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    // The list taking the focus back from a row's control, with none of its
    // rows: a screen reader would hear nothing named, so the framed row
    // takes it.
    function focusCurrentRow() {
        if (view && view.Window.activeFocusItem === view && view.currentItem)
            view.currentItem.forceActiveFocus(Qt.TabFocusReason)
    }
    // Once the focus change is done, not inside it.
    function leave(left, to) {
        if (!left || left.activeFocus)
            return
        left.focus = false
        if (to && to.activeFocus && to.focusReason === Qt.BacktabFocusReason && to === view.nextItemInFocusChain(false)) {
            view.forceActiveFocus(Qt.BacktabFocusReason)
            focusCurrentRow()
        }
    }

    readonly property Connections starter: Connections {
        target: behaviour.view
        function onActiveFocusChanged() { behaviour.startOnFirstRow() }
        function onCountChanged() { behaviour.startOnFirstRow() }
        function onCurrentIndexChanged() { Qt.callLater(behaviour.startOnFirstRow) }
    }
}
