import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Kestrelvault
import Kestrelvault.Core

// The left column: logo, one row per screen in titled sections, the disk and
// session cards and the Settings button. Clicks and the up/down arrow keys
// change the root view's tab number.
Rectangle {
    id: sidebar
    objectName: "sidebar"
    // The root view: holds selectedTab and showSettings.
    property var navigator
    property var diskService
    property var trashModel
    property bool showDeepSearchLog: false
    // The selected row inside the scrolling list, if any.
    property Item selectedRow: null

    signal emptyTrashRequested()

    color: Theme.windowBackground
    implicitWidth: 250

    SidebarViewModel {
        id: model
        diskService: sidebar.diskService
    }

    function select(tab) { sidebar.navigator.selectedTab = tab }
    // Scrolls the list just enough to show a row that became selected, so the
    // selection never moves out of sight under the arrow keys.
    function reveal(row) {
        if (!row)
            return
        const top = row.mapToItem(sections, 0, 0).y
        if (top < list.contentY)
            list.contentY = top
        else if (top + row.height > list.contentY + list.height)
            list.contentY = Math.min(top + row.height - list.height, list.contentHeight - list.height)
    }
    // True while the list holds the focus only because the arrows selected a
    // disabled row, which cannot take it: the next row selected takes it back.
    // Once Tab has passed the sidebar, the chosen screen's row comes back
    // into view (Tab through the rows scrolled the list to its end).
    readonly property Item focusItem: Window.activeFocusItem
    property bool focusInside: false
    onFocusItemChanged: {
        if (quietFocus && !(focusItem && (focusItem === list || (focusItem.tag !== undefined && focusItem.isSelected !== undefined))))
            quietFocus = false
        let inside = false
        for (let f = focusItem; f && !inside; f = f.parent)
            inside = f === sidebar
        if (focusInside && !inside)
            reveal(selectedRow)
        focusInside = inside
    }
    property bool focusParkedInList: false
    // Whether a row (not the list itself) holds the keyboard focus: then the
    // focus ring follows the selection under the arrow keys.
    function rowHasFocus() {
        const f = sidebar.Window.activeFocusItem
        if (f === list)
            return focusParkedInList
        return f !== null && f.tag !== undefined && f.isSelected !== undefined
    }
    // A row that became selected takes the focus when a row held it.
    function followSelection(row) {
        if (!rowHasFocus())
            return
        focusParkedInList = !row.enabled
        if (row.enabled)
            row.forceActiveFocus()
        else
            list.forceActiveFocus()
    }
    // At the start the shown screen's row takes the focus the list holds,
    // its ring held back until a key is pressed or the focus leaves the
    // rows (a click elsewhere), so a mouse user sees no ring.
    property bool quietFocus: false
    function focusShownRow() {
        const row = sidebar.navigator.selectedTab === pinnedButton.tag ? pinnedButton : sidebar.selectedRow
        if (list.activeFocus && row && row.enabled) {
            quietFocus = true
            row.forceActiveFocus()
        }
    }
    // A click leaves the focus in the list, so the arrows work; Space on a
    // row that holds the focus leaves it there.
    function choose(tab) {
        focusParkedInList = false
        if (!rowHasFocus())
            list.forceActiveFocus()
        select(tab)
    }
    // Return on a row: its screen's first control takes the focus, so the
    // next Tab goes on inside the screen instead of through the sidebar.
    function enter(tab) {
        choose(tab)
        Qt.callLater(() => sidebar.navigator.focusScreenSoon())
    }
    // The arrows step from the row that holds the focus, which Tab may have
    // taken away from the shown screen's row; from the list itself, they
    // step from the shown screen.
    function moveSelection(step) {
        quietFocus = false
        const f = sidebar.Window.activeFocusItem
        const shown = sidebar.navigator.selectedTab
        const from = f !== list && rowHasFocus() ? f.tag : shown
        const next = model.tabAfterStep(from, step)
        if (next === from)
            return
        if (next !== shown)
            select(next)
        else
            followSelection(next === pinnedButton.tag ? pinnedButton : sidebar.selectedRow)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BrandLogo {
            Layout.topMargin: 32
            Layout.bottomMargin: 24
            Layout.leftMargin: 16
            Layout.preferredHeight: 75
        }

        SidebarNavButton {
            id: pinnedButton
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 4
            title: model.pinnedRow.title
            symbol: model.pinnedRow.icon
            tag: model.pinnedRow.tab
            iconColor: model.pinnedRow.iconColor
            selectedTab: sidebar.navigator.selectedTab
            onChosen: (tab) => sidebar.choose(tab)
            onEntered: (tab) => sidebar.enter(tab)
            ringQuiet: sidebar.quietFocus
            Keys.onPressed: (event) => { sidebar.quietFocus = false; event.accepted = false }
            // Pinned outside the list, so it answers the arrow keys itself.
            Keys.onUpPressed: sidebar.moveSelection(-1)
            Keys.onDownPressed: sidebar.moveSelection(1)
            onIsSelectedChanged: if (isSelected) sidebar.followSelection(this)
        }

        Flickable {
            id: list
            objectName: "sidebarList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            focus: true
            contentHeight: sections.implicitHeight + 50
            boundsBehavior: Flickable.StopAtBounds
            // The row Tab brings the focus to scrolls wholly into sight.
            readonly property FocusFollower follower: FocusFollower { flickable: list; margin: 4 }
            // Rows beyond an edge of the list (which has no scroll bar) fade
            // out towards it: what is cut off is there to scroll to.
            component EdgeFade: Rectangle {
                id: fade
                property bool atTop: false
                required property Item area
                width: area.width
                height: 28
                y: atTop ? 0 : area.height - height
                z: 1
                parent: area
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.withAlpha(Theme.windowBackground, fade.atTop ? 1 : 0) }
                    GradientStop { position: 1; color: Theme.withAlpha(Theme.windowBackground, fade.atTop ? 0 : 1) }
                }
            }
            EdgeFade {
                objectName: "sidebarMoreBelow"
                area: list
                visible: list.contentY + list.height < list.contentHeight - 50 - 1
            }
            EdgeFade {
                objectName: "sidebarMoreAbove"
                area: list
                atTop: true
                visible: list.contentY > 1
            }
            Keys.onUpPressed: sidebar.moveSelection(-1)
            Keys.onDownPressed: sidebar.moveSelection(1)
            // Holding the keyboard, the list is heard as the tabs it holds,
            // named by the screen its arrows have chosen.
            Accessible.role: Accessible.PageTabList
            Accessible.name: sidebar.selectedRow ? (sidebar.selectedRow as SidebarNavButton).title : pinnedButton.title
            onActiveFocusChanged: if (!activeFocus) sidebar.focusParkedInList = false
            // The arrow keys work from the start, before any click, from the
            // shown screen's row, which a screen reader names.
            Component.onCompleted: {
                forceActiveFocus()
                Qt.callLater(sidebar.focusShownRow)
            }
            // The window's layout settles after the first selection.
            onHeightChanged: sidebar.reveal(sidebar.selectedRow)
            onContentHeightChanged: sidebar.reveal(sidebar.selectedRow)

            Column {
                id: sections
                x: 10
                width: list.width - 20
                spacing: 4

                Repeater {
                    model: model.sections
                    delegate: Column {
                        id: section
                        required property var modelData
                        width: sections.width
                        spacing: 4

                        // Divider with 8 points of its own above and below,
                        // besides the column's spacing.
                        Item {
                            width: parent.width
                            height: 17
                            Rectangle {
                                objectName: "sectionDivider"
                                x: 40
                                y: 8
                                width: parent.width - 80
                                height: 1
                                color: Theme.withAlpha(Theme.white, 0.1)
                            }
                        }
                        Text {
                            objectName: "sectionHeader"
                            leftPadding: 16
                            rightPadding: 16
                            bottomPadding: 4
                            width: parent.width
                            textFormat: Text.PlainText
                            text: section.modelData.title
                            color: Theme.gray
                            font: Theme.font(Theme.captionSize, Font.DemiBold)
                        }
                        Repeater {
                            model: section.modelData.rows
                            delegate: SidebarNavButton {
                                required property var modelData
                                width: sections.width
                                title: modelData.title
                                symbol: modelData.icon
                                tag: modelData.tab
                                iconColor: modelData.iconColor
                                isEnabled: modelData.tab !== Screens.SystemJunk || model.systemJunkEnabled
                                selectedTab: sidebar.navigator.selectedTab
                                onChosen: (tab) => sidebar.choose(tab)
                                onEntered: (tab) => sidebar.enter(tab)
                                ringQuiet: sidebar.quietFocus
                                Keys.onPressed: (event) => { sidebar.quietFocus = false; event.accepted = false }
                                // Tab brings a row below the visible rows into view.
                                onActiveFocusChanged: if (activeFocus) sidebar.reveal(this)
                                onIsSelectedChanged: {
                                    if (isSelected) {
                                        sidebar.followSelection(this)
                                        sidebar.selectedRow = this
                                        sidebar.reveal(this)
                                    } else if (sidebar.selectedRow === this) {
                                        sidebar.selectedRow = null
                                    }
                                }
                                Component.onCompleted: if (isSelected) sidebar.selectedRow = this
                            }
                        }
                    }
                }

                AbstractButton {
                    id: deepSearchLogButton
                    objectName: "deepSearchLogButton"
                    width: sections.width
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Accessible.onPressAction: clicked()
                    onActiveFocusChanged: if (activeFocus) sidebar.reveal(this)
                    // The arrows walk the rows, not this button: passed on to
                    // the list they would switch screens and scroll it away.
                    Keys.onUpPressed: {}
                    Keys.onDownPressed: {}
                    Accessible.role: Accessible.Button
                    Accessible.name: "Deep Search Log"
                    implicitHeight: 38
                    onClicked: sidebar.showDeepSearchLog = true
                    contentItem: Row {
                        leftPadding: 12
                        spacing: 12
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "ladybug.fill"
                            color: Theme.orange
                            size: 16
                            width: 22
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Deep Search Log"
                            color: Theme.gray
                            font: Theme.font(Theme.calloutSize)
                        }
                    }
                    FocusRing { radius: 16 }
                }
            }
        }

        // Bottom area: disk card, session card, Settings, with the standard
        // margin all round.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: bottom.implicitHeight + 32
            color: Theme.withAlpha(Theme.black, 0.4)

            ColumnLayout {
                id: bottom
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8

                DiskUsageCompact {
                    Layout.fillWidth: true
                    diskService: sidebar.diskService
                    trashModel: sidebar.trashModel
                    onEmptyTrashRequested: sidebar.emptyTrashRequested()
                }
                SessionStatsCompact {
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.withAlpha(Theme.white, 0.1)
                }
                AbstractButton {
                    id: settingsButton
                    objectName: "settingsButton"
                    Layout.fillWidth: true
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Accessible.onPressAction: clicked()
                    Accessible.role: Accessible.Button
                    Accessible.name: "Settings"
                    implicitHeight: 36
                    onClicked: sidebar.navigator.showSettings = true
                    contentItem: Row {
                        leftPadding: 12
                        spacing: 12
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "gearshape"
                            color: Theme.gray
                            size: 16
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Settings"
                            color: Theme.gray
                            font: Theme.font(Theme.calloutSize)
                        }
                    }
                    FocusRing { radius: 8 }
                }
            }

            Rectangle {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 1
                color: Theme.withAlpha(Theme.white, 0.1)
            }
        }
    }

    Loader {
        id: deepSearchLog
        active: sidebar.showDeepSearchLog
        sourceComponent: DeepSearchDebugSheet {
            Component.onCompleted: open()
        }
    }
    Connections {
        target: deepSearchLog.item
        function onClosed() { sidebar.showDeepSearchLog = false }
    }
}
