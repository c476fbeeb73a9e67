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
    readonly property ListView listView: list

    // Column header
    VisualEffectView {
        id: headerBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: filenameTitle.implicitHeight + 16
        material: "regular"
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
            // The Menu key or Shift+F10 shows a file's menu below its row.
            if (RowKeys.isMenuKey(event)) {
                const row = list.currentItem
                if (row && row.kind === "file") {
                    table.menuPath = row.path
                    rowMenu.popup(row, 24, row.height)
                }
                event.accepted = true
                return
            }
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

        delegate: ResultLine {
            id: line
            width: ListView.view.width
            // A line's layouts size it only when they are first laid out;
            // until then it must not count as empty, or a list made with
            // thousands of rows takes every one of them for in sight.
            height: Math.max(implicitHeight, 28)
            vm: table.vm
            Component.onCompleted: ++table.linesMade
            // Screen readers hear the row the arrows framed.
            Accessible.role: Accessible.ListItem
            Accessible.name: kind === "group" ? groupId : kind === "individualHeader" ? "Individual Items" : name
            sourceComponent: kind === "group" ? groupHeading : kind === "individualHeader" ? individualHeading : fileLine

            Component {
                id: groupHeading
                LinePart {
                    id: part
                    Rectangle {
                        objectName: "groupHeading_" + (part.line?.groupId ?? "")
                        width: part.width
                        implicitHeight: headingRow.implicitHeight + 16
                        color: Theme.withAlpha(Theme.white, 0.05)
                        TapHandler { onTapped: part.line.vm.results.toggleGroup(part.line.groupId) }
                        RowLayout {
                            id: headingRow
                            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                            SymbolIcon { name: part.line?.expanded ? "folder.fill" : "folder"; color: Theme.orange; size: 14 }
                            Text { textFormat: Text.PlainText; text: "📂 " + (part.line?.groupId ?? ""); color: Theme.white; font: Theme.font(Theme.bodySize, Font.Bold) }
                            Text { textFormat: Text.PlainText; text: "(" + (part.line?.groupCount ?? 0) + " items)"; color: Theme.secondaryText; font: Theme.font(Theme.bodySize) }
                            Item { Layout.fillWidth: true }
                            SymbolIcon {
                                name: "chevron.right"
                                color: Theme.secondaryText
                                size: 12
                                rotation: part.line?.expanded ? 90 : 0
                            }
                        }
                    }
                    Rectangle { visible: part.line?.endsGroup ?? false; width: part.width; height: 1; color: Theme.withAlpha(Theme.white, 0.1) }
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
                LinePart {
                    id: filePart
                    ImportantFileRow {
                        x: filePart.line?.indented ? 16 : 0
                        width: filePart.width - x
                        name: filePart.line?.name ?? ""
                        realName: filePart.line?.realName ?? ""
                        path: filePart.line?.path ?? ""
                        url: filePart.line?.url ?? ""
                        snippet: filePart.line?.snippet
                        mediaInfo: filePart.line?.mediaInfo ?? ""
                        reasons: filePart.line?.reasons
                        dateText: filePart.line?.dateText ?? ""
                        sizeText: filePart.line?.sizeText ?? ""
                        isSelected: filePart.line?.isSelected ?? false
                        isMasked: filePart.line?.isMasked ?? false
                        onSelected: filePart.line.vm.selectFile(filePart.line.fileId)
                    }
                    Rectangle { visible: filePart.line?.endsGroup ?? false; width: filePart.width; height: 1; color: Theme.withAlpha(Theme.white, 0.1) }
                }
            }
        }
    }

    // The file the row menu acts on, and the menu: what the detail pane
    // offers for the chosen file.
    property string menuPath: ""
    AppMenu {
        id: rowMenu
        objectName: "finderRowMenu"
        AppMenuItem { text: "Open"; symbol: "arrow.up.forward.app"; onTriggered: PreviewActions.open(table.menuPath) }
        AppMenuItem { text: "Show in " + Workspace.fileManagerName; symbol: "folder"; onTriggered: PreviewActions.reveal(table.menuPath) }
    }

    // One line of the list: the row's fields, and the part its kind draws.
    component ResultLine: Loader {
        id: resultLine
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
        property ImportantItemsViewModel vm: null
        // The headings of individual items read nothing of the line.
        onLoaded: if (kind !== "individualHeader") resultLine.show(item)
        // Typed by its parameter: Qt 6.4's `as` gives null for an inline component.
        function show(part: LinePart) { part.line = resultLine }
    }

    // A group's heading or a file's row, as its line's Loader makes it. It
    // reads the line through `line`, set once it is made: a component that a
    // Loader makes does not see this file's ids.
    component LinePart: Column {
        property ResultLine line: null
        width: line ? line.width : 0
    }
}
