pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The settings' choice of the joystick's hand: a grid of every installed
// hand, the left-hand switch, and the buttons that make a hand or import a
// pack. The hand creator belongs to a higher layer and is handed in by the
// shell as `creator` (a Component with `editingHandId` and
// `dismissRequested()`); without it "Create Hand" is disabled.
//
// A column, not a column layout: the grid is narrow when first laid out,
// with more rows, and a layout here kept that first height of the grid,
// an empty band above "Left Hand Mode". A column places its rows by their
// heights as they are; the layout holding the section is handed its height.
Column {
    id: section
    objectName: "handPackPickerSection"
    property Component creator: null
    property string editingHandId: ""
    spacing: 12
    Layout.preferredHeight: implicitHeight

    HandPackPickerModel { id: picker }

    Text {
        textFormat: Text.PlainText
        text: "Select Hand"
        color: Theme.secondaryText
        font: Theme.font(Theme.subheadlineSize, Font.DemiBold)
    }

    // A positioner, not a layout: the cells' widths follow from the grid's
    // own width, which the section gives it, and never feed back into it.
    Grid {
        id: handGrid
        objectName: "handGrid"
        width: parent.width
        topPadding: 8
        bottomPadding: 8
        // Adaptive columns: as many cells of at least 70 points as fit,
        // each sharing the room up to 90, so a name gets the cell's width.
        columns: Math.max(1, Math.floor((width + 12) / (70 + 12)))
        readonly property real cellWidth: Math.min(90, (width - (columns - 1) * 12) / columns)
        rowSpacing: 12
        columnSpacing: 12
        Repeater {
            model: HandPackService.installedHands
            HandThumbnail {
                required property var modelData
                width: handGrid.cellWidth
                hand: modelData
                isSelected: Settings.selectedHandId === modelData.id
                editable: modelData.category === "custom"
                onSelectRequested: Settings.selectedHandId = modelData.id
                onEditRequested: section.openCreator(modelData.id)
            }
        }
    }

    RowLayout {
        width: parent.width
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "Left Hand Mode"
            color: Theme.white
            font: Theme.font(Theme.bodySize)
        }
        AppSwitch {
            objectName: "leftHandModeSwitch"
            Accessible.name: "Left Hand Mode"
            checked: Settings.joystickLeftHand
            onToggled: Settings.joystickLeftHand = checked
        }
    }

    Rectangle { width: parent.width; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.08) }

    RowLayout {
        width: parent.width
        AppButton {
            objectName: "createHandButton"
            style: "prominent"
            symbol: "wand.and.stars"
            text: "Create Hand"
            enabled: section.creator !== null
            onClicked: section.openCreator("")
        }
        AppButton {
            objectName: "importPackButton"
            symbol: "square.and.arrow.down"
            text: "Import Pack"
            onClicked: importDialog.open()
        }
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "moreHandsLink"
            style: "plain"
            small: true
            symbol: "cart"
            text: "Get More Hands"
            onClicked: Workspace.openUrl(picker.moreHandsAddress())
        }
    }

    Text {
        objectName: "handImportError"
        visible: picker.importError !== ""
        width: parent.width
        textFormat: Text.PlainText
        text: picker.importError
        color: Theme.red
        font: Theme.font(Theme.captionSize)
        wrapMode: Text.WordWrap
    }

    function openCreator(handId) {
        if (creator === null)
            return
        editingHandId = handId
        creatorSheet.dropView()
        // Made with its id, so the creator opens on the right hand.
        creatorSheet.view = creator.createObject(creatorHost, { editingHandId: handId })
        creatorSheet.view.dismissRequested.connect(creatorSheet.close)
        creatorSheet.open()
    }

    FileChooserDialog {
        id: importDialog
        objectName: "handPackImportDialog"
        title: "Import Hand Pack"
        saving: false
        // Zip archives first; any file may be picked.
        filters: [{ name: "Zip archives", extensions: ["zip"] }, { name: "All files", extensions: ["*"] }]
        onFileChosen: (path) => picker.importPack(path)
    }

    AppSheet {
        id: creatorSheet
        objectName: "handCreatorSheet"
        // The creator lives above this folder, so it is known here by no
        // type of its own, and its heading is read by name.
        title: view ? String(view.heading ?? "") : ""
        property var view: null
        padding: 0
        background: Rectangle { radius: 12; color: Theme.sheetBackground; border.color: Theme.menuBorder }
        contentItem: Item {
            id: creatorHost
            implicitWidth: creatorSheet.view ? creatorSheet.view.implicitWidth : 0
            implicitHeight: creatorSheet.view ? creatorSheet.view.implicitHeight : 0
        }
        onClosed: dropView()
        // The creator is hidden of its own before it goes: as it goes it
        // leaves the closed sheet, and an item left without a parent counts
        // as shown, so it and each of its controls would be heard appearing
        // while they are being torn down.
        function dropView() {
            if (!view)
                return
            view.visible = false
            view.destroy()
            view = null
        }
    }
}
