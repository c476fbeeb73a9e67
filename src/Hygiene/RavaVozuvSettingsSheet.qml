pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Smart scan settings: the deep-search switch and the general custom keywords.
AppSheet {
    id: sheet
    objectName: "ravaVozuvSettingsSheet"
    title: "Important Items"
    required property var viewModel
    padding: 0
    width: Math.max(800, parent ? parent.width * 0.6 : 800)
    height: Math.max(600, parent ? parent.height * 0.7 : 600)
    background: Rectangle { color: Theme.windowBackground; radius: 12; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }

    contentItem: ColumnLayout {
        spacing: 0
        // Return closes the sheet, as its default button would, unless the
        // control that holds the focus answers it itself. The sheet opens
        // with the focus on that button, the blue Done, so a screen reader
        // starts on a control.
        Keys.onReturnPressed: sheet.close()
        Keys.onEnterPressed: sheet.close()
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10
            SymbolIcon { name: "exclamationmark.triangle.fill"; size: 22; color: Theme.orange }
            Column {
                Text { textFormat: Text.PlainText; text: "Important Items"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.Bold) }
                Text { textFormat: Text.PlainText; text: "Configure Smart Scan"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
            }
            Item { Layout.fillWidth: true }
            AppButton { text: "Done"; small: true; onClicked: sheet.close() }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.withAlpha(Theme.white, 0.1) }
        ScrollView {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ColumnLayout {
                width: body.availableWidth
                spacing: 20
                Rectangle {
                    Layout.fillWidth: true
                    Layout.margins: 16
                    implicitHeight: deep.implicitHeight + 24
                    radius: 10
                    color: Theme.withAlpha(Theme.black, 0.3)
                    ColumnLayout {
                        id: deep
                        anchors.fill: parent
                        anchors.margins: 12
                        AppSwitch {
                            objectName: "xRaySwitch"
                            text: "X-Ray Mode (Deep Search)"
                            checked: sheet.viewModel.useContentSearch
                            onToggled: sheet.viewModel.useContentSearch = checked
                            palette.windowText: Theme.white
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "When enabled, Kestrelvault scans INSIDE documents for keywords, not just filenames. This is slower but more thorough."
                            color: Theme.secondaryText
                            font: Theme.font(Theme.captionSize)
                            wrapMode: Text.WordWrap
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    spacing: 8
                    Text { textFormat: Text.PlainText; text: "Custom Keywords"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                    Text { textFormat: Text.PlainText; text: "Add specific terms to flag as 'Important'."; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
                    RowLayout {
                        Layout.fillWidth: true
                        TextField {
                            objectName: "keywordField"
                            Layout.fillWidth: true
                            placeholderText: "e.g. 'Project Alpha', 'Confidential'"
                            Accessible.name: "Custom Keywords"
                            text: sheet.viewModel.newKeyword
                            onTextEdited: sheet.viewModel.newKeyword = text
                            // No Return handler: the key reaches the sheet's default action, Done.
                            FocusRing { radius: 4; whileTyping: true }
                        }
                        SymbolButton {
                            objectName: "addKeywordButton"
                            enabled: sheet.viewModel.newKeyword !== ""
                            symbol: "plus.circle.fill"
                            size: 20
                            tint: enabled ? Theme.green : Theme.gray
                            tip: "Add keyword"
                            onClicked: sheet.viewModel.addKeyword()
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "noKeywordsText"
                        visible: RavaVozuvService.customKeywords.length === 0
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "No custom keywords added yet."
                        color: Theme.secondaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.bodySize
                        font.italic: true
                    }
                    FlowLayout {
                        objectName: "keywordChips"
                        visible: RavaVozuvService.customKeywords.length > 0
                        Layout.fillWidth: true
                        mode: FlowLayout.Scrollable
                        itemSpacing: 8
                        padding: 4
                        Repeater {
                            model: RavaVozuvService.customKeywords
                            Rectangle {
                                id: pathRow
                                required property string modelData
                                implicitWidth: chip.implicitWidth + 16
                                implicitHeight: chip.implicitHeight + 8
                                width: implicitWidth
                                height: implicitHeight
                                radius: height / 2
                                color: Theme.withAlpha(Theme.orange, 0.2)
                                Row {
                                    id: chip
                                    anchors.centerIn: parent
                                    spacing: 6
                                    Text { textFormat: Text.PlainText; text: pathRow.modelData; color: Theme.orange; font: Theme.font(Theme.calloutSize); anchors.verticalCenter: parent.verticalCenter }
                                    SymbolButton {
                                        objectName: "removeKeyword_" + pathRow.modelData
                                        anchors.verticalCenter: parent.verticalCenter
                                        symbol: "xmark"
                                        size: 10
                                        tint: Theme.orange
                                        tip: "Remove"
                                        onClicked: RavaVozuvService.removeKeyword(pathRow.modelData)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.withAlpha(Theme.white, 0.1) }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Item { Layout.fillWidth: true }
            AppButton { objectName: "settingsDoneButton"; text: "Done"; style: "prominent"; focus: true; onClicked: sheet.close() }
        }
    }
}
