import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The maintenance tools: flushing the DNS cache and testing the network
// speed, each a button that shows its own progress and result.
PerformanceCard {
    id: card
    required property var tools
    objectName: "maintenanceToolsCard"
    tint: Theme.indigo
    PerformanceCardTitle { icon: "wrench.and.screwdriver.fill"; iconColor: Theme.indigo; text: "MAINTENANCE TOOLS" }
    GridLayout {
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 8
        rowSpacing: 8

        // Each tool is drawn beneath a button laid over it, so that its result
        // is no child of the button: a screen reader hears no button's children.
        Item {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            implicitWidth: flushContent.implicitWidth + 32
            implicitHeight: flushContent.implicitHeight + 32
            Rectangle { anchors.fill: parent; radius: 12; color: Theme.withAlpha(Theme.white, flushButton.hovered ? 0.08 : 0.05) }
            RowLayout {
                id: flushContent
                anchors.fill: parent
                anchors.margins: 16
                ColumnLayout {
                    spacing: 2
                    Text { textFormat: Text.PlainText; text: "Flush DNS Cache"; color: Theme.white; font: Theme.sectionHeader }
                    Text { textFormat: Text.PlainText; text: "Fix internet connectivity"; color: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.white, flushButton.hovered ? 0.08 : 0.05), card.surface)); font: Theme.font(Theme.captionSize); elide: Text.ElideRight }
                }
                Item { Layout.fillWidth: true }
                // The small spinner (16) at 0.8 of its size.
                LoadingIndicator { objectName: "flushSpinner"; visible: card.tools.isFlushingDNS; size: 13 }
                AnnouncedText {
                    id: flushResult
                    objectName: "flushResult"
                    // Fades in when the flush ends and out when its result is cleared.
                    readonly property bool shown: !card.tools.isFlushingDNS && card.tools.hasFlushResult
                    failure: !card.tools.flushSucceeded
                    drawn: opacity > 0
                    opacity: shown ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
                    text: card.tools.flushMessage
                    color: card.tools.flushSucceeded ? Theme.green : Theme.red
                    font: Theme.font(Theme.captionSize, Font.Bold)
                    Accessible.description: card.tools.flushReason
                    ToolTip.visible: flushButton.overResult && card.tools.flushReason !== ""
                    ToolTip.text: card.tools.flushReason
                }
                SymbolIcon {
                    visible: !card.tools.isFlushingDNS && !card.tools.hasFlushResult
                    name: "network"; color: Theme.blue; size: 18
                }
            }
            AbstractButton {
                id: flushButton
                objectName: "flushDNSButton"
                anchors.fill: parent
                enabled: !card.tools.isFlushingDNS
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.Button
                Accessible.name: "Flush DNS Cache"
                onClicked: card.tools.flushDNS()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                HoverHandler { id: flushHover }
                // The pointer over the result shows why a flush failed.
                readonly property bool overResult: flushHover.hovered && flushResult.visible
                    && flushResult.contains(flushResult.mapFromItem(flushButton, flushHover.point.position))
                FocusRing { radius: 12 }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            implicitWidth: speedContent.implicitWidth + 32
            implicitHeight: speedContent.implicitHeight + 32
            Rectangle { anchors.fill: parent; radius: 12; color: Theme.withAlpha(Theme.white, speedButton.hovered ? 0.08 : 0.05) }
            RowLayout {
                id: speedContent
                anchors.fill: parent
                anchors.margins: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text { textFormat: Text.PlainText; text: "Test Network Speed"; color: Theme.white; font: Theme.sectionHeader }
                    Text {
                        objectName: "speedTestPhase"
                        visible: card.tools.isSpeedTesting
                        textFormat: Text.PlainText
                        text: card.tools.networkDownloadSpeed > 0 ? "Pinging..." : "Downloading..."
                        color: Theme.yellow
                        font: Theme.font(Theme.captionSize)
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: !card.tools.isSpeedTesting && card.tools.networkDownloadSpeed <= 0 && card.tools.speedTestError === ""
                        textFormat: Text.PlainText
                        text: "Check speed"
                        color: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.white, speedButton.hovered ? 0.08 : 0.05), card.surface))
                        font: Theme.font(Theme.captionSize)
                    }
                    AnnouncedText {
                        objectName: "speedTestStatus"
                        Layout.fillWidth: true
                        drawn: !card.tools.isSpeedTesting && card.tools.networkDownloadSpeed <= 0 && card.tools.speedTestError !== ""
                        text: card.tools.speedTestError
                        color: Theme.red
                        font: Theme.font(Theme.captionSize)
                        wrapMode: Text.Wrap
                    }
                    // Two equal columns across the status width: speeds, then ping and loss.
                    GridLayout {
                        objectName: "speedTestResults"
                        Layout.fillWidth: true
                        Layout.maximumWidth: Infinity
                        visible: !card.tools.isSpeedTesting && card.tools.networkDownloadSpeed > 0
                        columns: 2
                        columnSpacing: 8
                        ColumnLayout {
                            Layout.alignment: Qt.AlignTop
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.minimumWidth: 10
                            // Wider than its lines: a layout caps itself at its children's width.
                            Layout.maximumWidth: Infinity
                            spacing: 2
                            RowLayout {
                                spacing: 4
                                SymbolIcon { name: "arrow.down"; color: Theme.green; size: 10 }
                                AnnouncedText { objectName: "downloadSpeed"; failure: false; text: card.tools.networkDownloadSpeed.toFixed(1) + " Mbps"; color: Theme.green; font: Theme.font(Theme.captionSize, Font.Bold) }
                            }
                            RowLayout {
                                visible: card.tools.networkUploadSpeed > 0
                                spacing: 4
                                SymbolIcon { name: "arrow.up"; color: Theme.blue; size: 10 }
                                Text { textFormat: Text.PlainText; text: card.tools.networkUploadSpeed.toFixed(1) + " Mbps"; color: Theme.linkText; font: Theme.font(Theme.captionSize, Font.Bold) }
                            }
                            AnnouncedText {
                                drawn: !card.tools.isSpeedTesting && card.tools.speedTestError !== ""
                                text: card.tools.speedTestError
                                color: Theme.red
                                font: Theme.font(Theme.caption2Size)
                            }
                        }
                        ColumnLayout {
                            objectName: "pingResults"
                            Layout.alignment: Qt.AlignTop
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.minimumWidth: 10
                            // Wider than its lines: a layout caps itself at its children's width.
                            Layout.maximumWidth: Infinity
                            spacing: 2
                            RowLayout {
                                visible: card.tools.pingLatency > 0
                                spacing: 4
                                SymbolIcon { name: "waveform"; color: Theme.white; size: 10 }
                                Text { textFormat: Text.PlainText; text: Math.trunc(card.tools.pingLatency) + " ms"; color: Theme.white; font: Theme.font(Theme.captionSize) }
                            }
                            RowLayout {
                                visible: card.tools.packetLoss >= 0
                                spacing: 4
                                SymbolIcon { name: "exclamationmark.shield"; color: card.tools.packetLoss > 0 ? Theme.red : Theme.green; size: 10 }
                                Text {
                                    textFormat: Text.PlainText
                                    text: Math.trunc(card.tools.packetLoss) + "% Loss"
                                    color: card.tools.packetLoss > 0 ? Theme.red : Theme.green
                                    font: Theme.font(Theme.captionSize)
                                }
                            }
                            AnnouncedText {
                                drawn: card.tools.pingError !== ""
                                text: card.tools.pingError
                                color: Theme.red
                                font: Theme.font(Theme.caption2Size)
                            }
                        }
                    }
                }
                LoadingIndicator { objectName: "speedTestSpinner"; visible: card.tools.isSpeedTesting; size: 13 }
                SymbolIcon { visible: !card.tools.isSpeedTesting; name: "speedometer"; color: Theme.orange; size: 18 }
            }
            AbstractButton {
                id: speedButton
                objectName: "speedTestButton"
                anchors.fill: parent
                enabled: !card.tools.isSpeedTesting
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.Button
                Accessible.name: "Test Network Speed"
                onClicked: card.tools.testNetworkSpeed()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusRing { radius: 12 }
            }
        }
    }
}
