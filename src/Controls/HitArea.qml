import QtQuick

// Where a control drawn small is hit: at least 24 by 24 points around its
// middle, and never less than the control. What is drawn stays where it is.
//   containmentMask: HitArea { target: button }
Item {
    required property Item target
    parent: target
    x: (target.width - width) / 2
    y: (target.height - height) / 2
    width: Math.max(target.width, 24)
    height: Math.max(target.height, 24)
}
