import QtQuick
import QtQuick.Layouts
import Kestrelvault

// The card of one file in a list of files (System Junk, Big Files): a
// rounded row, framed in green once a drop of the file was accepted
// (`isBackedUp`), that offers the file when dragged out and reports the
// pointer's clicks. Its children are laid out side by side in one row.
Rectangle {
    id: frame
    required property string fileUrl
    required property bool isBackedUp
    default property alias cells: content.data
    readonly property bool containsPointer: hover.hovered
    readonly property bool dragging: dragHandler.active

    signal tapped()
    signal doubleTapped()
    signal menuRequested()
    signal dropAccepted()

    implicitHeight: content.implicitHeight + 16
    radius: 8
    border.width: 1
    border.color: isBackedUp ? Theme.withAlpha(Theme.green, 0.3) : "transparent"

    HoverHandler { id: hover }
    TapHandler {
        onTapped: frame.tapped()
        onDoubleTapped: frame.doubleTapped()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: frame.menuRequested()
    }
    DragHandler {
        id: dragHandler
        target: null
    }
    FileDrag {
        objectName: "rowDragProxy"
        handler: dragHandler
        url: frame.fileUrl
        supportedActions: Qt.CopyAction | Qt.MoveAction | Qt.LinkAction
        onDropAccepted: frame.dropAccepted()
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 8
    }
}
