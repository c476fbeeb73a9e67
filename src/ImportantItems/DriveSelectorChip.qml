import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// One drive the finder can search; a tap ticks or unticks it for the next scan.
AbstractButton {
    id: chip
    property string driveName
    property bool isMainDrive: false
    property bool selected: false

    readonly property color fill: !selected ? Theme.withAlpha(Theme.white, 0.1)
                                : Theme.fillForWhiteText(isMainDrive ? Theme.blue : Theme.orange)
    readonly property color ink: selected ? Theme.white : Theme.secondaryOn(Theme.over(fill, Theme.black))

    leftPadding: 10; rightPadding: 10; topPadding: 4; bottomPadding: 4
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    readonly property int accessibleRole: Accessible.CheckBox
    Accessible.name: driveName
    Accessible.checkable: true
    // Its own checked state, which Qt hands on to a screen reader; the
    // button is not checkable, so a click never flips it.
    checked: selected
    Accessible.onPressAction: clicked()
    FocusRing { radius: 16 }
    containmentMask: HitArea { target: chip }
    contentItem: RowLayout {
        spacing: 4
        SymbolIcon { name: chip.isMainDrive ? "internaldrive.fill" : "externaldrive.fill"; color: chip.ink; size: 11 }
        Text { textFormat: Text.PlainText; text: chip.driveName; color: chip.ink; font: Theme.font(Theme.captionSize) }
    }
    background: Rectangle {
        radius: 16
        color: chip.fill
        border.color: Theme.over(Theme.withAlpha(Theme.white, 0.2), color)
        border.width: 1
    }
}
