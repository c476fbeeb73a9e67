pragma Singleton
import QtQuick

// The keys a list's focused row answers, read the same way by every list:
// the Menu key and Shift+F10 show the row's menu; Return and Enter open the
// row; Space acts as a click on it.
QtObject {
    function isMenuKey(event) {
        return event.key === Qt.Key_Menu
               || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier) !== 0)
    }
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
