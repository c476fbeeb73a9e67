import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The startup-disk card of the sidebar: name, usage bar with the Trash,
// used and free sizes, and the Trash with its Empty button.
Rectangle {
    id: card
    objectName: "diskUsageCompact"
    property var diskService
    property var trashModel
    signal emptyTrashRequested()

    Connections {
        target: card.trashModel
        ignoreUnknownSignals: true
        function onEmptyTrashConfirmationReady() { card.emptyTrashRequested() }
    }

    readonly property bool hasInfo: diskService ? diskService.hasDiskInfo : false
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: Theme.withAlpha(Theme.white, 0.05)

    function legendText(label, value) { return label + ": " + value }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            SymbolIcon { name: "internaldrive.fill"; color: Theme.white; size: 13 }
            Text {
                objectName: "startupDiskName"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: "Startup: " + SystemSpecsService.startupDisk
                color: Theme.white
                font: Theme.font(Theme.captionSize, Font.DemiBold)
                elide: Text.ElideRight
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(Theme.captionSize * 0.8)
            }
            SymbolButton {
                objectName: "diskRefreshButton"
                accessibleName: "Refresh"
                symbol: "arrow.clockwise"
                tint: Theme.gray
                size: 11
                onClicked: card.diskService.fetchDiskInfo()
            }
        }

        RowLayout {
            visible: !card.hasInfo
            spacing: 6
            LoadingIndicator { size: 12 }
            Text { textFormat: Text.PlainText; text: "Loading..."; color: Theme.gray; font: Theme.font(Theme.caption2Size) }
        }

        // Usage bar: used (blue to cyan), Trash (orange), the rest (gray).
        UsageBar {
            objectName: "usageBar"
            visible: card.hasInfo
            Layout.fillWidth: true
            implicitHeight: 8
            usedBytes: card.hasInfo ? card.diskService.usedSpace : 0
            trashBytes: card.hasInfo ? card.diskService.trashSize : 0
            totalBytes: card.hasInfo ? card.diskService.usableSpace : 0
            usedFrom: Theme.blue
            usedTo: Theme.cyan
            trashColor: Theme.orange
            restColor: Theme.withAlpha(Theme.gray, 0.3)
        }

        Row {
            visible: card.hasInfo
            spacing: 8
            Row {
                spacing: 4
                Rectangle { width: 6; height: 6; radius: 3; color: Theme.purple; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    text: card.legendText("Used", Format.bytes(card.diskService.usedSpace))
                    color: Theme.gray
                    font: Theme.font(9)
                }
            }
            Row {
                spacing: 4
                Rectangle { width: 6; height: 6; radius: 3; color: Theme.withAlpha(Theme.gray, 0.5); anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    text: card.legendText("Free", Format.bytes(card.diskService.freeSpace))
                    color: Theme.gray
                    font: Theme.font(9)
                }
            }
        }

        Row {
            objectName: "trashRow"
            visible: card.hasInfo && card.diskService.trashSize > 0
            spacing: 4
            Rectangle { width: 6; height: 6; radius: 3; color: Theme.orange; anchors.verticalCenter: parent.verticalCenter }
            Text {
                textFormat: Text.PlainText
                text: "Trash: " + Format.bytes(card.diskService.trashSize)
                color: Theme.orange
                font: Theme.font(9)
            }
            AbstractButton {
                id: emptyTrash
                objectName: "emptyTrashButton"
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.Button
                Accessible.name: "Empty Trash"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.onPressAction: clicked()
                // The title is small: the ring stands a little outside it.
                FocusRing { radius: 4; outset: 3 }
                enabled: !(card.trashModel && (card.trashModel.isEmptyingTrash || card.trashModel.isMeasuringTrash))
                implicitWidth: contentItem.implicitWidth
                implicitHeight: contentItem.implicitHeight
                // The word is drawn small; the pointer may land 24 points
                // around it, so the button is not too small to hit.
                containmentMask: HitArea { target: emptyTrash; minimumWidth: 44; horizontalMargin: 8 }
                // The confirmation opens once the Trash has been measured.
                onClicked: card.trashModel.requestEmptyTrash()
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: "Empty"
                    color: Theme.orange
                    opacity: parent.enabled ? 1 : 0.5
                    font: Theme.font(9)
                }
                background: Item {}
            }
        }
    }
}
