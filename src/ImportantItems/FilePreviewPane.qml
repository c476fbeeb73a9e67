import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The detail pane of a found item: for a folder its summary; for a file a
// preview chosen by its extension, its name, reason tags, keyword excerpt,
// an archive's entries, facts, location and the Open / Finder actions.
// The pane keeps no state: the finder owns the active keyword and the
// expanded preview, and the pane asks it to change them.
ColumnLayout {
    id: pane
    objectName: "filePreviewPane"
    spacing: 0

    // The found item (a ScatteredFile's fields).
    property string url                // file URL; a folder's ends in "/"
    property string name
    property real size: 0
    property var matchedReasons: []    // in the set's own order
    property var matchSnippets: ({})
    property var creationDate
    property var modificationDate
    // The finder's state.
    property string previewActiveKeyword
    property string userQuery
    property var selectedKeywords: []
    property var keywords: []          // default keywords, then the custom ones

    signal previewRequested(string url)
    signal activeKeywordChosen(string keyword)

    readonly property bool isFolder: PreviewRules.isFolderUrl(url)
    readonly property string path: PreviewRules.localPath(url)
    readonly property string searchTerm: PreviewRules.paneSearchTerm(previewActiveKeyword, userQuery, matchedReasons)
    readonly property string viewer: PreviewRules.paneViewer(url)

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: header.implicitHeight + 32
        color: Theme.withAlpha(Theme.white, 0.02)
        Text {
            id: header
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: pane.isFolder ? "Folder" : "Preview"
            color: Theme.secondaryText
            font: Theme.font(Theme.headlineSize, Font.DemiBold)
        }
    }

    Loader {
        Layout.fillWidth: true
        Layout.fillHeight: true
        sourceComponent: pane.url === "" ? null : pane.isFolder ? folderBranch : fileBranch
    }

    Component {
        id: folderBranch
        FolderSummaryView { url: pane.url; name: pane.name; creationDate: pane.creationDate }
    }

    Component {
        id: fileBranch
        ColumnLayout {
            id: branch
            spacing: 0

            ScrollView {
                id: scroll
                objectName: "paneScroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 16
                contentWidth: availableWidth
                ScrollBar.vertical.policy: ScrollBar.AlwaysOff
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                ColumnLayout {
                    width: scroll.availableWidth
                    spacing: 8

                    // Preview block
                    Rectangle {
                        id: frame
                        objectName: "previewFrame"
                        Layout.fillWidth: true
                        Layout.topMargin: 16
                        // 0.6 of the branch, less what keeps the facts and the
                        // folder above the buttons without scrolling; 200 at least.
                        readonly property real restHeight: {
                            const column = parent
                            let rest = Layout.topMargin
                            for (let i = 0; i < column.children.length; ++i) {
                                const c = column.children[i]
                                if (c !== frame && c.visible)
                                    rest += column.spacing + c.implicitHeight + c.Layout.topMargin + c.Layout.bottomMargin
                            }
                            return rest
                        }
                        implicitHeight: Math.max(200, Math.min(0.6 * branch.height, scroll.height - restHeight))
                        radius: 12
                        color: Theme.withAlpha(Theme.black, 0.3)
                        clip: true

                        TapHandler {
                            onTapped: pane.previewRequested(pane.url)
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: contextMenu.popup()
                        }
                        DragHandler { id: dragHandler; target: null }
                        FileDrag {
                            objectName: "paneDragProxy"
                            handler: dragHandler
                            url: pane.url
                        }

                        RoundedClip {
                            objectName: "paneViewerClip"
                            anchors.fill: parent
                            radius: 12
                            Loader {
                                id: viewerLoader
                                objectName: "paneViewer"
                                anchors.fill: parent
                                // The player's controls sit above the expand hint and button.
                                anchors.bottomMargin: pane.viewer === "media" ? 48 : 0
                                sourceComponent: pane.viewer === "media" ? mediaViewer
                                               : pane.viewer === "pdf" ? pdfViewer
                                               : pane.viewer === "text" ? textViewer : thumbnailViewer
                            }
                        }

                        Rectangle {
                            anchors { right: parent.right; bottom: parent.bottom; margins: 8 }
                            width: 30
                            height: 30
                            radius: 15
                            color: Theme.withAlpha(Theme.black, 0.5)
                            SymbolButton {
                                accessibleName: "Expand Preview"
                                objectName: "expandButton"
                                anchors.centerIn: parent
                                symbol: "arrow.up.left.and.arrow.down.right"
                                tint: Theme.white
                                size: 14
                                onClicked: pane.previewRequested(pane.url)
                            }
                        }

                        SoftShadow { anchors.fill: hintCapsule; radius: 2; cornerRadius: height / 2 }
                        Rectangle {
                            id: hintCapsule
                            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 10 }
                            width: hint.implicitWidth + 16
                            height: hint.implicitHeight + 8
                            radius: height / 2
                            color: Theme.withAlpha(Theme.controlBackground, 0.8)
                            border.color: Theme.withAlpha(Theme.white, 0.2)
                            border.width: 0.5
                            Text {
                                textFormat: Text.PlainText
                                id: hint
                                anchors.centerIn: parent
                                text: "Double-click to expand"
                                color: Theme.withAlpha(Theme.white, 0.9)
                                font: Theme.font(Theme.caption2Size, Font.Medium)
                            }
                        }

                        AppMenu {
                            id: contextMenu
                            AppMenuItem { text: "Share..."; enabled: PreviewActions.canShare; onTriggered: PreviewActions.share(pane.path) }
                            AppMenuItem { text: "Email"; enabled: PreviewActions.canEmail; onTriggered: PreviewActions.email(pane.path) }
                            AppMenuItem { text: "Open"; onTriggered: PreviewActions.open(pane.path) }
                            AppMenuItem { text: "Show in " + Workspace.fileManagerName; onTriggered: PreviewActions.reveal(pane.path) }
                        }
                    }

                    // Info block
                    Text {
                        objectName: "fileName"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: PreviewRules.oneLine(pane.name)
                        color: Theme.white
                        font: Theme.font(Theme.headlineSize, Font.DemiBold)
                    }
                    FlowLayout {
                        objectName: "reasonTags"
                        visible: pane.matchedReasons.length > 0
                        Layout.fillWidth: true
                        mode: FlowLayout.VStack
                        itemSpacing: 8
                        Repeater {
                            model: PreviewRules.displayedTags(pane.matchedReasons, pane.userQuery, pane.selectedKeywords)
                            PreviewTag {
                                required property string modelData
                                reason: modelData
                                isActive: pane.previewActiveKeyword === modelData
                                TapHandler { onTapped: pane.activeKeywordChosen(modelData) }
                            }
                        }
                    }
                    Rectangle {
                        // Always there, an empty box when the text has nothing to show.
                        objectName: "snippetFrame"
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        implicitHeight: snippets.implicitHeight + 24
                        radius: 12
                        color: Theme.withAlpha(Theme.gray, 0.1)
                        border.color: Theme.withAlpha(Theme.white, 0.2)
                        border.width: 1
                        ContentContextView {
                            id: snippets
                            anchors { fill: parent; margins: 12 }
                            path: pane.path
                            keywords: pane.keywords
                            activeKeywords: pane.selectedKeywords
                            priorityKeyword: pane.userQuery
                            precomputedSnippets: pane.matchSnippets
                            selectedSnippetKeyword: pane.previewActiveKeyword
                            onSelectionChosen: keyword => pane.activeKeywordChosen(keyword)
                        }
                    }
                    ZipContentsView {
                        visible: PreviewRules.isArchive(pane.url)
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        path: visible ? pane.path : ""
                    }

                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

                    // Facts grid
                    GridLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 4
                        Layout.rightMargin: 4
                        columns: 2
                        rowSpacing: 12
                        columnSpacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Text { textFormat: Text.PlainText; text: "Type"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
                            Rectangle {
                                implicitWidth: typeText.implicitWidth + 12
                                implicitHeight: typeText.implicitHeight + 4
                                radius: 4
                                color: Theme.withAlpha(Theme.white, 0.1)
                                Text {
                                    id: typeText
                                    objectName: "typeChip"
                                    anchors.centerIn: parent
                                    textFormat: Text.PlainText
                                    text: PreviewRules.extensionOf(pane.url).toUpperCase()
                                    color: Theme.white
                                    font: Theme.font(Theme.captionSize, Font.Bold)
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Text { textFormat: Text.PlainText; text: "Size"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
                            Text { textFormat: Text.PlainText; text: Format.bytes(pane.size); color: Theme.white; font: Theme.font(Theme.captionSize, Font.Medium) }
                        }
                        ColumnLayout {
                            objectName: "createdCell"
                            visible: pane.creationDate !== undefined && pane.creationDate !== null
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            spacing: 2
                            Text { textFormat: Text.PlainText; text: "Created"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
                            Text { textFormat: Text.PlainText; text: parent.visible ? DateText.dateTime(pane.creationDate, DateText.Medium, DateText.ShortTime) : ""; color: Theme.white; font: Theme.font(Theme.captionSize) }
                        }
                        ColumnLayout {
                            objectName: "modifiedCell"
                            visible: pane.modificationDate !== undefined && pane.modificationDate !== null
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            spacing: 2
                            Text { textFormat: Text.PlainText; text: "Modified"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
                            Text { textFormat: Text.PlainText; text: parent.visible ? DateText.dateTime(pane.modificationDate, DateText.Medium, DateText.ShortTime) : ""; color: Theme.white; font: Theme.font(Theme.captionSize) }
                        }
                    }

                    // Location block
                    ColumnLayout {
                        objectName: "locationBlock"
                        Layout.fillWidth: true
                        spacing: 4
                        Text { textFormat: Text.PlainText; text: "Location"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
                        Text {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: PreviewRules.containingFolder(pane.url)
                            color: Theme.white
                            font: Theme.font(Theme.captionSize)
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                spacing: 12
                AppButton {
                    objectName: "openButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    style: "prominent"
                    text: "Open"
                    symbol: "doc.text"
                    onClicked: PreviewActions.open(pane.path)
                }
                AppButton {
                    objectName: "finderButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: Workspace.fileManagerName
                    symbol: "magnifyingglass"
                    onClicked: PreviewActions.reveal(pane.path)
                }
            }
        }
    }

    Component {
        id: mediaViewer
        MediaPreviewView { path: pane.path }
    }
    Component {
        id: pdfViewer
        PDFPreviewView {
            path: pane.path
            searchTerm: pane.searchTerm
            onDoubleClicked: pane.previewRequested(pane.url)
        }
    }
    Component {
        id: textViewer
        TextPreviewLoader { path: pane.path; searchTerm: pane.searchTerm }
    }
    Component {
        id: thumbnailViewer
        FilePreviewThumbnail { path: pane.path }
    }
}
