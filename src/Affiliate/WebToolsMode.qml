import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The portal's "Web Tools & AI" mode: the comparison-table card, the privacy
// screenshot tool card and the AI copywriter.
ScrollView {
    id: mode
    objectName: "webToolsMode"
    required property var vm
    property var privacyKit: null
    signal openBuilder()
    signal openAISettings()
    contentWidth: availableWidth
    // Nothing scrolls sideways: the style's bar would lie as an invisible
    // strip along the page's foot and take the clicks meant for the control
    // shown there ("Generate Viral Copy" did nothing when clicked there).
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
    // The control with the focus stays in sight: the copywriter's results
    // take it when they land.
    readonly property FocusFollower follower: FocusFollower { flickable: mode.contentItem as Flickable }

    component ToolBox: Rectangle {
        default property alias content: row.data
        Layout.fillWidth: true
        implicitHeight: row.implicitHeight + 32
        radius: 10
        color: Theme.withAlpha(Theme.gray, 0.1)
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
        }
    }
    component Divider: Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.08) }

    ColumnLayout {
        width: mode.availableWidth
        spacing: 20

        ColumnLayout {
            objectName: "comparisonSection"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 10
            spacing: 10
            Text { textFormat: Text.PlainText; text: "Web Comparison Table"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
            ToolBox {
                ColumnLayout {
                    spacing: 2
                    Text { textFormat: Text.PlainText; text: "Kestrelvault vs Competitors"; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.Medium) }
                    Text { textFormat: Text.PlainText; text: "HTML Table for your landing page"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
                }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "openBuilderButton"
                    style: "prominent"
                    symbol: "tablecells.badge.ellipsis"
                    text: "Open Builder"
                    onClicked: mode.openBuilder()
                }
            }
        }
        Divider {}
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 10
            spacing: 12
            Text { textFormat: Text.PlainText; text: "Privacy Screenshot Tool"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
            ToolBox {
                ColumnLayout {
                    spacing: 2
                    Text { textFormat: Text.PlainText; text: "Capture & Redact Screenshots"; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.Medium) }
                    Text { textFormat: Text.PlainText; text: "Privacy-first capture with permanent redaction"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
                }
                Item { Layout.fillWidth: true }
                Text { textFormat: Text.PlainText; text: "Enable"; color: Theme.white; font: Theme.font(Theme.bodySize) }
                AppSwitch {
                    objectName: "privacyToolSwitch"
                    Accessible.name: "Enable Capture & Redact Screenshots"
                    enabled: mode.privacyKit !== null && typeof mode.privacyKit.setEnabled === "function"
                    checked: mode.privacyKit !== null && mode.privacyKit.isEnabled === true
                    onToggled: {
                        mode.privacyKit.setEnabled(checked)
                        checked = Qt.binding(() => mode.privacyKit !== null && mode.privacyKit.isEnabled === true)
                    }
                }
                AppButton {
                    objectName: "privacyCaptureButton"
                    visible: mode.privacyKit !== null && mode.privacyKit.isEnabled === true
                    enabled: mode.privacyKit !== null && typeof mode.privacyKit.capture.captureAppWindow === "function"
                    style: "prominent"
                    symbol: "camera.viewfinder"
                    text: "Capture"
                    onClicked: mode.privacyKit.capture.captureAppWindow()
                }
                Component.onCompleted: {
                    if (mode.privacyKit !== null && typeof mode.privacyKit.configure === "function")
                        mode.privacyKit.configure("Kestrelvault", Qt.rgba(0, 122 / 255, 1, 1),
                            "We value our partners and affiliates. This tool helps ensure personal information stays protected in your marketing materials.")
                }
            }
        }
        Divider {}
        AICopywriterPanel {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 10
            vm: mode.vm
            pageView: mode.contentItem
            onOpenSettings: mode.openAISettings()
        }
    }
}
