import QtQuick

// Drags a file out of the window while `handler` (a DragHandler of the item
// the file is shown in, with `target: null`) holds the pointer.
// The drag is started from the handler's change, not through a binding on
// the handler: the system's drag runs inside that start, the handler lets go
// of the pointer meanwhile, and a binding would then be written again from
// within its own write. Qt ends the drag itself.
Item {
    id: fileDrag

    required property DragHandler handler
    // The file's address, carried as "text/uri-list".
    property string url
    property int supportedActions: Qt.CopyAction
    // Shown under the pointer while dragging, when set: it is grabbed first
    // and the drag starts once the picture is ready.
    property Item preview: null

    // The drop target took the file (copied, moved or linked it).
    signal dropAccepted()

    Drag.dragType: Drag.Automatic
    Drag.supportedActions: fileDrag.supportedActions
    Drag.mimeData: { "text/uri-list": fileDrag.url }
    Drag.onDragFinished: function(dropAction) {
        if (dropAction !== Qt.IgnoreAction)
            fileDrag.dropAccepted()
    }

    Connections {
        target: fileDrag.handler
        function onActiveChanged() {
            if (!fileDrag.handler.active)
                return
            if (fileDrag.preview === null) {
                fileDrag.Drag.active = true
                return
            }
            fileDrag.preview.grabToImage(r => {
                fileDrag.Drag.imageSource = r.url
                if (fileDrag.handler.active)
                    fileDrag.Drag.active = true
            })
        }
    }
}
