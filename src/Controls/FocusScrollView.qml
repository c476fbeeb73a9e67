import QtQuick
import QtQuick.Controls
import Kestrelvault

// The scroller that holds a screen or a tab: a ScrollView that keeps the
// control holding the keyboard focus in sight (FocusFollower), so that Tab
// never moves the focus below the fold unseen.
ScrollView {
    id: view
    property real focusMargin: 12
    // Held by a property, not as a child, so the view's content stays its
    // one item.
    readonly property FocusFollower follower: FocusFollower {
        flickable: view.contentItem
        margin: view.focusMargin
    }
}
