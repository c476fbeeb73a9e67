import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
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
        id: builder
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
            Text { text: "Comparison Builder"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "builderResetButton"
                small: true
                symbol: "arrow.counterclockwise"
                text: "Reset"
                onClicked: builder.reset()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.08) }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Settings pane
            ColumnLayout {
                Layout.preferredWidth: 420
                Layout.minimumWidth: 350
                Layout.maximumWidth: 450
                Layout.fillHeight: true
                Layout.margins: 12
                spacing: 10

                Text { text: "Table Settings"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 8
                    Text { text: "Title"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                    TextField {
                        objectName: "tableTitleField"
                        Layout.fillWidth: true
                        text: builder.title
                        onTextEdited: builder.title = text
                    }
                    Text { text: "Competitor Name"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                    RowLayout {
                        Layout.fillWidth: true
                        TextField {
                            objectName: "competitorNameField"
                            Layout.fillWidth: true
                            text: builder.competitorName
                            onTextEdited: builder.competitorName = text
                        }
                        SymbolButton {
                            objectName: "competitorPresetMenu"
                            Layout.preferredWidth: 30
                            symbol: "list.bullet"
                            onClicked: competitorMenu.popup()
                            AppMenu {
                                id: competitorMenu
                                Repeater {
                                    model: builder.presetCompetitors
                                    AppMenuItem {
                                        required property string modelData
                                        text: modelData
                                        onTriggered: builder.competitorName = modelData
                                    }
                                }
                            }
                        }
                    }
                    Text { text: "Theme"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                    AppPicker {
                        objectName: "themePicker"
                        Layout.fillWidth: true
                        model: builder.themes
                        textRole: "name"
                        currentIndex: builder.themeIndex
                        onActivated: (index) => builder.themeIndex = index
                    }
                    Text { text: "Export Size"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                    AppPicker {
                        objectName: "exportSizePicker"
                        Layout.fillWidth: true
                        model: builder.exportSizes
                        currentIndex: builder.exportSizeIndex
                        onActivated: (index) => builder.exportSizeIndex = index
                    }
                }
                Text {
                    objectName: "targetCaption"
                    visible: builder.targetCaption !== ""
                    text: builder.targetCaption
                    color: Theme.secondaryText
                    font: Theme.font(Theme.captionSize)
                }
                Row {
                    spacing: 6
                    Repeater {
                        model: builder.themes
                        Rectangle {
                            required property var modelData
                            required property int index
                            width: 12
                            height: 12
                            radius: 6
                            color: modelData.color
                            border.width: index === builder.themeIndex ? 2 : 0
                            border.color: Theme.white
                        }
                    }
                }

                Text { text: "Rows"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                ListView {
                    objectName: "rowList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 200
                    clip: true
                    spacing: 6
                    model: builder
                    ScrollBar.vertical: ScrollBar {}
                    delegate: RowEditorCellWithReorder {
                        width: ListView.view.width - 12
                        builder: builder
                        presets: builder.presetFeatures
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    AppButton {
                        objectName: "addPresetFeatureMenu"
                        small: true
                        text: "Add Preset Feature"
                        symbol: "chevron.down"
                        onClicked: featureMenu.popup()
                        AppMenu {
                            id: featureMenu
                            Repeater {
                                model: builder.presetFeatures
                                AppMenuItem {
                                    required property string modelData
                                    text: modelData
                                    onTriggered: builder.addFeature(modelData)
                                }
                            }
                        }
                    }
                    AppButton {
                        objectName: "addCustomRowButton"
                        small: true
                        symbol: "plus"
                        text: "Add Custom Row"
                        onClicked: builder.addFeature("New Feature")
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
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    htmlContent: builder.html
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.08) }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: actions.implicitHeight + 24
                    color: Theme.windowBackground
                    RowLayout {
                        id: actions
                        anchors.centerIn: parent
                        spacing: 12
                        AppButton {
                            objectName: "copyHtmlButton"
                            symbol: "doc.on.clipboard"
                            text: "Copy HTML"
                            onClicked: builder.copyHTMLToClipboard()
                        }
                        Rectangle { implicitWidth: 1; implicitHeight: 20; color: Theme.withAlpha(Theme.white, 0.2) }
                        AppButton {
                            objectName: "exportHtmlButton"
                            style: "prominent"
                            text: "Export HTML"
                            onClicked: { htmlDialog.selectedFile = "file://" + htmlDialog.folderPath + "/" + builder.generateFileName("html"); htmlDialog.open() }
                        }
                        AppButton {
                            objectName: "exportPngButton"
                            text: "Export PNG"
                            onClicked: { pngDialog.selectedFile = "file://" + pngDialog.folderPath + "/" + builder.generateFileName("png"); pngDialog.open() }
                        }
                    }
                }
            }
        }
    }

    FileDialog {
        id: htmlDialog
        readonly property string folderPath: String(currentFolder).replace(/^file:\/\//, "")
        title: "Export HTML"
        fileMode: FileDialog.SaveFile
        nameFilters: ["HTML files (*.html)"]
        onAccepted: {
            builder.exportHTML(selectedFile.toString())
            Workspace.reveal(selectedFile.toString().replace(/^file:\/\//, ""))
        }
    }
    FileDialog {
        id: pngDialog
        readonly property string folderPath: String(currentFolder).replace(/^file:\/\//, "")
        title: "Export PNG"
        fileMode: FileDialog.SaveFile
        nameFilters: ["PNG images (*.png)"]
        onAccepted: {
            if (builder.exportPNG(selectedFile.toString()))
                Workspace.reveal(selectedFile.toString().replace(/^file:\/\//, ""))
        }
    }
}
