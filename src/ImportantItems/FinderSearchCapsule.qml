import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The finder's search field: typing schedules a scan a few seconds after
// the last change, Return scans at once, the cross empties the field.
Rectangle {
    id: capsule
    objectName: "finderSearchCapsule"
    required property ImportantItemsViewModel vm
    property real fieldWidth: 300
    readonly property bool typing: field.activeFocus
    function takeKeyboard() { field.forceActiveFocus(Qt.TabFocusReason) }

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 16
    radius: 8
    color: Theme.withAlpha(Theme.white, 0.1)
    FocusRing { target: field; radius: 8; whileTyping: true }

    RowLayout {
        id: row
        anchors { fill: parent; margins: 8 }
        spacing: 8
        SymbolIcon { name: "magnifyingglass"; color: Theme.secondaryText; size: 14 }
        TextField {
            id: field
            objectName: "finderSearchField"
            Layout.fillWidth: true
            Layout.preferredWidth: capsule.fieldWidth
            Layout.minimumWidth: 40
            placeholderText: "Search filenames or content..."
            Accessible.name: "Search filenames or content"
            placeholderTextColor: Theme.secondaryText
            color: Theme.white
            font: Theme.font(Theme.bodySize)
            padding: 0
            // The style insets the text 4 more on the left; a plain field does not.
            leftPadding: 0
            background: null
            // One line drawn in the capsule, hit over the capsule's height.
            containmentMask: HitArea { target: field }
            selectByMouse: true
            text: capsule.vm.userQuery
            onTextEdited: capsule.vm.userQuery = text
            onAccepted: capsule.vm.submitSearch()
        }
        SymbolButton {
            accessibleName: "Clear Search"
            objectName: "clearSearchButton"
            visible: capsule.vm.userQuery !== ""
            symbol: "xmark.circle.fill"
            tint: Theme.secondaryText
            size: 14
            onClicked: capsule.vm.userQuery = ""
        }
    }
}
