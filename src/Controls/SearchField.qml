import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// A list screen's search box: a magnifying glass, the field ("searchField")
// and, after it, whatever the screen adds (its children: a save or a clear
// button), framed by the focus ring while the user types. The screen binds
// `text` to its own search text and writes it back on `textEdited`.
Rectangle {
    id: box
    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property string accessibleName
    property alias spacing: row.spacing
    readonly property alias field: field
    default property alias trailing: row.data
    signal textEdited()

    implicitHeight: row.implicitHeight + 16
    radius: 8
    color: Theme.withAlpha(Theme.white, 0.1)
    FocusRing { target: field; radius: 8; whileTyping: true }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        SymbolIcon { name: "magnifyingglass"; color: Theme.gray; size: 14 }
        TextField {
            id: field
            objectName: "searchField"
            Layout.fillWidth: true
            Accessible.name: box.accessibleName
            placeholderTextColor: Theme.gray
            color: Theme.white
            font: Theme.font(Theme.bodySize)
            background: null
            padding: 0
            // The style insets the text 4 more on the left; a plain field does not.
            leftPadding: 0
            // One line drawn in the capsule, hit over the capsule's height.
            containmentMask: HitArea { target: field }
            onTextEdited: box.textEdited()
        }
    }
}
