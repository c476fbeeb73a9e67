import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// Reads a file as text off the main thread and shows it with its hits
// marked, or why it could not be read.
Item {
    id: loader
    objectName: "textPreviewLoader"
    property string path
    property string searchTerm
    property bool takesFocus: true
    readonly property alias isLoading: model.isLoading
    readonly property alias errorMsg: model.errorMsg
    readonly property alias content: model.content
    function goToNextMatch() { (textView.item as NavigableTextView)?.goToNextMatch() }
    function goToPreviousMatch() { (textView.item as NavigableTextView)?.goToPreviousMatch() }

    TextPreviewLoaderModel { id: model; path: loader.path }

    LoadingState {
        anchors.fill: parent
        visible: model.isLoading
        spacing: 8
        size: 24
        text: "Loading content..."
        font: Theme.font(Theme.captionSize)
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 24, implicitWidth)
        visible: !model.isLoading && model.errorMsg !== ""
        spacing: 8
        SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "exclamationmark.triangle"; color: Theme.orange; size: Theme.largeTitleSize }
        Text {
            objectName: "textPreviewError"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: model.errorMsg
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
        }
    }

    Loader {
        id: textView
        anchors.fill: parent
        active: !model.isLoading && model.errorMsg === ""
        sourceComponent: NavigableTextView {
            content: model.content
            searchTerm: loader.searchTerm
            takesFocus: loader.takesFocus
        }
    }
}
