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
    readonly property QtObject loadedView: (sheet.contentItem as Loader)?.item ?? null
    signal viewLoaded(QtObject item)
    signal dismissRequested()

    padding: 0
    contentItem: Loader {
        active: sheet.viewActive
        sourceComponent: sheet.sourceComponent
        onLoaded: sheet.viewLoaded(sheet.loadedView)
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
