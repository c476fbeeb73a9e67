pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Layouts
import Kestrelvault

// A segmented picker: one segment per entry of `model` (texts), the chosen
// one filled with the accent colour; `symbols`, when given, holds a symbol
// name for each entry, drawn before its title. Bind `currentIndex` and handle
// `activated`; the control never changes `currentIndex` itself. Every
// segment is at least as wide as its title; a wider control shares the
// extra room equally. With `tabs`, the segments choose the page shown
// below them and read as its tabs.
Rectangle {
    id: control
    property var model: []
    property var symbols: []
    property int currentIndex: -1
    property font font: Theme.font(Theme.calloutSize)
    property bool tabs: false
    // The page the control lies on: an unselected title is gray, lifted only
    // as far as it must be to read on the track over it.
    property color surface: Theme.windowBackground
    signal activated(int index)

    readonly property int count: model ? model.length : 0
    readonly property real segmentsWidth: {
        let w = 0
        for (let i = 0; i < segments.count; ++i) {
            const s = segments.itemAt(i)
            if (s)
                w += s.implicitWidth
        }
        return w
    }
    readonly property real extraPerSegment: count > 0 ? Math.max(0, (width - 4 - segmentsWidth) / count) : 0

    implicitWidth: segmentsWidth + 4
    // In a layout, never narrower than its titles.
    Layout.minimumWidth: implicitWidth
    implicitHeight: 24
    radius: 7
    color: Theme.withAlpha(Theme.white, 0.1)
    opacity: enabled ? 1 : 0.45

    Row {
        x: 2
        y: 2
        height: parent.height - 4
        Repeater {
            id: segments
            model: control.model
            // A radio button (or a tab), so a screen reader hears each
            // segment as a choice and which one is chosen; it never checks
            // itself.
            delegate: T.RadioButton {
                id: segment
                required property int index
                required property var modelData
                readonly property bool selected: index === control.currentIndex
                readonly property int accessibleRole: control.tabs ? Accessible.PageTab : Accessible.RadioButton
                objectName: "segment_" + index
                width: implicitWidth + control.extraPerSegment
                height: parent.height
                // Drawn inside the track's edge, hit up to the control's.
                containmentMask: HitArea { target: segment }
                readonly property string symbol: control.symbols && index < control.symbols.length ? control.symbols[index] : ""
                implicitWidth: title.implicitWidth + 20
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                autoExclusive: false
                checked: selected
                text: String(modelData)
                indicator: null
                onClicked: {
                    // Bound again once the owner has chosen: a screen reader
                    // hears the one change, not a flip back and forth.
                    control.activated(index)
                    checked = Qt.binding(() => segment.selected)
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.name: text
                Accessible.onPressAction: clicked()
                contentItem: Item {
                    Row {
                        id: title
                        anchors.centerIn: parent
                        spacing: 5
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: segment.symbol !== ""
                            name: segment.symbol
                            color: label.color
                            size: control.font.pixelSize + 2
                        }
                        Text {
                            id: label
                            objectName: "segmentTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: String(segment.modelData)
                            font: control.font
                            color: segment.selected ? Theme.white : Theme.grayOn(Theme.over(Theme.withAlpha(Theme.white, segment.hovered ? 0.08 : 0), Theme.over(control.color, control.surface)))
                        }
                    }
                }
                background: Rectangle {
                    radius: 5
                    color: segment.selected ? Theme.selectionFill
                         : segment.hovered ? Theme.withAlpha(Theme.white, 0.08) : "transparent"
                }
                FocusRing { radius: 5 }
            }
        }
    }
}
