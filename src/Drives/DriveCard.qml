pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// One drive of the External Drives screen: space, writability, a way to open
// it, and on demand the linked items that lie on it. `drive` is one entry of
// ExternalDrivesViewModel.cards.
Rectangle {
    id: card
    objectName: "driveCard_" + drive.name
    Accessible.role: Accessible.ListItem
    Accessible.name: drive.name
    required property var drive
    signal toggleFiles()

    readonly property bool hasLinks: drive.linkedCount > 0
    readonly property color surface: Qt.rgba(0.16, 0.16, 0.16, 1)
    readonly property color blueText: Theme.readableOn(Theme.blue, surface)
    readonly property color purpleText: Theme.readableOn(Theme.purple, surface)
    readonly property color grayText: Theme.grayOn(surface)

    implicitHeight: content.implicitHeight + 32
    radius: 16
    color: surface

    HoverHandler { id: hover }

    // Under the pointer the card glows: a blue shadow, 8 points soft, no offset.
    SoftShadow {
        objectName: "hoverShadow"
        z: -1
        anchors.fill: parent
        visible: hover.hovered
        color: Theme.withAlpha(Theme.blue, 0.3)
        radius: 8
        cornerRadius: card.radius
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        RowLayout {
            spacing: 16
            // Icon tile: its gradient runs from the top-left to the bottom-right corner.
            Canvas {
                id: tile
                objectName: "driveIconTile"
                implicitWidth: 50
                implicitHeight: 50
                readonly property color from: card.drive.isWritable ? Theme.blue : Theme.gray
                readonly property color to: card.drive.isWritable ? Theme.cyan : Theme.withAlpha(Theme.gray, 0.5)
                onFromChanged: requestPaint()
                onToChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const g = ctx.createLinearGradient(0, 0, width, height)
                    g.addColorStop(0, from)
                    g.addColorStop(1, to)
                    ctx.fillStyle = g
                    ctx.beginPath()
                    ctx.roundedRect(0, 0, width, height, 12, 12)
                    ctx.fill()
                }
                SymbolIcon {
                    anchors.centerIn: parent
                    name: card.drive.isRemovable ? "sdcard.fill" : "externaldrive.fill"
                    color: Theme.white
                    size: 24
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    spacing: 8
                    Text {
                        objectName: "driveName"
                        textFormat: Text.PlainText
                        text: card.drive.name
                        color: Theme.white
                        font: Theme.sectionHeader
                        elide: Text.ElideRight
                        Layout.maximumWidth: 360
                    }
                    Rectangle {
                        objectName: "linkedCapsule"
                        visible: card.hasLinks
                        implicitWidth: capsuleText.implicitWidth + 12
                        implicitHeight: capsuleText.implicitHeight + 4
                        radius: height / 2
                        color: Theme.withAlpha(Theme.purple, 0.2)
                        Text {
                            id: capsuleText
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: card.drive.linkedCount + " linked"
                            color: Theme.readableOn(Theme.purple, Qt.tint(card.surface, Theme.withAlpha(Theme.purple, 0.2)))
                            font: Theme.metadata
                        }
                    }
                }
                Text {
                    objectName: "pathText"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.drive.pathText
                    color: card.grayText
                    font: Theme.metadata
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
            }
            ColumnLayout {
                spacing: 4
                Text {
                    objectName: "freeText"
                    Layout.alignment: Qt.AlignRight
                    textFormat: Text.PlainText
                    text: card.drive.freeText
                    color: Theme.green
                    font: Theme.font(Theme.title3Size, Font.Bold)
                }
                Text {
                    objectName: "totalText"
                    Layout.alignment: Qt.AlignRight
                    textFormat: Text.PlainText
                    text: card.drive.totalText
                    color: card.grayText
                    font: Theme.metadata
                }
            }
        }

        // Usage bar
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 8
            radius: 4
            color: Theme.withAlpha(Theme.gray, 0.3)
            Rectangle {
                objectName: "usageFill"
                height: parent.height
                width: parent.width * card.drive.usedFraction
                radius: 4
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.drive.usageFrom }
                    GradientStop { position: 1; color: card.drive.usageTo }
                }
            }
        }

        RowLayout {
            spacing: 8
            SymbolIcon {
                name: card.drive.isWritable ? "checkmark.circle.fill" : "lock.fill"
                color: card.drive.isWritable ? Theme.green : Theme.orange
                size: 12
            }
            Text {
                objectName: "writableText"
                textFormat: Text.PlainText
                text: card.drive.isWritable ? "Writable" : "Read Only"
                color: card.drive.isWritable ? Theme.green : Theme.orange
                font: Theme.metadata
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "openInFinderButton"
                style: "plain"
                tint: card.blueText
                symbol: "folder"
                text: "Open in " + Workspace.fileManagerName
                font: Theme.metadata
                onClicked: Workspace.openFile(card.drive.path)
            }
            AppButton {
                objectName: "toggleFilesButton"
                visible: card.hasLinks
                style: "plain"
                tint: card.purpleText
                symbol: card.drive.isExpanded ? "chevron.up" : "chevron.down"
                text: card.drive.isExpanded ? "Hide Files" : "Show Files"
                font: Theme.metadata
                onClicked: card.toggleFiles()
            }
        }

        ColumnLayout {
            objectName: "linkedFilesSection"
            visible: card.drive.isExpanded
            Layout.fillWidth: true
            spacing: 6
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }
            Text {
                textFormat: Text.PlainText
                // The card's gap of 12 below the divider, then the list's own 8.
                Layout.topMargin: 14
                text: "Tetherfold™ Files on This Drive"
                color: card.grayText
                font: Theme.metadata
            }
            // In a Column, not in the section's layout: a new listing
            // rebuilds the lines, and Qt 6.4's layouts can measure a freed
            // line then.
            Column {
                Layout.fillWidth: true
                visible: card.drive.linkedFiles.length > 0
                spacing: 6
                Repeater {
                    model: card.drive.linkedFiles
                    delegate: RowLayout {
                        id: driveLine
                        required property var modelData
                        width: parent ? parent.width : 0
                        spacing: 6
                        SymbolIcon { name: "link"; color: card.purpleText; size: 11 }
                        Text {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: driveLine.modelData.fileName
                            color: Theme.white
                            font: Theme.metadata
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                        Text { textFormat: Text.PlainText; text: driveLine.modelData.sizeText; color: Theme.orange; font: Theme.metadata }
                    }
                }
            }
            Text {
                objectName: "moreFilesText"
                visible: card.drive.moreText !== ""
                textFormat: Text.PlainText
                text: card.drive.moreText
                color: card.grayText
                font: Theme.metadata
            }
            RowLayout {
                Layout.topMargin: 4
                Layout.fillWidth: true
                Text { textFormat: Text.PlainText; text: "Total from Tetherfold™ files:"; color: card.grayText; font: Theme.metadata }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "linkedTotalText"
                    textFormat: Text.PlainText
                    text: card.drive.linkedTotalText
                    color: card.purpleText
                    font: Theme.font(Theme.captionSize, Font.Bold)
                }
            }
        }
    }
}
