import QtQuick
import Kestrelvault

// What a list of files does with the keys on its framed row: the Menu key or
// Shift+F10 shows the row's menu, Space ticks the row as a click does,
// Return opens it as a double click does. Declare it in the list and hand it
// the list's keys:
//   RowListKeys { id: rowKeys; listView: list; onMenuRequested: (row) => … }
//   Keys.onPressed: (event) => rowKeys.handle(event)
QtObject {
    property ListView listView
    signal menuRequested(var row)
    signal toggleRequested(var row)
    signal openRequested(var row)

    function handle(event) {
        const row = listView ? listView.currentItem : null
        if (!row)
            return
        if (RowKeys.isMenuKey(event))
            menuRequested(row)
        else if (RowKeys.isSpace(event))
            toggleRequested(row)
        else if (RowKeys.isOpenKey(event))
            openRequested(row)
        else
            return
        event.accepted = true
    }
}
