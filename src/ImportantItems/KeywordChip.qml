import QtQuick
import QtQuick.Controls
import Kestrelvault

// One watch keyword as a capsule: white on blue while ticked.
AbstractButton {
    id: chip
    objectName: "keywordChip_" + keyword
    property string keyword
    property bool selected: false
    property real verticalInset: 4
    property real idleOpacity: 0.08

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    readonly property int accessibleRole: Accessible.CheckBox
    Accessible.name: keyword
    Accessible.checkable: true
    // Its own checked state, which Qt hands on to a screen reader; the
    // button is not checkable, so a click never flips it.
    checked: selected
    Accessible.onPressAction: clicked()
    FocusRing { radius: height / 2 }
    containmentMask: HitArea { target: chip }
    leftPadding: 8; rightPadding: 8
    topPadding: verticalInset; bottomPadding: verticalInset
    contentItem: Text {
        textFormat: Text.PlainText
        text: chip.keyword
        horizontalAlignment: Text.AlignHCenter
        color: chip.selected ? Theme.white : Theme.secondaryOn(Theme.over(Theme.withAlpha(Theme.white, chip.hovered ? chip.idleOpacity + 0.06 : chip.idleOpacity), Theme.black))
        font: Theme.font(Theme.caption2Size)
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    background: Rectangle {
        radius: height / 2
        color: chip.selected ? Theme.fillForWhiteText(Theme.blue)
                             : Theme.withAlpha(Theme.white, chip.hovered ? chip.idleOpacity + 0.06 : chip.idleOpacity)
    }
}
