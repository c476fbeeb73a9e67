import QtQuick
import QtQuick.Controls
import Kestrelvault

// Moves the given items to another drive and leaves a link at their old path.
// `completed` fires when the items were moved (the sheet then closes itself).
Popup {
    id: sheet
    property var files: []
    signal completed()
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 500
    height: 300
    PlaceholderView { anchors.fill: parent; title: "Move & Link" }
}
