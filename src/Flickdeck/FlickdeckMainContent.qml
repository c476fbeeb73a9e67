import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Below the header: the scanning state, the card stack with the control
// panel beside it, or the "All Caught Up!" panel. Every decision goes back
// to the screen through its signals.
Item {
    id: content
    objectName: "flickdeckMainContent"
    property var service: FlickdeckService
    property real translationX: 0
    property real translationY: 0
    property bool isGameFocused: false
    property bool viewableOnly: true
    property string scanPath
    signal selectFolderRequested()
    signal scanRequested(bool includeReviewed)
    signal dragMoved(real x, real y)
    signal dragEnded(real x, real y)
    signal previewToggled()
    signal actionTriggered(string name)
    signal focusRequested()

    readonly property bool joystickMode: Settings.enableViralJoystick
    // What the arrow keys do once the keyboard is on, for screen readers.
    readonly property string arrowKeysHelp: "Once the keyboard is on, the arrow keys decide on the top card: "
                                            + "Left arrow Delete, Right arrow Keep, Up arrow External, Down arrow Sort."
    // A scan started by keyboard from the caught-up panel: its buttons go
    // while it runs, so the keyboard goes on at the first card it deals. A
    // decided card that had the keyboard hands it to the next one.
    property bool focusCardOnDeal: false
    // The button that started that scan: a scan that deals nothing new gives
    // the keyboard back to it, not to whatever follows in the window.
    property Item scanButton: null
    function scanFrom(button: Item, includeReviewed: bool) {
        content.focusCardOnDeal = button.activeFocus
        content.scanButton = button.activeFocus ? button : null
        content.scanRequested(includeReviewed)
    }
    Connections {
        target: content.service
        function onIsScanningChanged() {
            if (content.service.isScanning)
                return
            const button = content.scanButton
            content.scanButton = null
            if (content.service.queueCount === 0 && content.focusCardOnDeal) {
                content.focusCardOnDeal = false
                // Once the panel's buttons show again.
                Qt.callLater(() => {
                    const target = button && button.visible ? button : scanDownloadsButton
                    if (target.visible)
                        target.forceActiveFocus(Qt.TabFocusReason)
                })
            }
        }
    }

    // The keyboard to the top card, once the game is armed.
    function focusCard() {
        const card = topCards.count > 0 ? topCards.itemAt(0) : null
        if (card)
            card.forceActiveFocus(Qt.TabFocusReason)
        else
            content.focusFirst()
    }

    // The first control of what shows, as Tab would reach it.
    function focusFirst() {
        const first = content.nextItemInFocusChain(true)
        for (let p = first ? first.parent : null; p; p = p.parent) {
            if (p === content) {
                first.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    // Scanning.
    ColumnLayout {
        objectName: "scanningState"
        anchors.centerIn: parent
        visible: content.service.isScanning
        spacing: 8
        // The spinner and its label grow together, about their centre.
        scale: 1.5
        LoadingIndicator { Layout.alignment: Qt.AlignHCenter; size: 32; running: parent.visible }
        Text { objectName: "scanningText"; textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Scanning..."; color: Theme.secondaryText; font: Theme.font(Theme.bodySize) }
    }

    // All caught up.
    ColumnLayout {
        objectName: "allCaughtUp"
        anchors.centerIn: parent
        visible: !content.service.isScanning && content.service.queueCount === 0
        spacing: 20
        SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "checkmark.circle.fill"; size: 60; color: Theme.green }
        Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "All Caught Up!"; color: Theme.white; font: Theme.font(Theme.titleSize, Font.Normal) }
        Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Great job! Select another folder to keep going."; color: Theme.gray; font: Theme.font(Theme.bodySize) }
        AppButton {
            objectName: "selectFolderButton"
            Layout.alignment: Qt.AlignHCenter
            style: "prominent"
            large: true
            text: "Select Folder"
            onClicked: content.selectFolderRequested()
        }
        AppButton {
            id: scanDownloadsButton
            objectName: "scanDownloadsButton"
            Layout.alignment: Qt.AlignHCenter
            style: "plain"
            text: "Scan Downloads"
            onClicked: content.scanFrom(scanDownloadsButton, false)
        }
        AppButton {
            id: rescanReviewedButton
            objectName: "rescanReviewedButton"
            Layout.alignment: Qt.AlignHCenter
            visible: content.service.reviewedCount > 0
            style: "plain"
            small: true
            font: Theme.font(Theme.captionSize)
            tint: Theme.secondaryText
            text: "Rescan Reviewed Items"
            onClicked: content.scanFrom(rescanReviewedButton, true)
        }
    }

    // Play area.
    Item {
        id: play
        objectName: "playArea"
        anchors.fill: parent
        visible: !content.service.isScanning && content.service.queueCount > 0
        readonly property real cardWidth: Math.min(width * 0.75 - 60, 1000)
        readonly property real cardHeight: Math.min(Math.max(height - 60, 500), 1200)

        Item {
            id: stackArea
            // Above the control panel, so a card flying out passes over it.
            z: 1
            width: play.width * 0.75
            height: play.height
            clip: false

            // The card behind: 10 points lower, 5 % smaller, dimmed, inert.
            // Keyed by its file like the top card, so that it never keeps
            // the preview of the file that was behind before.
            Repeater {
                model: play.visible && content.service.queueCount > 1 ? [content.service.nextCard.id] : []
                delegate: FlickdeckCardView {
                    objectName: "nextCard"
                    width: play.cardWidth
                    height: play.cardHeight
                    x: (stackArea.width - width) / 2
                    y: (stackArea.height - height) / 2 + 10
                    scale: 0.95
                    opacity: 0.6
                    shadowRadius: 5
                    enabled: false
                    file: content.service.nextCard
                }
            }
            // The top card, keyed by its file so each file gets a fresh preview.
            Repeater {
                id: topCards
                onItemAdded: (index, item) => {
                    if (content.focusCardOnDeal) {
                        content.focusCardOnDeal = false
                        item.forceActiveFocus(Qt.TabFocusReason)
                    }
                }
                onItemRemoved: (index, item) => {
                    if (item.activeFocus)
                        content.focusCardOnDeal = true
                }
                model: play.visible && content.service.queueCount > 0 ? [content.service.topCard.id] : []
                delegate: FlickdeckCardView {
                    id: top
                    objectName: "topCard"
                    z: 100
                    pending: content.service.isDecisionPending && content.service.pendingFileId === content.service.topCard.id
                    width: play.cardWidth
                    height: play.cardHeight
                    x: (stackArea.width - width) / 2 + content.translationX
                    y: (stackArea.height - height) / 2 + content.translationY
                    rotation: content.translationX / 20
                    shadowRadius: 20
                    file: content.service.topCard
                    translationX: content.translationX
                    translationY: content.translationY
                    // A Tab stop of its own, named by its file: a button that
                    // expands the file, as a tap on it does (the corner's
                    // expand symbol is its picture, not a control of its own).
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: top.file.name || ""
                    Accessible.description: content.arrowKeysHelp
                    Accessible.onPressAction: content.previewToggled()
                    Keys.onReturnPressed: content.previewToggled()
                    Keys.onEnterPressed: content.previewToggled()
                    FocusRing { radius: 16 }
                    DragHandler {
                        id: cardDrag
                        target: null
                        dragThreshold: 10
                        xAxis.enabled: true
                        yAxis.enabled: true
                        // Measured in the scene: the card itself moves with the drag.
                        onCentroidChanged: if (active) content.dragMoved(centroid.scenePosition.x - centroid.scenePressPosition.x,
                                                                         centroid.scenePosition.y - centroid.scenePressPosition.y)
                        onActiveChanged: if (!active) content.dragEnded(content.translationX, content.translationY)
                    }
                    TapHandler { onTapped: content.previewToggled() }
                }
            }
        }

        // Control panel.
        Rectangle {
            id: panel
            objectName: "controlPanel"
            x: play.width * 0.75
            width: play.width * 0.25
            height: play.height
            color: Theme.withAlpha(Theme.black, 0.1)
            Rectangle { width: 1; height: parent.height; color: Theme.withAlpha(Theme.white, 0.1) }
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                Item { Layout.fillHeight: true }
                Text {
                    id: controlsLabel
                    objectName: "controlsLabel"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 10
                    textFormat: Text.PlainText
                    text: content.joystickMode ? "JoyStick Mode" : "Keyboard Controls"
                    color: Theme.secondaryText
                    font: Theme.font(Theme.headlineSize, Font.DemiBold)
                }
                Item {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 60
                    // In a narrow panel the control overflows both sides
                    // alike (for the keys, only the empty room beside the
                    // up key does) rather than pushing the column aside.
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.maximumWidth: implicitWidth
                    readonly property Item shown: control.item as Item
                    implicitWidth: shown ? shown.implicitWidth * 1.2 : 0
                    implicitHeight: shown ? shown.implicitHeight * 1.2 : 0
                    Loader {
                        id: control
                        anchors.centerIn: parent
                        scale: 1.2
                        sourceComponent: content.joystickMode ? joystick : keys
                    }
                }
            }
            Component {
                id: keys
                FlickdeckKeyboardOverlay {
                    // Under the focus prompt until the keyboard is on.
                    keysReachable: content.isGameFocused
                    translationX: content.translationX
                    translationY: content.translationY
                    onAction: (name) => content.actionTriggered(name)
                }
            }
            Component {
                id: joystick
                FlickdeckJoystick {
                    keysReachable: content.isGameFocused
                    translationX: content.translationX
                    translationY: content.translationY
                    onTranslationRequested: (x, y) => content.dragMoved(x, y)
                    onAction: (name) => content.actionTriggered(name)
                }
            }

            // Focus prompt: a click, or Tab to it and Return.
            AbstractButton {
                id: focusPrompt
                objectName: "focusPrompt"
                anchors.fill: parent
                focusPolicy: Qt.TabFocus
                opacity: !content.isGameFocused && content.service.queueCount > 0 ? 1 : 0
                visible: opacity > 0
                enabled: !content.isGameFocused
                Behavior on opacity { NumberAnimation { duration: 200 } }
                Accessible.name: "Enable keyboard controls"
                Accessible.description: content.arrowKeysHelp
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                background: Rectangle { color: Theme.withAlpha(Theme.black, 0.6) }
                FocusRing { radius: 0 }
                contentItem: Item {
                    ColumnLayout {
                        id: promptStack
                        anchors.horizontalCenter: parent.horizontalCenter
                        // Centred on the panel; on a short panel, where the
                        // centre falls on the controls' label, kept clear of
                        // it: above it where there is room, else below it.
                        y: {
                            const centred = (parent.height - height) / 2
                            const labelTop = controlsLabel.y - focusPrompt.topPadding
                            const labelBottom = labelTop + controlsLabel.height
                            if (centred + height + 12 <= labelTop || centred >= labelBottom + 12)
                                return centred
                            if (labelTop - 12 - height >= 0)
                                return labelTop - 12 - height
                            return labelBottom + 12
                        }
                        spacing: 8
                        SymbolIcon { objectName: "focusPromptSymbol"; Layout.alignment: Qt.AlignHCenter; name: "keyboard.fill"; size: 34; color: Theme.white; glowColor: Theme.blue; glowRadius: 10 }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "focusPromptText"
                            Layout.alignment: Qt.AlignHCenter
                            horizontalAlignment: Text.AlignHCenter
                            text: "Click to Enable\nKeyboard"
                            color: Theme.white
                            font: Theme.font(Theme.headlineSize, Font.Bold)
                        }
                    }
                }
                onClicked: content.focusRequested()
            }
        }
    }
}
