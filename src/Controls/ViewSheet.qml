import QtQuick
import Kestrelvault

// A sheet that shows one view (`sourceComponent`), built anew for each
// showing (while `viewActive`: while the sheet is open, unless told
// otherwise). The view's `dismissRequested` closes the sheet, and is passed
// on; a sheet shown by a flag of its owner sets `closesOnDismiss` to false
// and clears the flag instead.
AppSheet {
    id: sheet
    property Component sourceComponent
    property bool viewActive: sheet.visible
    property bool closesOnDismiss: true
    // Set by the loader itself: the sheet's content item is made late (a
    // deferred property), and a binding through it saw no view.
    property QtObject loadedView: null
    signal viewLoaded(QtObject item)
    signal dismissRequested()

    padding: 0
    contentItem: Loader {
        active: sheet.viewActive
        sourceComponent: sheet.sourceComponent
        onItemChanged: sheet.loadedView = item
        onLoaded: sheet.viewLoaded(item)
        // Answered here: a component the Loader makes cannot name the sheet.
        Connections {
            target: sheet.loadedView
            ignoreUnknownSignals: true
            function onDismissRequested() {
                sheet.dismissRequested()
                if (sheet.closesOnDismiss)
                    sheet.close()
            }
        }
    }
}
