import QtQuick
import QtQuick.Controls
import Kestrelvault

// The one menu of the application (context menus, drop-downs, the menu bar):
// dark, readable in every state, and as wide as its widest entry, so no
// title is cut short. Fill it with AppMenuItem and AppMenuSeparator, or with
// Actions, which are drawn as AppMenuItem.
Menu {
    id: menu
    // The narrowest the menu gets (a picker's menu is as wide as the picker).
    property real minimumWidth: 160

    // True while an entry can show a check mark, or shows a symbol or a
    // colour circle: every title then starts in one column.
    readonly property bool hasMarks: anyEntry(e => e.markable)
    readonly property bool hasSymbols: anyEntry(e => !!e.symbol || (e.swatch !== undefined && e.swatch.a > 0))
    function anyEntry(test) {
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry && entry.visible && test(entry))
                return true
        }
        return false
    }
    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry && entry.visible)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }

    // When it goes, the focus goes back to the picker or row that opened it.
    // An entry that opens a sheet or a picker hands it that focus instead.
    readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: menu; handsOnFocus: true }
    readonly property HiddenWhileClosed contentHidden: HiddenWhileClosed { popup: menu }

    // Opened by the Menu key: the first entry is lit, so Return and the
    // arrows start from something the user sees.
    property bool openedByKey: false
    // A menu whose first entry is lit however it opens (a button that only a
    // click or a screen reader presses): the focus is on an entry at once.
    property bool lightsFirstEntry: false
    onAboutToShow: openedByKey = lightsFirstEntry || RowKeys.menuKeyPending
    onOpened: {
        if (!openedByKey)
            return
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry && entry.visible && entry.enabled && entry.highlighted !== undefined) {
                currentIndex = i
                break
            }
        }
    }

    implicitWidth: Math.max(minimumWidth, widestEntry + leftPadding + rightPadding)
    padding: 5
    delegate: AppMenuItem {}
    background: Rectangle {
        color: Theme.menuBackground
        radius: 8
        border.color: Theme.menuBorder
    }
}
