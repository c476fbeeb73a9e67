import QtQuick
import QtQuick.Controls
import Kestrelvault

// The scroller that holds a screen or a tab: a ScrollView that keeps the
// control holding the keyboard focus in sight (FocusFollower), so that Tab
// never moves the focus below the fold unseen.
ScrollView {
    id: view
    property real focusMargin: 12
    // A bar with nothing to scroll is off, not just unseen: the style's bar
    // would lie as an invisible strip along the edge and take the clicks
    // meant for the controls under it. A view may still ask for its own.
    ScrollBar.horizontal.policy: contentWidth > availableWidth + 0.5 ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: contentHeight > availableHeight + 0.5 ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    // Up and Down that no control takes scroll the view, as a ScrollView's
    // own keys do, but only as far as the control holding the focus stays
    // in sight: the keyboard never scrolls the focus away unseen.
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
            return
        if (event.key === Qt.Key_Up)
            view.ScrollBar.vertical.decrease()
        else
            view.ScrollBar.vertical.increase()
        view.follower.keepFocusInSight()
        event.accepted = true
    }
    // Held by a property, not as a child, so the view's content stays its
    // one item.
    readonly property FocusFollower follower: FocusFollower {
        flickable: view.contentItem as Flickable
        margin: view.focusMargin
    }
}
