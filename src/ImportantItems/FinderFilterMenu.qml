import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

// The shared picker dressed as one of the finder's filter menus (category,
// age): the chosen entry's symbol and name with a chevron, tinted while
// anything but the first entry is chosen.
AppPicker {
    id: picker
    textRole: "name"
    symbolRole: "symbol"
    property color tint: Theme.blue
    property real horizontalInset: 8
    property real verticalInset: 6
    property real cornerRadius: 6

    readonly property bool narrowed: currentIndex > 0
    readonly property color labelColor: narrowed ? tint : Theme.secondaryOn(Theme.over(Theme.withAlpha(Theme.white, hovered ? 0.1 : 0.05), Theme.black))

    implicitWidth: label.implicitWidth + 2 * horizontalInset
    implicitHeight: label.implicitHeight + 2 * verticalInset
    leftPadding: horizontalInset
    rightPadding: horizontalInset
    topPadding: verticalInset
    bottomPadding: verticalInset
    font: Theme.font(Theme.captionSize)

    // The id makes the row be built at once rather than deferred: a
    // deferred layout here was torn down in the middle of the window's
    // layout pass, which then read it (a crash on switching screens).
    contentItem: RowLayout {
        id: label
        spacing: 4
        SymbolIcon { name: picker.displaySymbol; color: picker.labelColor; size: 12 }
        Text { objectName: "filterMenuTitle"; textFormat: Text.PlainText; text: picker.displayText; color: picker.labelColor; font: picker.font }
        SymbolIcon { name: "chevron.down"; color: picker.labelColor; size: 9 }
    }
    background: Rectangle {
        radius: picker.cornerRadius
        color: picker.narrowed ? Theme.withAlpha(picker.tint, picker.hovered ? 0.28 : 0.2)
                               : Theme.withAlpha(Theme.white, picker.hovered ? 0.1 : 0.05)
    }
}
