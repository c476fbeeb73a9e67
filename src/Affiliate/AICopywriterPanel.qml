pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The AI copywriter: audience, sign-off name and competitor in, marketing
// copy out, to copy or save.
ColumnLayout {
    id: panel
    objectName: "aiCopywriterPanel"
    required property var vm
    // The scrolled page the panel sits in, when it sits in one.
    property Item pageView: null
    signal openSettings()
    spacing: 12
    readonly property bool locked: AffiliateAIService.apiKey === ""
                                   && (AffiliateAIService.provider === "OpenAI" || AffiliateAIService.provider === "OpenRouter")

    RowLayout {
        Layout.fillWidth: true
        Text { textFormat: Text.PlainText; text: "AI Copywriter"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "aiSettingsButton"
            small: true
            symbol: "gearshape"
            text: AffiliateAIService.apiKey === "" ? "Enter Key" : "Settings"
            onClicked: panel.openSettings()
        }
    }

    Rectangle {
        objectName: "aiLockLine"
        visible: panel.locked
        Layout.fillWidth: true
        implicitHeight: lockRow.implicitHeight + 16
        radius: 6
        color: Theme.withAlpha(Theme.gray, 0.1)
        RowLayout {
            id: lockRow
            anchors.fill: parent
            anchors.margins: 8
            SymbolIcon { name: "lock.fill"; color: Theme.secondaryText; size: 12 }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Configure AI Provider in Settings to enable copywriter."
                color: Theme.secondaryText
                font: Theme.font(Theme.captionSize)
                wrapMode: Text.WordWrap
            }
        }
    }

    // What a generation ends with, copy or failure, is where the user looks
    // next: the results take the focus, and the page scrolls them into sight
    // (below the fold of a short window they used to land unseen).
    Connections {
        target: panel.vm
        function onAiCopyLanded() {
            if (panel.vm.aiGeneratedContent !== "")
                Qt.callLater(() => resultText.forceActiveFocus(Qt.OtherFocusReason))
        }
    }

    ColumnLayout {
        objectName: "aiGenerationBlock"
        visible: !panel.locked
        Layout.fillWidth: true
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            TextField {
                objectName: "aiAudienceField"
                Accessible.name: "Target Audience"
                Layout.fillWidth: true
                placeholderText: "Target Audience (e.g. Gamers)"
                text: panel.vm.aiAudience
                onTextEdited: panel.vm.aiAudience = text
            }
            TextField {
                objectName: "aiAffiliateNameField"
                Accessible.name: "Your Name"
                Layout.fillWidth: true
                placeholderText: "Your Name (for sign-off)"
                text: panel.vm.aiAffiliateName
                onTextEdited: panel.vm.aiAffiliateName = text
            }
        }
        AppButton {
            objectName: "aiCompetitorMenu"
            Layout.fillWidth: true
            text: panel.vm.aiCompetitor !== "" ? panel.vm.aiCompetitor : "Select Competitor"
            symbol: "chevron.up.chevron.down"
            symbolTrailing: true
            onClicked: competitorMenu.popup()
            AppMenu {
                id: competitorMenu
                objectName: "aiCompetitorList"
                Repeater {
                    model: panel.vm.competitorPresets
                    AppMenuItem {
                        required property string modelData
                        text: modelData
                        onTriggered: { panel.vm.customCompetitor = false; panel.vm.aiCompetitor = modelData }
                    }
                }
                AppMenuSeparator {}
                AppMenuItem {
                    text: "Custom..."
                    onTriggered: { panel.vm.customCompetitor = true; panel.vm.aiCompetitor = "" }
                }
            }
        }
        TextField {
            objectName: "aiCompetitorField"
            Accessible.name: "Competitor Name"
            visible: panel.vm.customCompetitor
            Layout.fillWidth: true
            placeholderText: "Enter Competitor Name"
            text: panel.vm.aiCompetitor
            onTextEdited: panel.vm.aiCompetitor = text
        }
        RowLayout {
            Layout.fillWidth: true
            AppButton {
                objectName: "aiGenerateButton"
                Layout.fillWidth: true
                style: "prominent"
                busy: panel.vm.isGeneratingCopy
                enabled: !panel.vm.isGeneratingCopy
                text: panel.vm.isGeneratingCopy ? "" : "\u2728 Generate Viral Copy"
                onClicked: panel.vm.generateAICopy()
            }
            AppButton {
                objectName: "aiCancelButton"
                visible: panel.vm.isGeneratingCopy
                text: "Cancel"
                onClicked: panel.vm.cancelAICopy()
            }
        }
        ColumnLayout {
            objectName: "aiResults"
            visible: panel.vm.aiGeneratedContent !== ""
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text { textFormat: Text.PlainText; text: "Generated Results:"; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Bold) }
                Item { Layout.fillWidth: true }
                SymbolIcon { visible: panel.vm.aiFailed; name: "exclamationmark.triangle.fill"; color: Theme.orange; size: 11 }
                // Heard as it appears; the reason is the text below.
                AnnouncedText {
                    objectName: "aiFailureNote"
                    visible: panel.vm.aiFailed
                    text: "No copy: the request failed"
                    color: Theme.readableOn(Theme.orange, Theme.controlBackground)
                    font: Theme.font(Theme.captionSize, Font.Bold)
                }
            }
            ScrollView {
                id: resultScroll
                objectName: "aiResultScroll"
                Layout.fillWidth: true
                Layout.preferredHeight: 150
                // The text is drawn only while the box is within the page's
                // sight: a clip inside the page's clip that lies wholly
                // outside it (the results below the page's scrolled part)
                // cuts nothing in the renderer, and the text showed below
                // the sheet's edge. (Drawing the box into a layer of its own
                // instead left it blank at 150 %.)
                readonly property bool inSight: {
                    const page = panel.pageView
                    if (!page)
                        return true
                    // What moves the box within the page's sight.
                    void (page.contentY + page.height + page.contentHeight + panel.y + y + height)
                    const top = mapToItem(page, 0, 0).y
                    return top + height > 0 && top < page.height
                }
                background: Rectangle {
                    radius: 8
                    color: Theme.controlBackground
                    border.color: panel.vm.aiFailed ? Theme.orange : Theme.over(Theme.withAlpha(Theme.gray, 0.2), color)
                }
                TextArea {
                    id: resultText
                    objectName: "aiResultText"
                    // Not drawn out of sight, yet still able to take the
                    // focus that scrolls it into sight.
                    opacity: resultScroll.inSight ? 1 : 0
                    Accessible.name: "Generated Copy"
                    text: panel.vm.aiGeneratedContent
                    onTextChanged: if (text !== panel.vm.aiGeneratedContent) panel.vm.aiGeneratedContent = text
                    color: Theme.white
                    font: Theme.font(Theme.bodySize)
                    wrapMode: TextEdit.Wrap
                    background: null
                }
            }
            RowLayout {
                Layout.fillWidth: true
                AppButton {
                    objectName: "aiCopyButton"
                    style: "plain"
                    small: true
                    symbol: "doc.on.doc"
                    text: "Copy to Clipboard"
                    onClicked: panel.vm.copyAICopy()
                }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "aiSaveButton"
                    style: "plain"
                    small: true
                    symbol: "square.and.arrow.down"
                    text: "Save to Disk"
                    onClicked: panel.vm.saveAICopy()
                }
            }
        }
    }
}
