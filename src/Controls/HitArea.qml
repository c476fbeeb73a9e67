import QtQuick

// Where a control drawn small is hit: at least 24 by 24 points around its
// middle, and never less than the control. What is drawn stays where it is.
//   containmentMask: HitArea { control: button }
Item {
    required property Item control
    parent: control
    x: (control.width - width) / 2
    y: (control.height - height) / 2
    width: Math.max(control.width, 24)
    height: Math.max(control.height, 24)
}
