import QtQuick
import QtQuick.Controls
import Kestrelvault

// A push button in one of three styles:
//   "bordered"   gray fill, white title (the usual button, Cancel);
//   "prominent"  filled with `tint`, darkened as far as white text needs;
//   "plain"      no fill, the title in `tint` (links, "Reset", "Select All").
// An optional `symbol` goes before the title, or at the far end with
// `symbolTrailing` (a menu's button: title, space, chevrons); `small` is the compact size,
// `large` the wide button that ends a step of the setup wizard (headline
// title, centred). `busy` shows a turning spinner before the title.
// `destructive` gives a bordered button a red title ("Clear All").
// Return and Enter press a button that has the keyboard focus, as Space does.
AbstractButton {
    id: button
    property string style: "bordered"
    property color tint: style === "plain" ? Theme.blue : Theme.selectionFill
    property string symbol
    property bool symbolTrailing: false
    // Between a leading symbol (or the spinner) and the title.
    property real symbolSpacing: 5
    property bool small: false
    property bool large: false
    property bool busy: false
    property bool destructive: false
    property string tip
    // A prominent fill of `tint` at this opacity over what lies behind, as
    // drawn by a Part that says so; the screen makes sure its title reads.
    property real fillOpacity: 1
    // Disabled, the whole button at half opacity instead (where a Part
    // draws it so).
    property bool fadeWhenDisabled: false
    readonly property bool drawnEnabled: enabled || fadeWhenDisabled
    opacity: enabled || !fadeWhenDisabled ? 1 : 0.5

    readonly property bool prominent: style === "prominent"
    readonly property bool plain: style === "plain"
    readonly property color fill: !prominent ? Theme.buttonFill
                                : fillOpacity < 1 ? Theme.withAlpha(tint, fillOpacity) : Theme.fillForWhiteText(tint)
    // Disabled: the fill fades and the title turns gray, still readable.
    readonly property color titleColor: !drawnEnabled ? (plain ? Theme.disabledText : Theme.grayOn(Theme.buttonFill))
                                      : plain ? tint
                                      // Red as far as it reads on the lightest (hovered) fill.
                                      : destructive && !prominent ? Theme.readableOn(Theme.red, Qt.lighter(fill, 1.12))
                                      : Theme.white

    focusPolicy: Qt.TabFocus
    font: Theme.font(small ? Theme.calloutSize : large ? Theme.headlineSize : Theme.bodySize,
                     prominent || large ? Font.DemiBold : Font.Medium)
    leftPadding: plain ? 0 : (small ? 10 : 14)
    rightPadding: leftPadding
    topPadding: plain ? 0 : (small ? 3 : large ? 11 : 5)
    bottomPadding: topPadding
    hoverEnabled: true

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Accessible.role: Accessible.Button
    Accessible.name: text !== "" ? text : tip
    Accessible.description: text !== "" ? tip : ""
    Accessible.onPressAction: clicked()

    // A press puts the tip away until the pointer leaves, so it never stays
    // over the sheet or alert that the button opened.
    property bool tipDismissed: false
    onPressed: tipDismissed = true
    onHoveredChanged: if (!hovered) tipDismissed = false
    ToolTip.visible: tip !== "" && hovered && !tipDismissed
    ToolTip.delay: 600
    ToolTip.text: tip

    contentItem: Item {
        implicitWidth: titleRow.implicitWidth + (trailingIcon.visible ? trailingIcon.width + 8 : 0)
        implicitHeight: titleRow.implicitHeight
        Row {
            id: titleRow
            anchors.horizontalCenter: button.symbolTrailing ? undefined : parent.horizontalCenter
            anchors.left: button.symbolTrailing ? parent.left : undefined
            anchors.verticalCenter: parent.verticalCenter
            spacing: button.symbolSpacing
            LoadingIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.busy
                size: button.font.pixelSize + 1
                color: button.titleColor
            }
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.symbol !== "" && !button.symbolTrailing
                name: button.symbol
                color: button.titleColor
                size: button.font.pixelSize + 1
            }
            Text {
                objectName: "buttonTitle"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: button.text
                font: button.font
                color: button.titleColor
            }
        }
        SymbolIcon {
            id: trailingIcon
            objectName: "trailingSymbol"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: button.symbol !== "" && button.symbolTrailing
            name: button.symbol
            color: button.titleColor
            size: button.font.pixelSize + 1
        }
    }

    background: Rectangle {
        visible: !button.plain
        implicitHeight: button.small ? 22 : button.large ? 40 : 28
        radius: button.large ? 10 : 6
        color: !button.drawnEnabled ? Theme.withAlpha(button.fill, 0.45)
             : button.down ? Qt.darker(button.fill, 1.2)
             : button.hovered ? Qt.lighter(button.fill, 1.12) : button.fill
    }

    // The focus ring: on the button's edge, or a little outside a plain
    // button's title, since a plain button has no edge.
    Item {
        readonly property real ringHeight: titleRow.implicitHeight + 8
        x: button.plain ? -6 : 0
        y: button.plain ? (button.height - ringHeight) / 2 : 0
        width: button.width - 2 * x
        height: button.plain ? ringHeight : button.height
        z: 100
        FocusRing { target: button; radius: button.large ? 10 : 6 }
    }
    // A plain or small title is still hit in at least 24 by 24 points
    // around its middle; what is drawn stays where it is.
    containmentMask: HitArea { target: button }
}
