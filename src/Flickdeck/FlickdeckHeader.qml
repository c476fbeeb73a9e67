pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The title bar of the swipe game: undo, the ways out, the legend of where
// decided files go and the game's settings.
Rectangle {
    id: header
    objectName: "flickdeckHeader"
    property var service: FlickdeckService
    property bool showDestinations: false
    property bool viewableOnly: true
    // Set where the game can be closed from outside (a sheet): "Done"
    // shows, and the close button asks to close instead of clearing.
    property bool dismissable: false
    signal dismissRequested()
    signal viewableOnlyToggled(bool on)
    signal destinationsShown(bool on)
    // A menu or the legend is open (it takes Escape).
    readonly property bool popupOpen: legend.visible || settingsMenu.visible
    color: Theme.withAlpha(Theme.black, 0.2)
    implicitHeight: row.implicitHeight + 2 * Theme.defaultPadding

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: Theme.defaultPadding
        spacing: 8
        Text { textFormat: Text.PlainText; text: "Flickdeck™"; color: Theme.white; font: Theme.font(Theme.title2Size, Font.Bold) }
        Item { Layout.fillWidth: true }
        // The symbol buttons' frames are their glyphs, so the gaps between
        // them are the drawn gaps; each is still hit in 24 by 24 around its
        // middle (HitArea).
        SymbolButton {
            objectName: "undoButton"
            visible: header.service.undoCount > 0
            Layout.rightMargin: 12
            symbol: "arrow.uturn.backward.circle.fill"
            size: 24
            implicitWidth: size
            implicitHeight: size
            tint: Theme.blue
            tip: "Undo the last action (Ctrl+Z)"
            onClicked: header.service.undoLastAction()
        }
        SymbolButton {
            objectName: "closeWithoutFinishingButton"
            visible: header.service.queueCount > 0
            Layout.rightMargin: 8
            symbol: "xmark.circle.fill"
            size: 20
            implicitWidth: size
            implicitHeight: size
            tint: Theme.secondaryText
            tip: "Close without finishing"
            onClicked: header.dismissable ? header.dismissRequested() : header.service.reset()
        }
        AppButton {
            objectName: "flickdeckDoneButton"
            visible: header.dismissable
            Layout.rightMargin: 8
            text: "Done"
            tip: "Close Flickdeck and return to dashboard"
            onClicked: header.dismissRequested()
        }
        SymbolButton {
            id: legendButton
            objectName: "legendButton"
            symbol: "questionmark.circle"
            size: 16
            implicitWidth: size
            implicitHeight: size
            tint: Theme.secondaryText
            tip: "Show legend: Where do files go?"
            onClicked: header.destinationsShown(true)
        }
        SymbolButton {
            id: gear
            objectName: "flickdeckSettingsButton"
            symbol: "gearshape"
            size: 16
            implicitWidth: size
            implicitHeight: size
            tint: Theme.secondaryText
            tip: "Flickdeck Settings"
            onClicked: settingsMenu.popup(gear, 0, gear.height)
        }
    }

    AppMenu {
        id: settingsMenu
        objectName: "flickdeckSettingsMenu"
        AppMenuItem {
            objectName: "viewableOnlyToggle"
            text: "Viewable Files Only"
            markable: true
            marked: header.viewableOnly
            onTriggered: header.viewableOnlyToggled(!header.viewableOnly)
        }
        AppMenuItem {
            objectName: "effectSoundsToggle"
            text: "Effect Sounds"
            markable: true
            marked: header.service.bellsAndWhistles
            onTriggered: header.service.bellsAndWhistles = !header.service.bellsAndWhistles
        }
        AppMenuItem {
            objectName: "showKeptFilesToggle"
            text: "Show Kept Files"
            markable: true
            marked: header.service.showReviewedFiles
            onTriggered: header.service.showReviewedFiles = !header.service.showReviewedFiles
        }
    }

    // One folder of the legend: its text and its symbol.
    component DestinationLine: RowLayout {
        id: destination
        required property var modelData
        spacing: 6
        SymbolIcon { name: destination.modelData[1]; size: 10; color: Theme.secondaryText }
        Text { textFormat: Text.PlainText; text: destination.modelData[0]; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
    }

    // Opened and closed from the screen's flag; it takes the focus so that
    // Escape closes it, and gives the flag back when it closes itself.
    onShowDestinationsChanged: showDestinations ? legend.open() : legend.close()
    Popup {
        id: legend
        objectName: "destinationsLegend"
        focus: true
        parent: legendButton
        x: legendButton.width - width
        y: legendButton.height + 6
        width: 300
        padding: Theme.defaultPadding
        onClosed: header.destinationsShown(false)
        readonly property HiddenWhileClosed contentHidden: HiddenWhileClosed { popup: legend }
        background: Rectangle { color: Theme.menuBackground; radius: 10; border.color: Theme.menuBorder }
        contentItem: ColumnLayout {
            spacing: 12
            Text { textFormat: Text.PlainText; Layout.bottomMargin: 4; text: "Where do files go?"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }
            Text { textFormat: Text.PlainText; text: "📂 Tidyloom"; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.DemiBold) }
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Files are moved to a 'Sorted' folder in your home directories:"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
            ColumnLayout {
                spacing: 4
                Repeater {
                    model: [["Images → " + Workspace.userFolder("pictures") + "/Sorted", "photo"], ["Music → " + Workspace.userFolder("music") + "/Sorted", "music.note"],
                            ["Videos → " + Workspace.userFolder("movies") + "/Sorted", "film"], ["Documents → " + Workspace.userFolder("documents") + "/Sorted", "doc"]]
                    delegate: DestinationLine {}
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }
            Text { textFormat: Text.PlainText; text: "✨ Tetherfold"; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.DemiBold) }
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Files are moved to your External Drive (if connected) and replaced with a lightweight link."; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }
            Text { textFormat: Text.PlainText; text: "🗑️ Trash"; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.DemiBold) }
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Files are moved to the System Trash."; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
        }
    }
}
