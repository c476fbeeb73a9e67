import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// One installed application in the App Manager's list: icon, size, name
// with category and version, last use, and the trash button that asks the
// screen to open the uninstall sheet.
Item {
    id: row
    objectName: "appRow"

    required property string appId
    required property string name
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    required property string iconSource
    required property string sizeText
    required property bool isLarge
    required property string category
    required property string versionText
    required property string lastUsedText
    required property bool canUninstall
    required property string uninstallHelp
    signal uninstallRequested(string appId)

    implicitHeight: content.implicitHeight + 16

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Image {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            source: row.iconSource
            sourceSize.width: 96
            sourceSize.height: 96
            fillMode: Image.PreserveAspectFit
            smooth: true
            asynchronous: true
        }

        Text {
            objectName: "sizeText"
            Layout.preferredWidth: 80
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            text: row.sizeText
            font: Theme.font(Theme.subheadlineSize, Font.DemiBold)
            color: row.isLarge ? Theme.purple : Theme.gray
        }

        ColumnLayout {
            Layout.preferredWidth: 300
            Layout.maximumWidth: 300
            spacing: 4
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.name
                font: Theme.font(Theme.headlineSize, Font.DemiBold)
                color: Theme.white
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                visible: row.category !== "" || row.versionText !== ""
                spacing: 6
                Rectangle {
                    objectName: "categoryBadge"
                    visible: row.category !== ""
                    implicitWidth: badgeText.implicitWidth + 8
                    implicitHeight: badgeText.implicitHeight + 2
                    radius: 4
                    color: Theme.withAlpha(Theme.blue, 0.1)
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: row.category
                        font: Theme.font(Theme.caption2Size, Font.Medium)
                        color: Theme.blue
                    }
                }
                Text {
                    visible: row.versionText !== ""
                    textFormat: Text.PlainText
                    text: row.versionText
                    font: Theme.font(Theme.caption2Size)
                    color: Theme.gray
                }
            }
            Text {
                textFormat: Text.PlainText
                text: row.lastUsedText
                font: Theme.font(Theme.captionSize)
                color: Theme.gray
            }
        }

        // The help shows on hover even while the button is disabled.
        Item {
            Layout.leftMargin: 12
            implicitWidth: trashButton.implicitWidth
            implicitHeight: trashButton.implicitHeight
            SymbolButton {
                accessibleName: "Uninstall " + row.name
                id: trashButton
                objectName: "uninstallButton"
                anchors.fill: parent
                symbol: "trash"
                tint: row.canUninstall ? Theme.red : Theme.gray
                enabled: row.canUninstall
                onClicked: row.uninstallRequested(row.appId)
            }
            HoverHandler { id: trashHover }
            ToolTip.visible: trashHover.hovered
            ToolTip.delay: 600
            ToolTip.text: row.uninstallHelp
        }

        Item { Layout.fillWidth: true }
    }
}
