pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrelvault

// A pop-up picker ("menu-style picker"): a button showing the chosen entry,
// which opens an AppMenu of every entry with a check mark on the chosen one.
// Bind `currentIndex` and handle `activated`; the picker never changes
// `currentIndex` itself, so the caller's model stays the one truth.
//
// `model` is a list of texts, or of objects read through `textRole` (and
// `symbolRole` for a symbol before each entry, `tintRole` for that symbol's
// colour, or `colorRole` for a colour circle there). Entries that are only
// a symbol leave `textRole` empty and name themselves through `nameRole`.
AbstractButton {
    id: picker
    property var model: []
    property string textRole
    property string symbolRole
    property string colorRole
    property string tintRole
    property string nameRole
    property int currentIndex: -1
    // Shown before the value, in gray ("Sort:"); empty for none.
    property string title
    // The page the picker lies on, for its gray title and chevron to read on.
    property color surface: Theme.windowBackground
    readonly property color fill: down || menu.visible ? Theme.withAlpha(Theme.white, 0.18)
                                : hovered ? Theme.withAlpha(Theme.white, 0.14) : Theme.withAlpha(Theme.white, 0.1)
    readonly property color grayText: Theme.grayOn(Theme.over(fill, surface))
    // Where no title is drawn, the words beside the picker that name it
    // ("Frequency"): a screen reader hears them before the value.
    property string label
    readonly property string displayText: textAt(currentIndex)
    readonly property string displaySymbol: symbolAt(currentIndex)
    readonly property color displayColor: colorAt(currentIndex)
    // What a screen reader hears for the chosen entry.
    readonly property string displayName: nameAt(currentIndex)
    readonly property int count: model ? model.length : 0
    readonly property alias menu: menu
    signal activated(int index)

    function entryAt(i) { return model && i >= 0 && i < model.length ? model[i] : undefined }
    function textAt(i) {
        const e = entryAt(i)
        if (e === undefined || (textRole === "" && nameRole !== ""))
            return ""
        return String(textRole !== "" ? e[textRole] : e)
    }
    function nameAt(i) {
        const e = entryAt(i)
        return e !== undefined && nameRole !== "" ? String(e[nameRole]) : textAt(i)
    }
    function tintAt(i) {
        const e = entryAt(i)
        return e === undefined || tintRole === "" ? "transparent" : e[tintRole]
    }
    function symbolAt(i) {
        const e = entryAt(i)
        return e === undefined || symbolRole === "" ? "" : String(e[symbolRole])
    }
    function colorAt(i) {
        const e = entryAt(i)
        return e === undefined || colorRole === "" ? "transparent" : e[colorRole]
    }

    implicitWidth: 180
    implicitHeight: 26
    leftPadding: 10
    rightPadding: 8
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font: Theme.font(Theme.calloutSize)
    opacity: enabled ? 1 : 0.45
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    readonly property int accessibleRole: Accessible.ComboBox
    Accessible.name: {
        const name = title !== "" ? title : label
        return name !== "" ? name + " " + displayName : displayName
    }
    Accessible.onPressAction: clicked()

    onClicked: menu.visible ? menu.close() : menu.popup(picker, 0, picker.height + 2)

    contentItem: Item {
        Text {
            id: titleText
            objectName: "pickerTitle"
            anchors.verticalCenter: parent.verticalCenter
            visible: picker.title !== ""
            textFormat: Text.PlainText
            text: picker.title
            font: picker.font
            color: picker.grayText
        }
        SymbolIcon {
            id: valueSymbol
            x: titleText.visible ? titleText.implicitWidth + 6 : 0
            anchors.verticalCenter: parent.verticalCenter
            visible: picker.displaySymbol !== ""
            name: picker.displaySymbol
            color: picker.tintAt(picker.currentIndex).a > 0 ? picker.tintAt(picker.currentIndex) : Theme.white
            size: 14
        }
        Rectangle {
            id: valueSwatch
            objectName: "pickerSwatch"
            x: valueSymbol.x
            anchors.verticalCenter: parent.verticalCenter
            visible: !valueSymbol.visible && picker.displayColor.a > 0
            width: 12
            height: 12
            radius: 6
            color: picker.displayColor
            border.width: 1
            border.color: Theme.over(Theme.withAlpha(Theme.white, 0.3), color)
        }
        Text {
            objectName: "pickerValue"
            x: valueSymbol.x + (valueSymbol.visible ? valueSymbol.size + 6 : valueSwatch.visible ? valueSwatch.width + 6 : 0)
            width: chevron.x - x - 6
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: picker.displayText
            font: picker.font
            color: Theme.white
            elide: Text.ElideRight
        }
        SymbolIcon {
            id: chevron
            x: parent.width - width
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.up.chevron.down"
            color: picker.grayText
            size: 10
        }
    }

    background: Rectangle {
        radius: 6
        color: picker.fill
        border.color: Theme.over(Theme.withAlpha(Theme.white, 0.08), color)
    }
    // Outside the background, so that a picker dressed in a background of
    // its own keeps it.
    FocusRing { radius: (picker.background as Rectangle)?.radius ?? 6 }

    AppMenu {
        id: menu
        objectName: "pickerMenu"
        minimumWidth: picker.width
        Instantiator {
            model: picker.model
            delegate: AppMenuItem {
                required property int index
                text: picker.textAt(index)
                Accessible.name: picker.nameAt(index)
                symbol: picker.symbolAt(index)
                symbolTint: picker.tintAt(index)
                swatch: picker.colorAt(index)
                markable: true
                marked: index === picker.currentIndex
                onTriggered: picker.activated(index)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
