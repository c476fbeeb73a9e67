import QtQuick
import QtQuick.Controls
import Kestrelvault

// A plain button that is only a symbol (refresh, settings, clear, star),
// with an optional tooltip. It takes the keyboard focus like any button, and
// its tooltip is its name for screen readers, since it has no title.
// `accessibleName` names a button that has no tooltip.
AbstractButton {
    id: button
    property string symbol
    property color tint: Theme.white
    property real size: 16
    property string tip
    property string accessibleName: tip !== "" ? tip : text

    implicitWidth: size + 8
    implicitHeight: size + 8
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: clicked()
    opacity: enabled ? (down ? 0.6 : 1) : 0.4

    // A press puts the tip away until the pointer leaves, so it never stays
    // over the sheet or alert that the button opened.
    property bool tipDismissed: false
    onPressed: tipDismissed = true
    onHoveredChanged: if (!hovered) tipDismissed = false
    ToolTip.visible: tip !== "" && hovered && !tipDismissed
    ToolTip.delay: 600
    ToolTip.text: tip

    contentItem: Item {
        SymbolIcon { anchors.centerIn: parent; name: button.symbol; color: button.tint; size: button.size }
    }
    FocusRing { radius: 4 }
    // Drawn small, it is still hit in at least 24 by 24 points around its
    // middle; what is drawn stays where it is.
    containmentMask: HitArea { target: button }
}
