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

    implicitHeight: context.isLoading ? 20 : (shown.visible ? shown.implicitHeight : 0)
    implicitWidth: 200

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

    ColumnLayout {
        id: shown
        objectName: "snippetBox"
        anchors { left: parent.left; right: parent.right }
        visible: !context.isLoading && context.sortedMatchedKeywords.length > 0 && context.shownText !== ""
        spacing: 4
        // The box fades in when it appears; another keyword's excerpt comes
        // up from the bottom edge as it fades in.
        property real enterShift: 0
        transform: Translate { y: shown.enterShift }
        onVisibleChanged: if (visible) fadeIn.restart()
        NumberAnimation { id: fadeIn; target: shown; property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.InOutQuad }
        ParallelAnimation {
            id: keywordEnters
            NumberAnimation { target: shown; property: "enterShift"; from: shown.height; to: 0; duration: 350; easing.type: Easing.InOutQuad }
            NumberAnimation { target: shown; property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.InOutQuad }
        }
        Connections {
            target: context
            function onSelectedSnippetKeywordChanged() { if (shown.visible) keywordEnters.restart() }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: "Contains: " + context.selectedSnippetKeyword
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize, Font.Bold)
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: excerpt.implicitHeight + 16
            radius: 8
            color: Theme.withAlpha(Theme.white, 0.05)
            Text {
                id: excerpt
                objectName: "snippetText"
                anchors { fill: parent; margins: 8 }
                text: Format.marked(context.shownText, context.shownMarks, context.markStyle)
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
