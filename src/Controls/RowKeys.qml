pragma Singleton
import QtQuick

// The keys a list's focused row answers, read the same way by every list:
// the Menu key and Shift+F10 show the row's menu; Return and Enter open the
// row; Space acts as a click on it.
QtObject {
    // Set while the Menu key is being handled, so the menu it opens starts
    // on its first entry (AppMenu reads it as it opens).
    property bool menuKeyPending: false
    function isMenuKey(event) {
        const menuKey = event.key === Qt.Key_Menu
                        || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier) !== 0)
        if (menuKey) {
            menuKeyPending = true
            Qt.callLater(clearMenuKey)
        }
        return menuKey
    }
    function clearMenuKey() { menuKeyPending = false }
    function plain(event) {
        return (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.ShiftModifier | Qt.MetaModifier)) === 0
    }
    function isOpenKey(event) {
        return plain(event) && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
    }
    function isSpace(event) {
        return plain(event) && event.key === Qt.Key_Space
    }
}
