import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The watch keywords of one kind at a time: add the user's own, delete them,
// and hide built-in ones (typing a hidden keyword's exact name shows it again).
AppSheet {
    id: sheet
    objectName: "keywordManagerSheet"
    title: "Manage Keywords"
    required property ImportantItemsViewModel vm

    width: Math.min(1000, parent ? parent.width - 40 : 1000)
    height: Math.min(650, parent ? parent.height - 40 : 650)
    padding: 0
    readonly property bool shown: vm.keywordManager.showingKeywordManager
    onShownChanged: shown ? open() : close()
    onClosed: vm.keywordManager.showingKeywordManager = false
    Overlay.modal: Rectangle { color: Theme.withAlpha(Theme.black, 0.45) }
    background: Rectangle { color: Theme.sheetBackground; radius: 12; border.color: Theme.menuBorder }

    contentItem: ColumnLayout {
        spacing: 0
        // Return closes the sheet unless the focused control answers it; the
        // sheet opens with the focus on Done.
        Keys.onReturnPressed: sheet.close()

        Rectangle {
            objectName: "keywordManagerHeader"
            Layout.fillWidth: true
            implicitHeight: titleRow.implicitHeight + 32
            color: Theme.withAlpha(Theme.black, 0.3)
            radius: 12
            RowLayout {
                id: titleRow
                anchors { fill: parent; margins: 16 }
                Text { textFormat: Text.PlainText; text: "Manage Keywords"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "keywordManagerDone"
                    focus: true
                    text: "Done"
                    style: "prominent"
                    onClicked: sheet.close()
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.menuBorder }

        ColumnLayout {
            objectName: "keywordAddArea"
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            SegmentedControl {
                objectName: "keywordTypePicker"
                surface: Theme.sheetBackground
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 260
                model: ["General", "Crypto"]
                currentIndex: sheet.vm.keywordManager.newKeywordType
                onActivated: (index) => sheet.vm.keywordManager.newKeywordType = index
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                TextField {
                    id: newKeyword
                    objectName: "newKeywordField"
                    FocusRing { radius: 8; whileTyping: true }
                    Layout.preferredWidth: 360
                    placeholderText: "New Keyword..."
                    Accessible.name: "New Keyword"
                    placeholderTextColor: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.white, 0.05), Theme.sheetBackground))
                    color: Theme.white
                    font: Theme.font(Theme.bodySize)
                    padding: 8
                    text: sheet.vm.keywordManager.newKeyword
                    onTextEdited: sheet.vm.keywordManager.newKeyword = text
                    onAccepted: sheet.vm.keywordManager.addKeyword()
                    Keys.onReturnPressed: (event) => { sheet.vm.keywordManager.addKeyword(); event.accepted = true }
                    background: Rectangle { radius: 8; color: Theme.withAlpha(Theme.white, 0.05); border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }
                }
                AbstractButton {
                    objectName: "addKeywordButton"
                    enabled: sheet.vm.keywordManager.canAddKeyword
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Accessible.role: Accessible.Button
                    Accessible.name: "Add Keyword"
                    Accessible.onPressAction: clicked()
                    FocusRing { radius: 16 }
                    opacity: enabled ? 1 : 0.4
                    implicitWidth: 32
                    implicitHeight: 32
                    contentItem: Item { SymbolIcon { anchors.centerIn: parent; name: "plus"; color: Theme.green; size: 14 } }
                    background: Rectangle {
                        radius: 16
                        color: Theme.withAlpha(Theme.green, 0.1)
                        border.color: Theme.over(Theme.withAlpha(Theme.green, 0.3), color)
                    }
                    onClicked: sheet.vm.keywordManager.addKeyword()
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.menuBorder }

        ListView {
            id: list
            objectName: "keywordManagerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.vm.keywordManager.keywordList
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            // A delete button reached by Tab below the edge scrolls into sight.
            readonly property FocusFollower follower: FocusFollower { flickable: list; margin: 0 }
            header: Text {
                objectName: "keywordListTitle"
                leftPadding: Theme.defaultPadding
                rightPadding: Theme.defaultPadding
                topPadding: 16
                textFormat: Text.PlainText
                text: sheet.vm.keywordManager.newKeywordType === 1 ? "Crypto Keywords" : "General Keywords"
                color: Theme.white
                font: Theme.font(Theme.headlineSize, Font.DemiBold)
            }
            delegate: Item {
                id: keywordRow
                required property string keyword
                required property string mark
                required property int index
                width: ListView.view.width
                implicitHeight: rowBox.implicitHeight
                Rectangle {
                    id: rowBox
                    objectName: "keywordRow_" + keywordRow.keyword
                    anchors { left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16 }
                    implicitHeight: rowContent.implicitHeight + 12
                    radius: 6
                    color: Theme.withAlpha(Theme.white, keywordRow.index % 2 === 0 ? 0.07 : 0.02)
                    Accessible.role: Accessible.ListItem
                    Accessible.name: keywordRow.keyword
                    RowLayout {
                        id: rowContent
                        anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                        spacing: 8
                        // The space after the keyword and the padded line take
                        // half each of the width the other parts leave.
                        readonly property real freeShare: Math.max(0, (width - keywordText.implicitWidth
                            - (markBox.visible ? markBox.implicitWidth + spacing : 0)
                            - deleteButton.implicitWidth - 3 * spacing) / 2)
                        Text { id: keywordText; textFormat: Text.PlainText; text: keywordRow.keyword; color: Theme.white; font: Theme.font(Theme.bodySize, Font.Medium) }
                        Item { objectName: "keywordRowSpace"; Layout.preferredWidth: rowContent.freeShare }
                        Rectangle {
                            id: markBox
                            visible: keywordRow.mark !== ""
                            implicitWidth: mark.implicitWidth + 12
                            implicitHeight: mark.implicitHeight + 4
                            radius: 4
                            color: keywordRow.mark === "Locked" ? Theme.withAlpha(Theme.blue, 0.1) : Theme.withAlpha(Theme.gray, 0.1)
                            Text {
                                id: mark
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: keywordRow.mark
                                color: keywordRow.mark === "Locked" ? Theme.themePurple : Theme.secondaryOn(Theme.over(markBox.color, Theme.over(rowBox.color, Theme.sheetBackground)))
                                font: Theme.font(Theme.caption2Size)
                            }
                        }
                        Rectangle {
                            objectName: "keywordRowRule"
                            // Filling, so that it takes up what rounding the
                            // other cells leave and the trash keeps its inset.
                            Layout.fillWidth: true
                            Layout.preferredWidth: Math.max(0, rowContent.freeShare - 32)
                            Layout.leftMargin: 16
                            Layout.rightMargin: 16
                            implicitHeight: 1
                            color: Theme.withAlpha(Theme.white, 0.1)
                        }
                        AbstractButton {
                            id: deleteButton
                            objectName: "deleteKeyword_" + keywordRow.keyword
                            focusPolicy: Qt.TabFocus
                            Accessible.role: Accessible.Button
                            Accessible.name: "Delete " + keywordRow.keyword
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            implicitWidth: 30
                            implicitHeight: 30
                            contentItem: Item { SymbolIcon { anchors.centerIn: parent; name: "trash"; color: Theme.withAlpha(Theme.red, 0.9); size: 14 } }
                            background: Rectangle { radius: 15; color: Theme.withAlpha(Theme.red, 0.1) }
                            FocusRing { radius: 15 }
                            onClicked: sheet.vm.keywordManager.keywordToDelete = keywordRow.keyword
                        }
                    }
                }
            }
        }
        Rectangle { objectName: "keywordListEnd"; Layout.fillWidth: true; implicitHeight: 1; color: Theme.menuBorder }
    }

    AppAlert {
        id: deleteAlert
        objectName: "deleteKeywordAlert"
        // The keyword asked about, kept while the alert closes.
        property string keyword
        onAboutToShow: keyword = sheet.vm.keywordManager.keywordToDelete
        title: "Delete Keyword?"
        message: "Are you sure you want to delete \"" + keyword + "\"? This cannot be undone."
        cancelText: "Cancel"
        acceptText: "Delete"
        destructive: true
        shown: sheet.vm.keywordManager.keywordToDelete !== ""
        onAccepted: sheet.vm.keywordManager.deleteKeyword(keyword)
        onClosed: sheet.vm.keywordManager.keywordToDelete = ""
    }
}
