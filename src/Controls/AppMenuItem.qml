import QtQuick
import QtQuick.Controls
import Kestrelvault
import Kestrelvault.Core

// One entry of an AppMenu: an optional symbol, the title, and the shortcut
// of its Action on the right. Hidden entries take no room; disabled ones
// are drawn in gray and never highlighted.
MenuItem {
    id: entry
    property string symbol
    // The symbol's own colour (a value picker's green tick); transparent
    // draws it in the title's colour. A lit entry draws it white.
    property color symbolTint: "transparent"
    // A 12-point colour circle in the symbol's place (a theme's colour);
    // transparent for none.
    property color swatch: "transparent"
    // A red title, for entries that delete or discard.
    property bool destructive: false
    // Draws a check mark before the title (the chosen entry of a picker);
    // `markable` keeps the column for it on the entries without one.
    property bool marked: false
    property bool markable: marked
    property string shortcutText: action && action.shortcut ? Format.shortcut(action.shortcut) : ""

    readonly property bool markColumn: menu && menu.hasMarks !== undefined ? menu.hasMarks : markable
    readonly property bool symbolColumn: menu && menu.hasSymbols !== undefined ? menu.hasSymbols : symbol !== "" || swatch.a > 0
    readonly property bool lit: highlighted && enabled
    readonly property color titleColor: !enabled ? Theme.disabledText
                                      : lit ? Theme.white
                                      : destructive ? Theme.destructiveText : Theme.white
    readonly property int markWidth: 18
    readonly property int symbolWidth: 22
    readonly property int titleX: (markColumn ? markWidth : 0) + (symbolColumn ? symbolWidth : 0)
    readonly property int shortcutGap: 28

    height: visible ? implicitHeight : 0
    implicitHeight: visible ? Math.max(24, contentItem.implicitHeight + topPadding + bottomPadding) : 0
    padding: 0
    leftPadding: 8
    // A submenu's entry keeps room on the right for its arrow.
    rightPadding: subMenu ? 26 : 12
    font: Theme.font(Theme.bodySize)

    contentItem: Item {
        implicitWidth: entry.titleX + title.implicitWidth
                       + (shortcut.text !== "" ? entry.shortcutGap + shortcut.implicitWidth : 0)
        implicitHeight: Math.max(title.implicitHeight, 16)

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.marked
            name: "checkmark"
            color: entry.titleColor
            size: 12
        }
        SymbolIcon {
            x: entry.markColumn ? entry.markWidth : 0
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.symbol !== ""
            name: entry.symbol
            color: entry.symbolTint.a > 0 && entry.enabled && !entry.lit ? entry.symbolTint : entry.titleColor
            size: 13
        }
        Rectangle {
            objectName: "menuItemSwatch"
            x: (entry.markColumn ? entry.markWidth : 0) + 1
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.symbol === "" && entry.swatch.a > 0
            width: 12
            height: 12
            radius: 6
            color: entry.swatch
            // A dark colour stays seen on the dark menu.
            border.width: 1
            border.color: Theme.over(Theme.withAlpha(Theme.white, 0.3), color)
        }
        Text {
            id: title
            objectName: "menuItemTitle"
            x: entry.titleX
            width: parent.width - x - (shortcut.text !== "" ? entry.shortcutGap + shortcut.implicitWidth : 0)
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: entry.text
            font: entry.font
            color: entry.titleColor
            elide: Text.ElideRight
        }
        Text {
            id: shortcut
            objectName: "menuItemShortcut"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: entry.shortcutText
            font: entry.font
            color: !entry.enabled ? Theme.disabledText : entry.lit ? Theme.white : Theme.grayOn(Theme.menuBackground)
        }
    }

    indicator: null
    arrow: SymbolIcon {
        objectName: "menuItemSubmenuArrow"
        x: entry.width - width - 10
        y: (entry.height - height) / 2
        visible: entry.subMenu !== null
        name: "chevron.right"
        color: entry.titleColor
        size: 10
    }
    background: Rectangle {
        implicitHeight: 24
        radius: 5
        color: entry.lit ? Theme.selectionFill : "transparent"
    }
}
