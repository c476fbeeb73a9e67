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
    // Whether a viewer that answers keys takes the keyboard when it shows
    // (not while the result list holds it, nor under the full-window
    // preview), and whether Ctrl+G / Shift+Ctrl+G reach it wherever the
    // keyboard is (not under the full-window preview, which has its own).
    property bool viewerTakesKeyboard: true
    property bool matchKeysEnabled: true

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

    // What a Loader makes reads the pane through its typed `pane`, set once
    // it is made: a component that a Loader makes does not see this file's ids.
    Loader {
        Layout.fillWidth: true
        Layout.fillHeight: true
        sourceComponent: pane.url === "" ? null : pane.isFolder ? folderBranch : fileBranch
        onLoaded: pane.isFolder ? pane.showFolder(item) : pane.showFile(item)
    }
    // Typed by their parameters: Qt 6.4's `as` gives null for an inline component.
    function showFolder(part: FolderBranch) { part.pane = pane }
    function showFile(part: FileBranch) { part.pane = pane }

    Component { id: folderBranch; FolderBranch {} }
    Component { id: fileBranch; FileBranch {} }

    component FolderBranch: FolderSummaryView {
        property FilePreviewPane pane: null
        url: pane ? pane.url : ""
        name: pane ? pane.name : ""
        creationDate: pane ? pane.creationDate : undefined
    }

    component FileBranch: ColumnLayout {
            id: branch
            property FilePreviewPane pane: null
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
                            onTapped: branch.pane.previewRequested(branch.pane.url)
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: contextMenu.popup()
                        }
                        DragHandler { id: dragHandler; target: null }
                        FileDrag {
                            objectName: "paneDragProxy"
                            handler: dragHandler
                            url: branch.pane?.url ?? ""
                        }

                        RoundedClip {
                            id: viewerClip
                            objectName: "paneViewerClip"
                            anchors.fill: parent
                            radius: 12
                            Loader {
                                id: viewerLoader
                                objectName: "paneViewer"
                                anchors.fill: parent
                                // The player's controls sit above the expand hint and button.
                                anchors.bottomMargin: branch.pane?.viewer === "media" ? 48 : 0
                                sourceComponent: !branch.pane ? null
                                               : branch.pane.viewer === "media" ? mediaViewer
                                               : branch.pane.viewer === "pdf" ? pdfViewer
                                               : branch.pane.viewer === "text" ? textViewer : thumbnailViewer
                                onLoaded: {
                                    const viewer = branch.pane.viewer
                                    if (viewer === "media")
                                        branch.showMedia(item)
                                    else if (viewer === "pdf")
                                        branch.showPdf(item)
                                    else if (viewer === "text")
                                        branch.showText(item)
                                    else
                                        branch.showThumbnail(item)
                                }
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
                                onClicked: branch.pane.previewRequested(branch.pane.url)
                            }
                        }

                        SoftShadow { anchors.fill: hintCapsule; radius: 2; cornerRadius: height / 2; knockout: true }
                        VisualEffectView {
                            id: hintCapsule
                            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 10 }
                            width: hint.implicitWidth + 16
                            height: hint.implicitHeight + 8
                            radius: height / 2
                            material: "ultraThin"
                            backdrop: viewerClip
                            border.color: Theme.over(Theme.withAlpha(Theme.white, 0.2), color)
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

                        // Over the viewer, only watching (a passive grab): the
                        // text takes every press itself, and a double click on
                        // it expands as the hint says. The PDF viewer reports
                        // its own double click.
                        Item {
                            anchors.fill: parent
                            TapHandler {
                                objectName: "paneTextDoubleClick"
                                enabled: branch.pane?.viewer === "text"
                                gesturePolicy: TapHandler.DragThreshold
                                onDoubleTapped: branch.pane.previewRequested(branch.pane.url)
                            }
                        }

                        AppMenu {
                            id: contextMenu
                            AppMenuItem { text: "Share..."; enabled: PreviewActions.canShare; onTriggered: PreviewActions.share(branch.pane.path) }
                            AppMenuItem { text: "Email"; enabled: PreviewActions.canEmail; onTriggered: PreviewActions.email(branch.pane.path) }
                            AppMenuItem { text: "Open"; onTriggered: PreviewActions.open(branch.pane.path) }
                            AppMenuItem { text: "Show in " + Workspace.fileManagerName; onTriggered: PreviewActions.reveal(branch.pane.path) }
                        }
                    }

                    // Info block
                    Text {
                        objectName: "fileName"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: PreviewRules.oneLine(branch.pane?.name ?? "")
                        color: Theme.white
                        font: Theme.font(Theme.headlineSize, Font.DemiBold)
                    }
                    FlowLayout {
                        objectName: "reasonTags"
                        visible: (branch.pane?.matchedReasons.length ?? 0) > 0
                        Layout.fillWidth: true
                        mode: FlowLayout.VStack
                        itemSpacing: 8
                        padding: 4
                        Repeater {
                            model: branch.pane ? PreviewRules.displayedTags(branch.pane.matchedReasons, branch.pane.userQuery, branch.pane.selectedKeywords) : []
                            PreviewTag {
                                required property string modelData
                                reason: modelData
                                isActive: branch.pane?.previewActiveKeyword === modelData
                                TapHandler { onTapped: branch.pane.activeKeywordChosen(modelData) }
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
                        border.color: Theme.over(Theme.withAlpha(Theme.white, 0.2), color)
                        border.width: 1
                        ContentContextView {
                            id: snippets
                            anchors { fill: parent; margins: 12 }
                            path: branch.pane?.path ?? ""
                            keywords: branch.pane?.keywords ?? []
                            activeKeywords: branch.pane?.selectedKeywords ?? []
                            priorityKeyword: branch.pane?.userQuery ?? ""
                            precomputedSnippets: branch.pane?.matchSnippets ?? ({})
                            selectedSnippetKeyword: branch.pane?.previewActiveKeyword ?? ""
                            onSelectionChosen: keyword => branch.pane.activeKeywordChosen(keyword)
                        }
                    }
                    ZipContentsView {
                        visible: PreviewRules.isArchive(branch.pane?.url ?? "")
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        path: visible ? branch.pane.path : ""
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
                                    text: PreviewRules.extensionOf(branch.pane?.url ?? "").toUpperCase()
                                    color: Theme.white
                                    font: Theme.font(Theme.captionSize, Font.Bold)
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Text { textFormat: Text.PlainText; text: "Size"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
                            Text { textFormat: Text.PlainText; text: Format.bytes(branch.pane?.size ?? 0); color: Theme.white; font: Theme.font(Theme.captionSize, Font.Medium) }
                        }
                        ColumnLayout {
                            objectName: "createdCell"
                            visible: branch.pane !== null && branch.pane.creationDate !== undefined && branch.pane.creationDate !== null
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            spacing: 2
                            Text { textFormat: Text.PlainText; text: "Created"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
                            Text { textFormat: Text.PlainText; text: parent.visible ? DateText.dateTime(branch.pane.creationDate, DateText.Medium, DateText.ShortTime) : ""; color: Theme.white; font: Theme.font(Theme.captionSize) }
                        }
                        ColumnLayout {
                            objectName: "modifiedCell"
                            visible: branch.pane !== null && branch.pane.modificationDate !== undefined && branch.pane.modificationDate !== null
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            spacing: 2
                            Text { textFormat: Text.PlainText; text: "Modified"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
                            Text { textFormat: Text.PlainText; text: parent.visible ? DateText.dateTime(branch.pane.modificationDate, DateText.Medium, DateText.ShortTime) : ""; color: Theme.white; font: Theme.font(Theme.captionSize) }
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
                            text: PreviewRules.containingFolder(branch.pane?.url ?? "")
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
                    large: true
                    text: "Open"
                    symbol: "doc.text"
                    onClicked: PreviewActions.open(branch.pane.path)
                }
                AppButton {
                    objectName: "finderButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    large: true
                    text: Workspace.fileManagerName
                    symbol: "magnifyingglass"
                    onClicked: PreviewActions.reveal(branch.pane.path)
                }
            }
            // The hits of the PDF or text shown here, by keys.
            readonly property bool answersMatchKeys: branch.pane !== null && branch.pane.matchKeysEnabled
                                                     && viewerLoader.item !== null
                                                     && (branch.pane.viewer === "pdf" || branch.pane.viewer === "text")
            function moveMatch(forward: bool) {
                const pdf = viewerLoader.item as PDFPreviewView
                const text = viewerLoader.item as TextPreviewLoader
                if (pdf)
                    forward ? pdf.goToNextMatch() : pdf.goToPreviousMatch()
                else if (text)
                    forward ? text.goToNextMatch() : text.goToPreviousMatch()
            }
            Shortcut {
                sequence: "Ctrl+G"
                enabled: branch.answersMatchKeys
                onActivated: branch.moveMatch(true)
            }
            Shortcut {
                sequence: "Ctrl+Shift+G"
                enabled: branch.answersMatchKeys
                onActivated: branch.moveMatch(false)
            }
            function showMedia(part: MediaViewer) { part.pane = branch.pane }
            function showPdf(part: PdfViewer) { part.pane = branch.pane }
            function showText(part: TextViewer) { part.pane = branch.pane }
            function showThumbnail(part: ThumbnailViewer) { part.pane = branch.pane }
            Component { id: mediaViewer; MediaViewer {} }
            Component { id: pdfViewer; PdfViewer {} }
            Component { id: textViewer; TextViewer {} }
            Component { id: thumbnailViewer; ThumbnailViewer {} }
    }

    component MediaViewer: MediaPreviewView {
        property FilePreviewPane pane: null
        path: pane ? pane.path : ""
    }
    component PdfViewer: PDFPreviewView {
        id: pdf
        property FilePreviewPane pane: null
        path: pane ? pane.path : ""
        searchTerm: pane ? pane.searchTerm : ""
        onDoubleClicked: pdf.pane.previewRequested(pdf.pane.url)
        takesFocus: pane ? pane.viewerTakesKeyboard : false
        accessibleName: pane ? "Preview of " + pane.name : ""
    }
    component TextViewer: TextPreviewLoader {
        property FilePreviewPane pane: null
        path: pane ? pane.path : ""
        searchTerm: pane ? pane.searchTerm : ""
        takesFocus: pane ? pane.viewerTakesKeyboard : false
    }
    component ThumbnailViewer: FilePreviewThumbnail {
        property FilePreviewPane pane: null
        path: pane ? pane.path : ""
        castsShadow: true
    }
}
