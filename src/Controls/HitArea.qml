import QtQuick

// Where a control drawn small is hit: at least 24 by 24 points around its
// middle (or the minimum given), and never less than the control with its
// margins. What is drawn stays where it is.
//   containmentMask: HitArea { target: button }
Item {
    required property Item target
    property real minimumWidth: 24
    property real minimumHeight: 24
    // Room added on each side of a word drawn alone.
    property real horizontalMargin: 0
    parent: target
    x: (target.width - width) / 2
    y: (target.height - height) / 2
    width: Math.max(target.width + 2 * horizontalMargin, minimumWidth)
    height: Math.max(target.height, minimumHeight)
}
