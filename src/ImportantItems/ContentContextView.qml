import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Why a file matched: the excerpt of its text around the selected keyword,
// every hit of the keyword marked.
Item {
    id: view
    objectName: "contentContextView"
    property string path
    property var keywords: []
    property var activeKeywords: []
    property string priorityKeyword
    property var precomputedSnippets: ({})
    // The shown keyword; when the view picks another one it says so through
    // selectionChosen, and the placing view feeds the choice back.
    property string selectedSnippetKeyword
    signal selectionChosen(string keyword)

    // The box, or the excerpt it showed last while that fades out.
    implicitHeight: Math.max(context.isLoading ? 20 : (shown.visible ? shown.implicitHeight : 0),
                             leaving.visible ? leaving.implicitHeight : 0)
    implicitWidth: 200
    // Grows and shrinks with its excerpts once the first one is in.
    Behavior on implicitHeight {
        enabled: view.settled
        NumberAnimation { duration: 350; easing.type: Easing.InOutQuad }
    }

    // What the box shows now: it appears when there is an excerpt for the
    // selected keyword, and another keyword's excerpt replaces it.
    readonly property bool hasMatches: !context.isLoading && context.sortedMatchedKeywords.length > 0
    readonly property bool showing: hasMatches && context.shownText !== ""
    // What it showed when the last change settled.
    property bool settled: false
    property bool hadMatches: false
    property bool wasShowing: false
    property string lastKeyword
    property string lastText
    property var lastMarks: []
    // Once the model has made every change of one step (a new selection
    // and the end of loading come together).
    Timer { id: settleSoon; interval: 0; onTriggered: view.settle() }
    onShowingChanged: settleSoon.restart()
    Connections {
        target: context
        function onShownSnippetChanged() { settleSoon.restart() }
    }
    // The excerpt that goes fades out where it stood while the new one
    // comes in: fading in when the view appears with it, moving up from the
    // bottom edge as well when it takes another keyword's place.
    function settle() {
        const keyword = context.selectedSnippetKeyword
        const replaced = view.wasShowing && (!view.showing || keyword !== view.lastKeyword)
        if (replaced) {
            leaving.keyword = view.lastKeyword
            leaving.excerpt = view.lastText
            leaving.marks = view.lastMarks
            fadeOut.restart()
        }
        if (view.showing && !view.hadMatches)
            fadeIn.restart()
        else if (view.showing && (replaced || !view.wasShowing))
            keywordEnters.restart()
        view.hadMatches = view.hasMatches
        view.wasShowing = view.showing
        view.lastKeyword = keyword
        view.lastText = context.shownText
        view.lastMarks = context.shownMarks
        if (!context.isLoading)
            view.settled = true
    }

    ContentContextModel {
        id: context
        keywords: view.keywords
        activeKeywords: view.activeKeywords
        priorityKeyword: view.priorityKeyword
        precomputedSnippets: view.precomputedSnippets
        path: view.path
        markPixelSize: Theme.bodySize
        selectedSnippetKeyword: view.selectedSnippetKeyword
        onSelectedSnippetKeywordChanged: {
            if (selectedSnippetKeyword !== view.selectedSnippetKeyword)
                view.selectionChosen(selectedSnippetKeyword)
        }
    }

    LoadingIndicator {
        anchors.centerIn: parent
        size: 12
        visible: context.isLoading
        running: visible
    }

    Excerpt {
        id: leaving
        objectName: "leavingSnippetBox"
        visible: opacity > 0
        opacity: 0
        markStyle: context.markStyle
        NumberAnimation { id: fadeOut; target: leaving; property: "opacity"; from: 1; to: 0; duration: 350; easing.type: Easing.InOutQuad }
    }

    Excerpt {
        id: shown
        objectName: "snippetBox"
        textName: "snippetText"
        visible: view.showing
        keyword: context.selectedSnippetKeyword
        excerpt: context.shownText
        marks: context.shownMarks
        markStyle: context.markStyle
        property real enterShift: 0
        transform: Translate { y: shown.enterShift }
        NumberAnimation { id: fadeIn; target: shown; property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.InOutQuad }
        ParallelAnimation {
            id: keywordEnters
            NumberAnimation { target: shown; property: "enterShift"; from: shown.height; to: 0; duration: 350; easing.type: Easing.InOutQuad }
            NumberAnimation { target: shown; property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.InOutQuad }
        }
    }

    // "Contains: " and the keyword over its excerpt, the hits marked.
    component Excerpt: ColumnLayout {
        id: excerptBox
        property string keyword
        property string excerpt
        property var marks: []
        property string markStyle
        property string textName
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 4
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: "Contains: " + excerptBox.keyword
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize, Font.Bold)
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: excerptText.implicitHeight + 16
            radius: 8
            color: Theme.withAlpha(Theme.white, 0.05)
            Text {
                id: excerptText
                objectName: excerptBox.textName
                anchors { fill: parent; margins: 8 }
                text: Format.marked(excerptBox.excerpt, excerptBox.marks, excerptBox.markStyle)
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption2Size
                font.italic: true
            }
        }
    }
}
