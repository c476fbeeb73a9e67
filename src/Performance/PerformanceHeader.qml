import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The head of the performance screen: the startup disk's pill, the demo
// badge, the live switch and the button that opens the alert thresholds.
RowLayout {
    id: header
    required property string startupDisk
    signal settingsRequested()

    Layout.fillWidth: true
    Layout.leftMargin: 32
    Layout.rightMargin: 32
    Rectangle {
        implicitWidth: diskPill.implicitWidth + 16
        implicitHeight: diskPill.implicitHeight + 8
        radius: height / 2
        color: Theme.withAlpha(Theme.white, 0.1)
        HoverHandler { id: pillHover }
        ToolTip.visible: pillHover.hovered
        ToolTip.text: "Startup Disk: " + header.startupDisk
        RowLayout {
            id: diskPill
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon { name: "internaldrive.fill"; color: Theme.blue; size: 12 }
            Text { textFormat: Text.PlainText; text: "Startup: " + header.startupDisk; color: Theme.white; font: Theme.font(Theme.captionSize, Font.DemiBold) }
        }
    }
    Item { Layout.fillWidth: true }
    DemoBadge {}
    AppSwitch {
        id: liveSwitch
        objectName: "liveSwitch"
        checked: Settings.monitoringEnabled
        onToggled: Settings.monitoringEnabled = checked
        scale: 0.7
        // The label is the switch's name only; nothing beside it.
        Accessible.name: Settings.monitoringEnabled ? "Live" : "Paused"
    }
    SymbolButton {
        objectName: "thresholdSettingsButton"
        symbol: "gearshape"
        tint: Theme.gray
        size: 13
        tip: "Alert Thresholds"
        onClicked: header.settingsRequested()
    }
}
