import QtQuick

// Keeps the control that holds the keyboard focus in sight inside
// `flickable`: when the focus moves to an item in its content, the content
// scrolls only as far as needed, with `margin` of room; an item taller than
// the view shows its top. Items elsewhere (a popup's) are left alone.
// Scrollers nested in one another each follow: every one scrolls at once
// and again once the others have moved.
QtObject {
    id: follower
    property Flickable flickable
    property real margin: 12
    readonly property Item focusItem: flickable ? flickable.Window.activeFocusItem : null

    onFocusItemChanged: {
        reveal(focusItem)
        Qt.callLater(follower.revealFocus)
    }

    function revealFocus() { reveal(focusItem) }
    // After the view was scrolled under the focus (by keys), whatever gave it
    // the focus: a control a closing popup handed it back to included.
    function keepFocusInSight() { reveal(focusItem, true) }

    function contains(item) {
        const content = flickable ? flickable.contentItem : null
        for (let p = item; p; p = p.parent) {
            if (p === content)
                return true
        }
        return false
    }

    function reveal(item, whateverReason) {
        // The focus a closing popup gives back may be a control the view was
        // scrolled away from before a click opened the popup: it stays put.
        if (!item || !contains(item) || (item.focusReason === Qt.PopupFocusReason && !whateverReason))
            return
        const view = flickable
        const r = item.mapToItem(view.contentItem, 0, 0, item.width, item.height)
        const maxY = Math.max(0, view.contentHeight - view.height)
        let y = view.contentY
        if (r.y + r.height + margin > y + view.height)
            y = r.y + r.height + margin - view.height
        if (r.y - margin < y)
            y = r.y - margin
        view.contentY = Math.max(0, Math.min(maxY, y))

        const maxX = Math.max(0, view.contentWidth - view.width)
        let x = view.contentX
        if (r.x + r.width + margin > x + view.width)
            x = r.x + r.width + margin - view.width
        if (r.x - margin < x)
            x = r.x - margin
        view.contentX = Math.max(0, Math.min(maxX, x))
    }
}
