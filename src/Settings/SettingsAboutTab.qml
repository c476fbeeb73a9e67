import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The About tab: who the application is, which version runs, the web site
// and the update check.
Item {
    id: tab
    objectName: "aboutTab"
    required property var settings
    required property var vm

    ColumnLayout {
        // Across the whole tab, inside the default margin.
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.defaultPadding
        spacing: 16

        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
            // A wide blue glow, then a tight white one.
            SoftShadow { anchors.fill: parent; anchors.margins: 2.5; color: Theme.withAlpha(Theme.blue, 0.5); radius: 25; cornerRadius: 17 }
            SoftShadow { anchors.fill: parent; anchors.margins: 2.5; color: Theme.withAlpha(Theme.white, 0.2); radius: 10; cornerRadius: 17 }
            Image {
                anchors.fill: parent
                source: "qrc:/icons/kestrelvault.svg"
                sourceSize.width: 160
                sourceSize.height: 160
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "Kestrelvault™"
            color: Theme.white
            font: Theme.font(Theme.titleSize, Font.Bold)
        }
        Text {
            objectName: "aboutVersionLine"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: tab.vm.versionLine
            color: Theme.secondaryText
            font: Theme.font(Theme.bodySize)
        }
        Item { implicitHeight: 10 }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "Reclaim disk space, organize files, and monitor system health."
            color: Theme.secondaryText
            font: Theme.font(Theme.subheadlineSize)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Item { implicitHeight: 10 }
        AppButton {
            objectName: "websiteLink"
            Layout.alignment: Qt.AlignHCenter
            style: "plain"
            tint: Theme.linkText
            text: tab.vm.websiteDomain
            font: Theme.font(Theme.headlineSize, Font.DemiBold)
            onClicked: Workspace.openUrl(tab.vm.linkWithSource("/", "settings_about"))
        }
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "© Kestrelvault. All rights reserved."
            color: Theme.secondaryText
            font: Theme.font(Theme.caption2Size)
        }
        AppButton {
            objectName: "privacyLink"
            Layout.alignment: Qt.AlignHCenter
            style: "plain"
            tint: Theme.linkText
            text: "Privacy Policy"
            font: Theme.font(Theme.caption2Size)
            onClicked: Workspace.openUrl(tab.vm.linkWithSource("/privacy", "settings_about"))
        }
        Rectangle { objectName: "aboutDivider"; Layout.fillWidth: true; Layout.leftMargin: Theme.defaultPadding; Layout.rightMargin: Theme.defaultPadding; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }
        AppButton {
            objectName: "checkForUpdatesButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            style: "plain"
            tint: Theme.linkText
            symbol: "arrow.triangle.2.circlepath"
            text: "Check for Updates"
            onClicked: tab.settings.showUpdateCheck = true
        }
    }
}
