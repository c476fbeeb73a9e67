import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Kestrelvault

// One tab row of the sidebar: selection bar, icon, title and, on a disabled
// row, a green check. A tab button, so a screen reader hears a page tab and
// which one is chosen; it never checks itself.
T.TabButton {
    id: row
    property string title
    property string symbol
    property int tag
    property bool isEnabled: true
    property string iconColor: ""       // palette name, "gradient", or "" to follow the selection
    property int selectedTab: 0
    readonly property bool isSelected: tag === selectedTab

    signal chosen(int tab)
    // Return or Enter: the chosen screen takes the focus.
    signal entered(int tab)

    enabled: isEnabled
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: entered(tag)
    Keys.onEnterPressed: entered(tag)
    autoExclusive: false
    checked: isSelected
    text: title
    Accessible.name: title
    Accessible.selectable: true
    Accessible.selected: isSelected
    Accessible.onPressAction: clicked()
    hoverEnabled: true
    implicitWidth: 230
    implicitHeight: content.implicitHeight + 20
    objectName: "sidebarRow_" + tag

    onClicked: {
        chosen(tag)
        checked = Qt.binding(() => row.isSelected)
    }
    // No ring for the focus the window starts with, until a key is pressed.
    property bool ringQuiet: false
    FocusRing { radius: 16; quiet: row.ringQuiet }

    readonly property color resolvedIconColor: {
        if (iconColor !== "" && iconColor !== "gradient")
            return Theme.named(iconColor)
        if (!isEnabled)
            return Theme.withAlpha(Theme.gray, 0.4)
        return isSelected ? Theme.cyan : Theme.gray
    }

    background: Rectangle {
        radius: 16
        color: row.isSelected && row.isEnabled ? Theme.withAlpha(Theme.cyan, 0.1) : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }

    contentItem: Item {
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Rectangle {
                visible: row.isSelected
                width: 3
                height: 18
                radius: 1.5
                color: Theme.cyan
                anchors.verticalCenter: parent.verticalCenter
            }
            // 22 wide; as high as the picture: the 22-point hero, or a
            // 16-point symbol's line.
            Item {
                width: 22
                height: row.symbol === "FarsiftHero" ? 22 : 18
                anchors.verticalCenter: parent.verticalCenter
                FarsiftHero {
                    visible: row.symbol === "FarsiftHero"
                    anchors.centerIn: parent
                    size: 22
                }
                SymbolIcon {
                    objectName: "rowSymbol"
                    visible: row.symbol !== "FarsiftHero"
                    anchors.centerIn: parent
                    name: visible ? row.symbol : ""
                    size: 16
                    weight: !row.isSelected ? Font.Normal : row.iconColor === "gradient" ? Font.Bold : Font.DemiBold
                    color: row.iconColor === "gradient" ? Theme.cyan : row.resolvedIconColor
                    gradientTo: row.iconColor === "gradient" ? Theme.blue : "transparent"
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: row.title
                color: row.isSelected ? Theme.white : (row.isEnabled ? Theme.gray : Theme.withAlpha(Theme.gray, 0.4))
                font: Theme.font(Theme.calloutSize, row.isSelected ? Font.Medium : Font.Normal)
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(Theme.calloutSize * 0.9)
                width: Math.min(implicitWidth, content.width - 3 - 22 - 3 * 12 - (check.visible ? check.width + 12 : 0))
            }
        }
        Text {
            textFormat: Text.PlainText
            id: check
            visible: !row.isEnabled
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "✓"
            color: Theme.green
            font: Theme.font(Theme.captionSize)
        }
    }
}
