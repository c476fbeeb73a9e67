import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The one alert of the application: a title, a message and up to three
// buttons in a row on the right, always in the order Cancel, the other
// button, the main button. A destructive main button is red; otherwise the
// main button is the blue default that Return presses. Escape cancels.
//
// Open it with open(), or bind `shown` (closing then writes nothing back,
// so handle `closed` to reset the flag).
Popup {
    id: alert
    property string title
    property string message
    property string acceptText: "OK"
    property string cancelText: ""
    property string otherText: ""
    property bool destructive: false
    // A symbol above the title, for an alert of a given style (a warning
    // shows "exclamationmark.triangle.fill"); none by default.
    property string symbol: ""
    property color symbolColor: Theme.yellow
    property bool shown: false
    // The main button, when the alert's main action should not be offered.
    property bool acceptEnabled: true

    signal accepted()
    signal rejected()
    signal otherClicked()

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    width: Math.min(parent ? parent.width - 40 : 520, Math.max(420, buttons.implicitWidth + leftPadding + rightPadding))

    // Escape (and any other close that no button made) counts as Cancel.
    property bool answered: false
    onAboutToShow: answered = false
    onClosed: if (!answered) rejected()
    // When it goes, the focus goes back to the control that opened it.
    readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: alert }
    readonly property HiddenWhileClosed contentHidden: HiddenWhileClosed { popup: alert }
    // The blue main button that Return presses holds the focus from the
    // start, its ring on show. A destructive alert leaves the focus in the
    // alert, where Return presses nothing.
    onOpened: {
        if (!destructive && acceptButton.visible && acceptButton.enabled)
            acceptButton.forceActiveFocus(Qt.TabFocusReason)
    }
    function answer(kind) {
        answered = true
        close()
        if (kind === "accept")
            accepted()
        else if (kind === "other")
            otherClicked()
        else
            rejected()
    }

    Overlay.modal: Rectangle { color: Theme.withAlpha(Theme.black, 0.45) }
    background: Rectangle {
        color: Theme.alertBackground
        radius: 12
        border.color: Theme.menuBorder
    }

    contentItem: ColumnLayout {
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alert.title
        Accessible.description: alert.message
        spacing: 10
        focus: true
        Keys.onReturnPressed: if (!alert.destructive && alert.acceptEnabled) alert.answer("accept")
        Keys.onEnterPressed: if (!alert.destructive && alert.acceptEnabled) alert.answer("accept")

        SymbolIcon {
            objectName: "alertSymbol"
            Layout.alignment: Qt.AlignHCenter
            visible: alert.symbol !== ""
            name: alert.symbol
            color: alert.symbolColor
            size: 40
        }
        Text {
            objectName: "alertTitle"
            Layout.fillWidth: true
            // Emoji ("⚠️ …") are drawn as the colour pictures they ask for.
            textFormat: Text.RichText
            text: Format.emojiStyled(alert.title, Theme.emojiFamily)
            Accessible.name: alert.title
            visible: alert.title !== ""
            color: Theme.white
            font: Theme.font(Theme.headlineSize, Font.Bold)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            objectName: "alertMessage"
            Layout.fillWidth: true
            textFormat: Text.RichText
            text: Format.emojiStyled(alert.message, Theme.emojiFamily)
            Accessible.name: alert.message
            visible: alert.message !== ""
            color: Theme.white
            font: Theme.font(Theme.calloutSize)
            lineHeight: 1.15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        RowLayout {
            id: buttons
            Layout.fillWidth: true
            Layout.topMargin: 10
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "alertCancelButton"
                visible: alert.cancelText !== ""
                text: alert.cancelText
                onClicked: alert.answer("cancel")
            }
            AppButton {
                objectName: "alertOtherButton"
                visible: alert.otherText !== ""
                text: alert.otherText
                onClicked: alert.answer("other")
            }
            AppButton {
                id: acceptButton
                objectName: "alertAcceptButton"
                visible: alert.acceptText !== ""
                enabled: alert.acceptEnabled
                text: alert.acceptText
                style: "prominent"
                tint: alert.destructive ? Theme.destructiveFill : Theme.selectionFill
                onClicked: alert.answer("accept")
            }
        }
    }
}
