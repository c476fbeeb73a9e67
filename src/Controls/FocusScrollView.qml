import QtQuick
import QtQuick.Controls

// The scroller that holds a screen or a tab: a ScrollView that keeps the
// control holding the keyboard focus in sight, so that Tab never moves the
// focus below the fold unseen. It scrolls only as far as needed, with
// `focusMargin` of room, and only for items inside it (a popup's are not).
ScrollView {
    id: view
    property real focusMargin: 12
    readonly property Item focusItem: Window.activeFocusItem

    onFocusItemChanged: reveal(focusItem)

    function contains(item) {
        const content = contentItem ? contentItem.contentItem : null
        for (let p = item; p; p = p.parent) {
            if (p === content)
                return true
        }
        return false
    }

    // Scrolls `item`, which lies inside the view, into the visible area; an
    // item taller than the view shows its top.
    function reveal(item) {
        const flick = contentItem
        if (!item || !flick || flick.contentY === undefined || !contains(item))
            return
        const r = item.mapToItem(flick.contentItem, 0, 0, item.width, item.height)
        const maxY = Math.max(0, flick.contentHeight - flick.height)
        let y = flick.contentY
        if (r.y + r.height + focusMargin > y + flick.height)
            y = r.y + r.height + focusMargin - flick.height
        if (r.y - focusMargin < y)
            y = r.y - focusMargin
        flick.contentY = Math.max(0, Math.min(maxY, y))

        const maxX = Math.max(0, flick.contentWidth - flick.width)
        let x = flick.contentX
        if (r.x + r.width + focusMargin > x + flick.width)
            x = r.x + r.width + focusMargin - flick.width
        if (r.x - focusMargin < x)
            x = r.x - focusMargin
        flick.contentX = Math.max(0, Math.min(maxX, x))
    }
}
