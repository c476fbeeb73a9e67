import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The link target step: the engine switch and the drive or folder that
// receives moved files. The mounted drives are scanned each time it shows.
WizardStep {
    id: step
    objectName: "tetherfoldStep"

    TetherfoldConfigViewModel { id: vm }
    property bool showAdoptionSheet: false
    onShowAdoptionSheetChanged: showAdoptionSheet ? adoptionSheet.open() : adoptionSheet.close()
    Component.onCompleted: vm.scanForDrives()

    StepHeader {
        symbol: "wand.and.stars"
        symbolColor: Theme.purple
        title: "Configure Tetherfold"
        subtitle: "Tetherfold intelligently links and organizes your files\nwithout moving them."
    }

    // The card gives up height first from its list of drives, so the step
    // keeps its buttons inside the panel however many drives are attached.
    Rectangle {
        objectName: "tetherfoldCard"
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        Layout.maximumWidth: 550
        Layout.fillHeight: true
        Layout.maximumHeight: implicitHeight
        implicitHeight: card.implicitHeight + 40 + (adoptLink.visible ? adoptLink.implicitHeight + card.spacing : 0)
        radius: 12
        color: Theme.withAlpha(Theme.gray, 0.1)
        clip: true

        // Where even the shortest list leaves too little room (a short
        // window, the empty form), the card's contents scroll; the adoption
        // link stays below them, whole, at the card's foot.
        Flickable {
            id: cardScroll
            objectName: "tetherfoldCardScroll"
            // Across the card's whole width, so that the clip leaves the
            // focus rings at the contents' sides alone; the margins are in
            // the content. Scrolled contents end a little above the link.
            anchors { fill: parent; bottomMargin: adoptLink.visible ? 20 + adoptLink.height + 8 : 0 }
            readonly property real bottomPad: adoptLink.visible ? card.spacing - 8 : 20
            contentWidth: width
            contentHeight: card.height + 20 + bottomPad
            interactive: contentHeight > height + 0.5
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {
                parent: cardScroll.parent
                x: cardScroll.width - 14
                y: 20
                height: cardScroll.height - 20 - cardScroll.bottomPad
                policy: cardScroll.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            readonly property FocusFollower follower: FocusFollower { flickable: cardScroll }
        }
        ColumnLayout {
            id: card
            parent: cardScroll.contentItem
            x: 20
            y: 20
            width: cardScroll.width - 40
            // The list of drives gives up its height first.
            readonly property real least: implicitHeight - (driveList.visible ? Math.max(0, driveList.Layout.preferredHeight - driveList.Layout.minimumHeight) : 0)
            height: Math.max(cardScroll.height - 20 - cardScroll.bottomPad, least)
            spacing: 20

            RowLayout {
                Text { textFormat: Text.PlainText; text: "Enable Tetherfold Engine"; color: Theme.white; font: Theme.font(Theme.bodySize); Layout.fillWidth: true }
                AppSwitch {
                    objectName: "tetherfoldEnabledSwitch"
                    Accessible.name: "Enable Tetherfold Engine"
                    checked: Settings.tetherfoldEnabled
                    tint: Theme.purple
                    onToggled: Settings.tetherfoldEnabled = checked
                }
            }
            Rectangle { visible: Settings.tetherfoldEnabled; Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }
            ColumnLayout {
                visible: Settings.tetherfoldEnabled
                spacing: 8
                Layout.fillWidth: true
                Text { textFormat: Text.PlainText; text: "Where should we store your files?"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: "Tetherfold moves large files to an external drive to free up space on your computer, while keeping them accessible right where you expect them."
                    color: Theme.secondaryText
                    font: Theme.font(Theme.subheadlineSize)
                    wrapMode: Text.WordWrap
                }
            }

            // Scanning
            RowLayout {
                objectName: "scanningRow"
                visible: Settings.tetherfoldEnabled && vm.isScanning
                Layout.fillWidth: true
                Layout.margins: 20
                LoadingIndicator { size: 16 }
                Text { textFormat: Text.PlainText; text: "Scanning for drives..."; color: Theme.secondaryText; font: Theme.font(Theme.subheadlineSize) }
            }
            // Drives found
            ColumnLayout {
                visible: Settings.tetherfoldEnabled && !vm.isScanning && vm.availableDrives.length > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 4
                Text { textFormat: Text.PlainText; text: "Available Drives:"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
                ScrollView {
                    id: driveList
                    objectName: "driveList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // At least 100 and at most 600 high; two cards show at
                    // least (the card's contents scroll for them on a short
                    // window); more scroll, with the bar in sight and the
                    // chosen card scrolled to.
                    readonly property real whole: drives.implicitHeight + 8
                    Layout.minimumHeight: Math.min(600, Math.max(100, Math.min(whole, 2 * drives.cardHeight + drives.spacing + 8)))
                    Layout.preferredHeight: Math.min(600, Math.max(100, whole))
                    Layout.maximumHeight: Layout.preferredHeight
                    ScrollBar.vertical.policy: drives.implicitHeight + 8 > height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                    contentWidth: availableWidth
                    property Item chosen: null
                    function reveal() {
                        const card = chosen
                        const view = contentItem as Flickable
                        if (!card)
                            return
                        if (card.y < view.contentY)
                            view.contentY = card.y
                        else if (card.y + card.height > view.contentY + height)
                            view.contentY = card.y + card.height - height
                    }
                    // A card reached by Tab scrolls into sight too.
                    readonly property FocusFollower follower: FocusFollower { flickable: driveList.contentItem as Flickable; margin: 4 }
                    onChosenChanged: Qt.callLater(reveal)

                    // Each scan makes the cards anew (a change of the mounts
                    // scans while the step shows), and hides them while it
                    // runs: the card that held the focus hands it to its
                    // drive's new card, or to the first, unless the focus has
                    // gone on to another control meanwhile.
                    property string focusedPath: ""
                    readonly property Item windowFocus: Window.activeFocusItem
                    // Whether the focus fell to what holds the cards (a
                    // hidden or freed card gives it up to its focus scope).
                    function focusFell() {
                        const f = windowFocus
                        if (f === null)
                            return true
                        for (let p = drives; p; p = p.parent) {
                            if (p === f)
                                return true
                        }
                        return false
                    }
                    onWindowFocusChanged: {
                        const f = windowFocus
                        if (f && f.drive === undefined && !focusFell())
                            focusedPath = ""
                    }
                    function refocus() {
                        if (focusedPath === "" || vm.isScanning || !visible || !focusFell())
                            return
                        let first = null
                        for (let at = 0; at < cards.count; ++at) {
                            const card = cards.itemAt(at) as DriveSelectionCard
                            if (!card || !card.enabled)
                                continue
                            if (card.drive.path === focusedPath) {
                                card.forceActiveFocus(Qt.TabFocusReason)
                                return
                            }
                            first = first || card
                        }
                        if (first)
                            first.forceActiveFocus(Qt.TabFocusReason)
                    }
                    onVisibleChanged: if (visible) Qt.callLater(refocus)
                    onHeightChanged: Qt.callLater(reveal)
                    // The cards are placed after they are made.
                    Connections {
                        target: driveList.chosen
                        function onYChanged() { Qt.callLater(driveList.reveal) }
                    }
                    // A positioner: every scan makes the cards anew while
                    // they show, and Qt's layouts measured the freed ones.
                    Column {
                        id: drives
                        width: parent.width
                        spacing: 8
                        readonly property real cardHeight: cards.count > 0 && cards.itemAt(0) ? cards.itemAt(0).implicitHeight : 0
                        Repeater {
                            id: cards
                            model: vm.availableDrives
                            delegate: DriveSelectionCard {
                                id: driveCard
                                required property var modelData
                                required property int index
                                width: drives.width
                                drive: modelData
                                isSelected: vm.chosenPath === modelData.path
                                onSelect: vm.choose(modelData.path)
                                // The focus and the choice move together,
                                // past a card that cannot be chosen.
                                onStepped: (step) => {
                                    for (let at = index + step; at >= 0 && at < cards.count; at += step) {
                                        const next = cards.itemAt(at) as DriveSelectionCard
                                        if (next && next.enabled) {
                                            next.forceActiveFocus(Qt.TabFocusReason)
                                            next.select()
                                            return
                                        }
                                    }
                                }
                                onActiveFocusChanged: if (activeFocus) driveList.focusedPath = modelData.path
                                onIsSelectedChanged: {
                                    if (isSelected)
                                        driveList.chosen = this
                                    else if (driveList.chosen === this)
                                        driveList.chosen = null
                                }
                                Component.onCompleted: {
                                    if (isSelected)
                                        driveList.chosen = this
                                    if (driveList.focusedPath !== "")
                                        Qt.callLater(driveList.refocus)
                                }
                            }
                        }
                    }
                }
                AppButton {
                    objectName: "chooseDifferentFolderButton"
                    Layout.topMargin: 4
                    style: "plain"
                    tint: Theme.linkText
                    symbol: "folder.badge.plus"
                    text: "Choose a Different Folder..."
                    font: Theme.font(Theme.captionSize)
                    onClicked: folderPicker.open()
                }
            }
            // Nothing found
            Rectangle {
                visible: Settings.tetherfoldEnabled && !vm.isScanning && vm.availableDrives.length === 0
                Layout.fillWidth: true
                implicitHeight: empty.implicitHeight + 40
                radius: 12
                color: Theme.withAlpha(Theme.orange, 0.1)
                ColumnLayout {
                    id: empty
                    anchors.centerIn: parent
                    width: parent.width - 40
                    spacing: 12
                    SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "externaldrive.badge.xmark"; color: Theme.orange; size: 40 }
                    Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "No External Drives Found"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                    Text { textFormat: Text.PlainText; Layout.fillWidth: true; text: "Connect an external drive, or choose a folder on this computer."; color: Theme.secondaryText; font: Theme.font(Theme.captionSize); horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap }
                    AppButton {
                        objectName: "chooseFolderButton"
                        Layout.alignment: Qt.AlignHCenter
                        style: "prominent"
                        tint: Theme.purple
                        symbol: "folder.badge.plus"
                        text: "Choose a Folder..."
                        onClicked: folderPicker.open()
                    }
                }
            }
        }
        AppButton {
            id: adoptLink
            objectName: "adoptDriveLink"
            visible: Settings.tetherfoldEnabled
            anchors { left: parent.left; bottom: parent.bottom; margins: 20 }
            style: "plain"
            tint: Theme.linkText
            symbol: "arrow.triangle.2.circlepath"
            text: "Adopt Existing Drive / Restore Backup"
            font: Theme.font(Theme.captionSize)
            onClicked: step.showAdoptionSheet = true
        }
    }

    Item { Layout.fillHeight: true; Layout.minimumHeight: 0 }
    StepNavigation {
        takeFocus: true
        forwardEnabled: vm.nextEnabled
        fadeWhenDisabled: true
        onForward: step.nextAction()
        onBack: step.backAction()
    }

    ViewSheet {
        id: adoptionSheet
        objectName: "adoptionSheet"
        title: "Link Recovery"
        onClosed: step.showAdoptionSheet = false
        background: Rectangle { radius: 12; color: Theme.alertBackground; border.color: Theme.over(Theme.withAlpha(Theme.white, 0.1), color) }
        sourceComponent: DisasterRecoveryView {}
    }

    FolderPickerDialog {
        id: folderPicker
        objectName: "tetherfoldFolderPicker"
        message: "Choose the external drive or folder to use with Tetherfold."
        acceptLabel: "Select Tetherfold Target"
        startFolder: Settings.tetherfoldTarget
        canCreateFolders: true
        onFolderChosen: (path) => vm.selectFolder(path)
    }
}
