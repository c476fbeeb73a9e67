pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The name filter over a list screen: the text field, Include or Exclude,
// the star that saves the text and the saved texts as chips, all read from
// and written to the screen's view model. A screen's own switches (Big
// Files' linked files) go in as children and stand before the star.
Rectangle {
    id: bar
    objectName: "filterBar"

    required property FilterBarViewModel viewModel
    // The star's tooltip; without one the star is named "Save Filter".
    property string saveTip
    default property alias extras: extraRow.data

    implicitHeight: row.implicitHeight + 16
    color: Theme.withAlpha(Theme.black, 0.1)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12
        SymbolIcon { name: "line.3.horizontal.decrease.circle"; color: Theme.gray; size: 16 }
        TextField {
            id: filterField
            objectName: "filterField"
            Accessible.name: "Filter by name"
            Layout.preferredWidth: 200
            Layout.maximumWidth: 200
            placeholderText: "Filter by name..."
            text: bar.viewModel.filterText
            onTextEdited: bar.viewModel.filterText = text
            font: Theme.font(Theme.bodySize)
            color: Theme.white
            placeholderTextColor: Theme.gray
            // A plain field: no box and no inset, its text starts where it stands.
            background: null
            padding: 0
            // The style insets the text 4 more on the left; a plain field does not.
            leftPadding: 0
            // One plain line, hit over the height of a control.
            containmentMask: HitArea { target: filterField }
            FocusRing { radius: 4; outset: 3; whileTyping: true }
        }
        SegmentedControl {
            objectName: "includeExcludePicker"
            Layout.preferredWidth: 130
            model: ["Include", "Exclude"]
            currentIndex: bar.viewModel.isExcludeFilter ? 1 : 0
            onActivated: (index) => bar.viewModel.isExcludeFilter = index === 1
        }
        RowLayout {
            id: extraRow
            spacing: 12
            visible: children.length > 0
        }
        SymbolButton {
            objectName: "saveFilterButton"
            tip: bar.saveTip
            accessibleName: bar.saveTip !== "" ? bar.saveTip : "Save Filter"
            enabled: bar.viewModel.filterText !== ""
            symbol: "star"
            tint: bar.viewModel.filterText !== "" ? Theme.yellow : Theme.gray
            onClicked: bar.viewModel.addFilter(bar.viewModel.filterText)
        }
        ListView {
            id: filterChips
            objectName: "savedFilterChips"
            // A chip reached by Tab scrolls into sight.
            readonly property FocusFollower follower: FocusFollower { flickable: filterChips }
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            orientation: ListView.Horizontal
            spacing: 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: bar.viewModel.savedFilters
            delegate: SavedFilterChip {
                required property string modelData
                text: modelData
                current: modelData === bar.viewModel.filterText
                onClicked: bar.viewModel.filterText = modelData
                onRemoveRequested: bar.viewModel.removeFilter(modelData)
            }
        }
    }
}
