import QtQuick

// The frame a focused list draws around its current row: the focus ring,
// shown while the list holds the keyboard focus. A list view passes the
// focus on to its current row, so the ring follows that row when it holds
// the focus, and the list itself otherwise. Lists get it through
// `FocusedList`, which also gives them a current row to frame.
Item {
    id: frame
    property ListView view
    property real radius: 8
    z: 2

    FocusRing {
        target: frame.view && frame.view.currentItem && frame.view.currentItem.activeFocus
                ? frame.view.currentItem : frame.view
        radius: frame.radius
    }
}
