import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// "AI Settings": the provider, its key, base URL and model. A key is saved
// when its field is left or the sheet is closed with "Done", not per key
// press; the sheet says where keys are kept.
Pane {
    id: sheet
    objectName: "aiSettingsView"
    signal dismissRequested()
    implicitWidth: 450
    implicitHeight: 400
    padding: 16
    background: Rectangle { color: "transparent" }
    readonly property string provider: AffiliateAIService.provider

    function commitKey() {
        if (keyField.visible && keyField.text !== AffiliateAIService.apiKey)
            AffiliateAIService.apiKey = keyField.text
    }

    component FieldColumn: ColumnLayout {
        property alias label: caption.text
        default property alias content: holder.data
        Layout.fillWidth: true
        spacing: 4
        Text { id: caption; textFormat: Text.PlainText; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Bold) }
        ColumnLayout { id: holder; Layout.fillWidth: true }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 20
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "AI Settings"
            color: Theme.white
            font: Theme.font(Theme.title2Size, Font.Bold)
        }
        SegmentedControl {
            objectName: "aiProviderPicker"
            Layout.fillWidth: true
            implicitHeight: 28
            model: AffiliateAIService.providers
            currentIndex: AffiliateAIService.providers.indexOf(sheet.provider)
            onActivated: (index) => {
                sheet.commitKey()
                AffiliateAIService.provider = AffiliateAIService.providers[index]
            }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ColumnLayout {
                width: parent.width
                spacing: 16
                Rectangle {
                    objectName: "hostedNote"
                    visible: sheet.provider === "Hosted (Free)"
                    Layout.fillWidth: true
                    implicitHeight: note.implicitHeight + 40
                    radius: 8
                    color: Theme.withAlpha(Theme.blue, 0.1)
                    ColumnLayout {
                        id: note
                        anchors.centerIn: parent
                        width: parent.width - 40
                        spacing: 12
                        SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "cloud.sun.fill"; color: Theme.blue; size: 40 }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: "Use our limited free tier for basic copy generation."
                            color: Theme.white
                            font: Theme.font(Theme.bodySize)
                            wrapMode: Text.WordWrap
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.alignment: Qt.AlignHCenter
                            text: "No API Key required."
                            color: Theme.secondaryText
                            font: Theme.font(Theme.captionSize)
                        }
                    }
                }
                FieldColumn {
                    visible: sheet.provider !== "Hosted (Free)"
                    label: "API Key"
                    PasswordField {
                        id: keyField
                        objectName: "aiKeyField"
                        Accessible.name: "API Key"
                        FocusRing { radius: 4; whileTyping: true }
                        Layout.fillWidth: true
                        placeholderText: "sk-..."
                        text: AffiliateAIService.apiKey
                        onEditingFinished: sheet.commitKey()
                    }
                    Text {
                        objectName: "aiKeyLocation"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: AffiliateAIService.keyProblem !== "" ? AffiliateAIService.keyProblem : AffiliateAIService.keyLocation
                        color: AffiliateAIService.keyProblem !== "" ? Theme.red : Theme.secondaryText
                        font: Theme.font(Theme.captionSize)
                        wrapMode: Text.WordWrap
                    }
                }
                FieldColumn {
                    visible: sheet.provider === "Custom / Local"
                    label: "Base URL"
                    TextField {
                        objectName: "aiEndpointField"
                        Accessible.name: "Base URL"
                        FocusRing { radius: 4; whileTyping: true }
                        Layout.fillWidth: true
                        placeholderText: "http://localhost:11434/v1/chat/completions"
                        text: AffiliateAIService.endpointURL
                        onEditingFinished: AffiliateAIService.endpointURL = text
                    }
                }
                FieldColumn {
                    visible: sheet.provider === "OpenRouter" || sheet.provider === "Custom / Local"
                    label: "Model Name"
                    TextField {
                        objectName: "aiModelField"
                        Accessible.name: "Model Name"
                        FocusRing { radius: 4; whileTyping: true }
                        Layout.fillWidth: true
                        placeholderText: sheet.provider === "OpenRouter" ? "deepseek/deepseek-chat" : "llama3"
                        text: AffiliateAIService.modelName
                        onEditingFinished: AffiliateAIService.modelName = text
                    }
                }
                AppButton {
                    visible: sheet.provider === "OpenRouter" || sheet.provider === "OpenAI"
                    style: "plain"
                    small: true
                    text: sheet.provider === "OpenRouter" ? "Get OpenRouter Key" : "Get OpenAI Key"
                    onClicked: Workspace.openUrl(sheet.provider === "OpenRouter" ? "https://openrouter.ai/keys"
                                                                                  : "https://platform.openai.com/api-keys")
                }
            }
        }
        AppButton {
            objectName: "aiSettingsDone"
            Layout.alignment: Qt.AlignHCenter
            style: "prominent"
            text: "Done"
            onClicked: {
                sheet.commitKey()
                sheet.dismissRequested()
            }
        }
    }
}
