pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The portal's "Brand Identity": the logo, the palette and the branding kit.
ScrollView {
    id: mode
    objectName: "brandIdentityMode"
    required property var vm
    contentWidth: availableWidth
    // Nothing scrolls sideways: the style's bar would lie as an invisible
    // strip along the page's foot and take the clicks meant for the control
    // shown there ("Generate Viral Copy" did nothing when clicked there).
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    component ColorSwatchCard: Rectangle {
        id: swatch
        property string name
        property string hex
        property color swatchColor
        property bool showCopyFeedback: false
        implicitWidth: 140
        implicitHeight: swatchColumn.implicitHeight + 16
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.05)
        Timer { id: feedbackTimer; interval: 2000; onTriggered: swatch.showCopyFeedback = false }
        ColumnLayout {
            id: swatchColumn
            anchors.fill: parent
            anchors.margins: 8
            spacing: 8
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 60
                radius: 12
                color: swatch.swatchColor
                border.color: Theme.over(Qt.rgba(1, 1, 1, 0.2), color)
            }
            ColumnLayout {
                spacing: 2
                Text { textFormat: Text.PlainText; text: swatch.name; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.Bold) }
                RowLayout {
                    Layout.fillWidth: true
                    Text { textFormat: Text.PlainText; text: swatch.hex; color: Theme.secondaryText; font.family: Theme.monoFamily; font.pixelSize: Theme.captionSize }
                    Item { Layout.fillWidth: true }
                    SymbolButton {
                        objectName: "copyHex_" + swatch.hex
                        accessibleName: "Copy " + swatch.name + " " + swatch.hex
                        symbol: swatch.showCopyFeedback ? "checkmark" : "doc.on.doc"
                        tint: swatch.showCopyFeedback ? Theme.green : Theme.secondaryText
                        size: 10
                        onClicked: {
                            mode.vm.copyHex(swatch.hex)
                            swatch.showCopyFeedback = true
                            feedbackTimer.restart()
                        }
                    }
                }
            }
        }
    }

    ColumnLayout {
        x: Math.max(0, (mode.availableWidth - width) / 2)
        width: Math.min(mode.availableWidth, 800)
        spacing: 24

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 36
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            spacing: 32
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 12
                Text { textFormat: Text.PlainText; text: "Integrated Brand Logo"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 80
                    radius: 12
                    color: Qt.rgba(0, 0, 0, 0.15)
                    border.color: Theme.over(Qt.rgba(1, 1, 1, 0.1), color)
                    Image {
                        id: brandLogo
                        objectName: "brandLogoImage"
                        anchors.fill: parent
                        anchors.margins: 10
                        fillMode: Image.PreserveAspectFit
                        source: mode.vm.logoSource
                    }
                    // Without the logo, its place is held by a picture symbol.
                    SymbolIcon {
                        objectName: "brandLogoMissing"
                        anchors.centerIn: parent
                        visible: brandLogo.status === Image.Error || (brandLogo.status === Image.Null && brandLogo.source == "")
                        name: "photo"
                        size: 20
                        color: Theme.secondaryText
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Core brand mark featuring the 'Kestrelvault' wordmark."
                    color: Theme.secondaryText
                    font: Theme.font(Theme.captionSize)
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 12
                Text { textFormat: Text.PlainText; text: "Brand Color Palette"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                RowLayout {
                    spacing: 12
                    ColorSwatchCard { name: "Calm Blue"; hex: "#007AFF"; swatchColor: Qt.rgba(0, 122 / 255, 1, 1) }
                    ColorSwatchCard { name: "Neutral Gray"; hex: "#8E8E93"; swatchColor: Qt.rgba(142 / 255, 142 / 255, 147 / 255, 1) }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.leftMargin: 32; Layout.rightMargin: 32; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.08) }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            spacing: 16
            ColumnLayout {
                spacing: 4
                Text { textFormat: Text.PlainText; text: "Affiliate Branding Kit"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                Text {
                    textFormat: Text.PlainText
                    text: "Package includes high-resolution PNGs (1x, 2x, 3x) and our master brand asset."
                    color: Theme.secondaryText
                    font: Theme.font(Theme.subheadlineSize)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppButton {
                    objectName: "exportBrandingKitButton"
                    Layout.fillWidth: true
                    large: true
                    style: "prominent"
                    symbol: "archivebox.fill"
                    text: "Export Branding Kit"
                    onClicked: kitFolderDialog.open()
                }
                AppButton {
                    objectName: "copyLogoButton"
                    large: true
                    symbol: "doc.on.doc.fill"
                    text: "Copy Logo"
                    onClicked: mode.vm.copyLogoToClipboard()
                }
            }
        }
        Item { implicitHeight: 40 }
    }

    FolderPickerDialog {
        id: kitFolderDialog
        objectName: "brandingKitFolderDialog"
        title: "Choose Branding Kit Destination \u2014 The Branding Kit will be saved as a folder in this location."
        acceptLabel: "Choose"
        canCreateFolders: true
        onFolderChosen: (path) => mode.vm.exportBrandingKit(path)
    }
}
