import QtQuick
import Kestrelvault
import Kestrelvault.Core

// The "DEMO" capsule that screens put in their header while demo data is
// shown; hidden (and taking no space) otherwise or in marketing mode.
Rectangle {
    id: badge
    objectName: "demoBadge"
    visible: DemoDataService.badgeVisible
    implicitWidth: visible ? row.implicitWidth + 16 : 0
    implicitHeight: visible ? row.implicitHeight + 8 : 0
    radius: height / 2
    gradient: Gradient {
        GradientStop { position: 0.0; color: Theme.fillForWhiteText(Theme.orange) }
        GradientStop { position: 1.0; color: Theme.withAlpha(Theme.fillForWhiteText(Theme.orange), 0.8) }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        SymbolIcon { name: "flask.fill"; color: Theme.white; size: Theme.captionSize; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            text: "DEMO"
            color: Theme.white
            font: Theme.font(Theme.captionSize, Font.Bold)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
