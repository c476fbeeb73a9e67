import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The demo section of the settings' General tab: the JSON data switch and the
// persona pack tools with their hint. The persona itself is chosen on the
// affiliate portal; this section only reads it.
ColumnLayout {
    id: section
    objectName: "demoSettingsSection"
    // Rows of the settings card, each with the default inset of 16 around it.
    spacing: 32

    PersonaPackTools {
        id: tools
        // A failure is drawn as a warning; a success plainly.
        onAlertRequested: (critical, title, text) => {
            alert.title = title
            alert.message = text
            alert.symbol = critical ? "exclamationmark.triangle.fill" : ""
            alert.open()
        }
    }

    SettingsToggle {
        objectName: "useJSONDemoData"
        title: "Use JSON Demo Data"
        caption: "Load demo data from JSON manifest files"
        // The badge names where the shown persona's data came from: green
        // for a manifest, orange for the built-in fallback.
        readonly property bool fromManifest: DemoDataService.activeDataSource === "JSON Manifest"
        badgeText: tools.useJSONDemoData ? DemoDataService.activeDataSource : ""
        badgeColor: fromManifest ? Theme.successFill : Theme.orange
        badgeCapsule: false
        checked: tools.useJSONDemoData
        onToggled: (on) => tools.useJSONDemoData = on
    }

    // A bordered button with a symbol and a label.
    component PackButton: Button {
        id: button
        property string label
        property string symbol
        flat: false
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.role: Accessible.Button
        Accessible.name: label
        FocusRing { radius: 6 }
        contentItem: Row {
            spacing: 6
            SymbolIcon {
                name: button.symbol
                color: Theme.white
                size: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: button.label
                color: Theme.white
                font: Theme.font(Theme.bodySize)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        background: Rectangle {
            implicitHeight: 26
            radius: 6
            color: button.down ? Theme.withAlpha(Theme.white, 0.15) : Theme.controlBackground
            border.color: Theme.over(Theme.withAlpha(Theme.white, 0.25), color)
        }
    }

    RowLayout {
        spacing: 12
        PackButton {
            objectName: "exportPackButton"
            label: "Export"
            symbol: "square.and.arrow.up"
            onClicked: exportDialog.open()
        }
        PackButton {
            objectName: "importPackButton"
            label: "Import"
            symbol: "folder.badge.plus"
            // One import at a time; the spinner beside the buttons shows it.
            enabled: !tools.importing
            onClicked: importDialog.open()
        }
        PackButton {
            objectName: "assetsPackButton"
            label: "Assets"
            symbol: "photo.on.rectangle"
            onClicked: tools.openPersonaAssetFolder()
        }
        LoadingIndicator {
            objectName: "personaPackImporting"
            visible: tools.importing
            size: 16
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "personaPackHint"
        Layout.fillWidth: true
        text: "Export JSON -> Edit -> Import. Click 'Assets' to drag and drop images."
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.captionSize
        // Inter would draw each "->" as an arrow glyph.
        font.preferShaping: false
        wrapMode: Text.WordWrap
    }


    FileChooserDialog {
        id: exportDialog
        objectName: "demoExportDialog"
        title: "Export sample JSON demo data for editing"
        extension: "json"
        kindName: "JSON files"
        startFolder: tools.exportFolder
        suggestedName: tools.proposedExportName
        onFileChosen: (path) => tools.exportSampleJSON(urlOf(path))
    }

    // A pack is a folder or a single manifest file: one panel takes either.
    FileChooserDialog {
        id: importDialog
        objectName: "demoImportDialog"
        title: "Select a Persona Pack Folder or manifest.json file"
        acceptLabel: "Import Pack"
        saving: false
        canChooseFolders: true
        extensions: ["json"]
        kindName: "Pack folders or JSON files"
        onFileChosen: (path) => tools.importPersonaPack(urlOf(path))
    }

    AppAlert {
        id: alert
        objectName: "personaPackAlert"
        acceptText: "OK"
    }
}
