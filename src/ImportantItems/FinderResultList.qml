import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The finder's result table: a fixed column header over the grouped list.
// Keywords with many results get a group that opens and closes; the rest
// follow as individual items. Header and list are placed by anchors, so
// the rows stand where they are drawn from the moment they are made.
Item {
    id: table
    objectName: "finderResultList"
    required property ImportantItemsViewModel vm
    // Lines the list has made so far: only those in sight and its cache,
    // however long the results.
    property int linesMade: 0

    // Column header
    Rectangle {
        id: headerBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: filenameTitle.implicitHeight + 16
        color: Theme.controlBackground
        RowLayout {
            id: header
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            spacing: 0
            component ColumnTitle: Text {
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font: Theme.font(Theme.caption2Size, Font.DemiBold)
            }
            ColumnTitle { id: filenameTitle; text: "Filename"; Layout.fillWidth: true }
            ColumnTitle { text: "Match"; Layout.preferredWidth: 100; horizontalAlignment: Text.AlignHCenter }
            ColumnTitle { text: "Created"; Layout.preferredWidth: 80; horizontalAlignment: Text.AlignRight }
            ColumnTitle { text: "Size"; Layout.preferredWidth: 80; horizontalAlignment: Text.AlignRight }
        }
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.withAlpha(Theme.white, 0.1) }
    }

    ListView {
        id: list
        objectName: "resultListView"
        // Tab stops at the list and the arrow keys walk its rows, framed.
        activeFocusOnTab: true
        FocusedList { view: list; radius: 8 }
        anchors { left: parent.left; right: parent.right; top: headerBar.bottom; bottom: parent.bottom }
        clip: true
        model: table.vm.results.model
        bottomMargin: 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        // Return and Space act on the framed row as a click does: a group
        // opens or closes, a file is selected.
        Keys.onPressed: (event) => {
            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
                return
            const line = list.currentItem
            if (!line || event.modifiers & (Qt.ControlModifier | Qt.AltModifier))
                return
            if (line.kind === "group")
                table.vm.results.toggleGroup(line.groupId)
            else if (line.kind !== "individualHeader")
                table.vm.selectFile(line.fileId)
            event.accepted = true
        }

        delegate: Loader {
            id: line
            required property string kind
            required property string groupId
            required property int groupCount
            required property bool expanded
            required property bool endsGroup
            required property bool indented
            required property string fileId
            required property string name
            required property string realName
            required property string path
            required property string url
            required property var snippet
            required property string mediaInfo
            required property var reasons
            required property string dateText
            required property string sizeText
            required property bool isSelected
            required property bool isMasked
            width: ListView.view.width
            // A line's layouts size it only when they are first laid out;
            // until then it must not count as empty, or a list made with
            // thousands of rows takes every one of them for in sight.
            height: Math.max(implicitHeight, 28)
            Component.onCompleted: ++table.linesMade
            sourceComponent: kind === "group" ? groupHeading : kind === "individualHeader" ? individualHeading : fileLine

            Component {
                id: groupHeading
                Column {
                    Rectangle {
                        objectName: "groupHeading_" + line.groupId
                        width: line.width
                        implicitHeight: headingRow.implicitHeight + 16
                        color: Theme.withAlpha(Theme.white, 0.05)
                        TapHandler { onTapped: table.vm.results.toggleGroup(line.groupId) }
                        RowLayout {
                            id: headingRow
                            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                            SymbolIcon { name: line.expanded ? "folder.fill" : "folder"; color: Theme.orange; size: 14 }
                            Text { textFormat: Text.PlainText; text: "📂 " + line.groupId; color: Theme.white; font: Theme.font(Theme.bodySize, Font.Bold) }
                            Text { textFormat: Text.PlainText; text: "(" + line.groupCount + " items)"; color: Theme.secondaryText; font: Theme.font(Theme.bodySize) }
                            Item { Layout.fillWidth: true }
                            SymbolIcon {
                                name: "chevron.right"
                                color: Theme.secondaryText
                                size: 12
                                rotation: line.expanded ? 90 : 0
                            }
                        }
                    }
                    Rectangle { visible: line.endsGroup; width: line.width; height: 1; color: Theme.withAlpha(Theme.white, 0.1) }
                }
            }
            Component {
                id: individualHeading
                Rectangle {
                    objectName: "individualItemsHeading"
                    implicitHeight: individualTitle.implicitHeight + 16
                    color: Theme.withAlpha(Theme.black, 0.2)
                    Text {
                        textFormat: Text.PlainText
                        id: individualTitle
                        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                        text: "Individual Items"
                        color: Theme.secondaryText
                        font: Theme.font(Theme.subheadlineSize, Font.Bold)
                    }
                }
            }
            Component {
                id: fileLine
                Column {
                    ImportantFileRow {
                        x: line.indented ? 16 : 0
                        width: line.width - x
                        name: line.name
                        realName: line.realName
                        path: line.path
                        url: line.url
                        snippet: line.snippet
                        mediaInfo: line.mediaInfo
                        reasons: line.reasons
                        dateText: line.dateText
                        sizeText: line.sizeText
                        isSelected: line.isSelected
                        isMasked: line.isMasked
                        onSelected: table.vm.selectFile(line.fileId)
                    }
                    Rectangle { visible: line.endsGroup; width: line.width; height: 1; color: Theme.withAlpha(Theme.white, 0.1) }
                }
            }
        }
    }
}
