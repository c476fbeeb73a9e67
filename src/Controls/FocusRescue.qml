import QtQuick
import Kestrelvault

// Keeps the keyboard focus in `area` when the action of the control that
// holds it takes that control away (removes, hides or disables it, or shows
// another screen): the focus goes to the control that now stands where it
// stood, else to the next one after that place, else to `fallback()` (the
// screen's first control; true when it found one). Without it the focus
// would fall to the window's root and Tab would start again from the
// window's first control.
QtObject {
    id: rescue
    // The item whose controls are kept: the screens' loader.
    property Item area
    // The shown screen; when another replaces it, `fallback` runs.
    property Item screen
    property var fallback: null

    readonly property Item focusItem: area ? area.Window.activeFocusItem : null
    property bool holding: false
    property Item held: null
    property Item heldScreen: null
    property rect heldBox

    function inArea(item) {
        for (let p = item; p; p = p.parent) {
            if (p === area)
                return true
        }
        return false
    }
    function usable(item) { return item && item.visible && item.enabled }

    onFocusItemChanged: {
        const f = focusItem
        // A loader that loses its item takes the focus itself: that is no control.
        if (f && f !== area && inArea(f) && usable(f)) {
            holding = true
            held = f
            heldScreen = screen
            heldBox = f.mapToItem(area, 0, 0, f.width, f.height)
        } else if (holding && (f === null || f === held || f === area || f === area.Window.contentItem)) {
            Qt.callLater(recover)
        } else if (f && PopupFocusChain.holderOf(f, null) === null) {
            // The focus went elsewhere on purpose (the sidebar, a field).
            forget()
        }
    }

    // A screen that goes takes the focused control with it, and the window
    // need not say that its focus moved.
    onScreenChanged: if (holding) Qt.callLater(recover)

    // A control that keeps the focus while it is hidden or disabled.
    readonly property bool heldUsable: held === null || (held.visible && held.enabled)
    onHeldUsableChanged: if (!heldUsable) Qt.callLater(recover)

    function forget() {
        holding = false
        held = null
        heldScreen = null
        waiting = false
    }

    // Nothing in the screen could take the focus when its control went (a
    // scan's progress stands there): it is tried again, less and less
    // often, until something can or the focus goes elsewhere.
    property bool waiting: false
    readonly property Timer retry: Timer {
        repeat: true
        running: rescue.waiting
        onTriggered: {
            interval = Math.min(2000, interval * 2)
            rescue.recover()
        }
    }

    // The Tab stops of the area, in Tab order.
    function stops() {
        const out = []
        let item = area.nextItemInFocusChain(true)
        for (let n = 0; item && inArea(item) && out.indexOf(item) < 0 && n < 1000; ++n) {
            if (usable(item))
                out.push(item)
            item = item.nextItemInFocusChain(true)
        }
        return out
    }

    // The stop that covers most of `box`, else the first one after it in
    // reading order, else the last one before it.
    function stopAt(box) {
        let best = null, bestArea = 0, after = null, before = null
        for (const s of stops()) {
            const r = s.mapToItem(area, 0, 0, s.width, s.height)
            const w = Math.min(r.x + r.width, box.x + box.width) - Math.max(r.x, box.x)
            const h = Math.min(r.y + r.height, box.y + box.height) - Math.max(r.y, box.y)
            if (w > 0 && h > 0 && w * h > bestArea) {
                best = s
                bestArea = w * h
            }
            const later = r.y > box.y + box.height / 2 || (r.y + r.height > box.y && r.x >= box.x)
            if (later && !after)
                after = s
            if (!later)
                before = s
        }
        return best || after || before
    }

    function recover() {
        const f = area ? area.Window.activeFocusItem : null
        if (!holding || (f && f !== held && f !== area && f !== area.Window.contentItem) || (f === held && usable(f))) {
            waiting = false
            return
        }
        if (PopupFocusChain.anyOpen())
            return
        const was = { held: held, screen: heldScreen, box: heldBox, waiting: waiting }
        forget()
        const target = was.screen === screen ? stopAt(was.box) : null
        if (target) {
            target.forceActiveFocus(Qt.TabFocusReason)
        } else if (!fallback || !fallback()) {
            holding = true
            held = was.held
            heldScreen = was.screen
            heldBox = was.box
            if (!was.waiting)
                retry.interval = 150
            waiting = true
        }
    }
}
