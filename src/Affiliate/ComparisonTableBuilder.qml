pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// "Comparison Builder": the table's settings and rows on the left, the live
// page on the right, and the take-out actions under it.
Pane {
    id: builderView
    objectName: "comparisonBuilder"
    signal dismissRequested()
    padding: 0
    background: Rectangle { color: Theme.windowBackground; radius: 12 }

    ComparisonBuilderModel {
        id: tableModel
        onCopied: Workspace.playSound("Glass")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // Toolbar
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            AppButton {
                objectName: "builderCloseButton"
                small: true
                text: "Close"
                onClicked: builderView.dismissRequested()
            }
            Item { Layout.fillWidth: true }
            Text { textFormat: Text.PlainText; text: "Comparison Builder"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "builderResetButton"
                small: true
                symbol: "arrow.counterclockwise"
                text: "Reset"
                onClicked: tableModel.reset()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.08) }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Settings pane: 350 to 450 wide with its margins, which stay
            // inside it.
            Item {
                objectName: "builderSettingsPane"
                Layout.fillWidth: false
                Layout.fillHeight: true
                Layout.preferredWidth: 450
                Layout.minimumWidth: 350
                Layout.maximumWidth: 450
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10

                    Text { textFormat: Text.PlainText; text: "Table Settings"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: 10
                        rowSpacing: 8
                        Text { textFormat: Text.PlainText; text: "Title"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                        TextField {
                            objectName: "tableTitleField"
                            Accessible.name: "Title"
                            FocusRing { radius: 4; whileTyping: true }
                            Layout.fillWidth: true
                            text: tableModel.title
                            onTextEdited: tableModel.title = text
                        }
                        Text { textFormat: Text.PlainText; text: "Competitor Name"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                        RowLayout {
                            Layout.fillWidth: true
                            TextField {
                                objectName: "competitorNameField"
                                Accessible.name: "Competitor Name"
                                FocusRing { radius: 4; whileTyping: true }
                                Layout.fillWidth: true
                                text: tableModel.competitorName
                                onTextEdited: tableModel.competitorName = text
                            }
                            SymbolButton {
                                id: competitorButton
                                objectName: "competitorPresetMenu"
                                Layout.preferredWidth: 30
                                symbol: "list.bullet"
                                tip: "Competitors"
                                onClicked: competitorMenu.popup(competitorButton, 0, competitorButton.height)
                                AppMenu {
                                    id: competitorMenu
                                    Repeater {
                                        model: tableModel.presetCompetitors
                                        AppMenuItem {
                                            required property string modelData
                                            text: modelData
                                            onTriggered: tableModel.competitorName = modelData
                                        }
                                    }
                                }
                            }
                        }
                        Text { textFormat: Text.PlainText; text: "Theme"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                        AppPicker {
                            objectName: "themePicker"
                            label: "Theme"
                            Layout.fillWidth: true
                            model: tableModel.themes
                            textRole: "name"
                            colorRole: "color"
                            currentIndex: tableModel.themeIndex
                            onActivated: (index) => tableModel.themeIndex = index
                        }
                        Text { textFormat: Text.PlainText; text: "Export Size"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                        AppPicker {
                            objectName: "exportSizePicker"
                            label: "Export Size"
                            Layout.fillWidth: true
                            model: tableModel.exportSizes
                            currentIndex: tableModel.exportSizeIndex
                            onActivated: (index) => tableModel.exportSizeIndex = index
                        }
                    }
                    Text {
                        objectName: "targetCaption"
                        visible: tableModel.targetCaption !== ""
                        textFormat: Text.PlainText
                        text: tableModel.targetCaption
                        color: Theme.secondaryText
                        font: Theme.font(Theme.captionSize)
                    }

                    Text { textFormat: Text.PlainText; text: "Rows"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                    ListView {
                        id: rowList
                        objectName: "rowList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 200
                        clip: true
                        spacing: 6
                        // Every row exists, so Tab reaches each one; a table has few.
                        cacheBuffer: 100000
                        model: tableModel
                        // Shown whenever the rows overflow, not only while scrolling, so a
                        // row cut at the end reads as more to scroll to.
                        ScrollBar.vertical: ScrollBar {
                            objectName: "rowListScrollBar"
                            policy: rowList.contentHeight > rowList.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                        }
                        delegate: RowEditorCellWithReorder {
                            width: ListView.view.width - 12
                            builder: tableModel
                            presets: tableModel.presetFeatures
                        }
                    }
                    RowLayout {
                        objectName: "rowActions"
                        Layout.fillWidth: true
                        AppButton {
                            id: addPresetButton
                            objectName: "addPresetFeatureMenu"
                            small: true
                            text: "Add Preset Feature"
                            symbol: "chevron.down"
                            onClicked: featureMenu.popup(addPresetButton, 0, addPresetButton.height)
                            AppMenu {
                                id: featureMenu
                                Repeater {
                                    model: tableModel.presetFeatures
                                    AppMenuItem {
                                        required property string modelData
                                        text: modelData
                                        onTriggered: tableModel.addFeature(modelData)
                                    }
                                }
                            }
                        }
                        AppButton {
                            objectName: "addCustomRowButton"
                            small: true
                            symbol: "plus"
                            text: "Add Custom Row"
                            onClicked: tableModel.addFeature("New Feature")
                        }
                    }
                }
            }
            Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.withAlpha(Theme.white, 0.08) }

            // Preview pane
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                HTMLPreviewView {
                    label: "Live Preview"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    htmlContent: tableModel.html
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.08) }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: actions.implicitHeight + 2 * Theme.defaultPadding
                    color: Theme.windowBackground
                    RowLayout {
                        id: actions
                        anchors.centerIn: parent
                        spacing: 12
                        AppButton {
                            objectName: "copyHtmlButton"
                            symbol: "doc.on.clipboard"
                            text: "Copy HTML"
                            onClicked: tableModel.copyHTMLToClipboard()
                        }
                        Rectangle { implicitWidth: 1; implicitHeight: 20; color: Theme.withAlpha(Theme.white, 0.2) }
                        AppButton {
                            objectName: "exportHtmlButton"
                            style: "prominent"
                            text: "Export HTML"
                            onClicked: { htmlDialog.suggestedName = tableModel.generateFileName("html"); htmlDialog.open() }
                        }
                        AppButton {
                            objectName: "exportPngButton"
                            text: "Export PNG"
                            onClicked: {
                                if (!tableModel.renderPicture())
                                    return
                                pngDialog.suggestedName = tableModel.generateFileName("png")
                                pngDialog.open()
                            }
                        }
                    }
                }
            }
        }
    }

    // The control that takes the keyboard focus in the row list scrolls into view.
    function revealFocused() {
        const item = builderView.Window.activeFocusItem
        if (!item)
            return
        let up = item.parent
        while (up && up !== rowList.contentItem)
            up = up.parent
        if (!up)
            return
        const p = item.mapToItem(rowList.contentItem, 0, 0)
        if (p.y < rowList.contentY)
            rowList.contentY = p.y
        else if (p.y + item.height > rowList.contentY + rowList.height)
            rowList.contentY = p.y + item.height - rowList.height
    }
    Connections {
        target: builderView.Window.window
        function onActiveFocusItemChanged() { builderView.revealFocused() }
    }

    // Both open in the home folder; a name typed with a whole path is
    // saved there, and a failed write is said, never revealed as done.
    FileChooserDialog {
        id: htmlDialog
        objectName: "exportHtmlDialog"
        title: "Export HTML"
        extension: "html"
        onFileChosen: (path) => {
            if (tableModel.exportHTML(path))
                Workspace.reveal(path)
            else
                exportFailedAlert.show(path)
        }
    }
    FileChooserDialog {
        id: pngDialog
        objectName: "exportPngDialog"
        title: "Export PNG"
        extension: "png"
        onCanceled: tableModel.dropPicture()
        onFileChosen: (path) => {
            if (tableModel.exportPNG(path))
                Workspace.reveal(path)
            else
                exportFailedAlert.show(path)
        }
    }
    AppAlert {
        id: exportFailedAlert
        objectName: "exportFailedAlert"
        title: "Export Failed"
        acceptText: "OK"
        function show(path) {
            message = "\u201c" + path.split("/").pop() + "\u201d could not be written to " + path.substring(0, path.lastIndexOf("/")) + "."
            open()
        }
    }
}
