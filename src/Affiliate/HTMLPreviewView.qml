import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The live preview of the comparison page: the web engine where it runs,
// else the page's text in a plain view with the reason above it.
Item {
    id: preview
    objectName: "htmlPreview"
    property string htmlContent
    // What the preview's keyboard stop is called, whichever view shows the
    // page: the page's own title is the user's text, not a name for it.
    property string label: "Preview"

    // The engine can be present while its QML module is not installed: a
    // loader that fails falls back to the text as well.
    readonly property bool webShown: WebPreview.available && webLoader.status !== Loader.Error

    Loader {
        id: webLoader
        objectName: "webPreviewLoader"
        anchors.fill: parent
        active: WebPreview.available
        visible: preview.webShown
        source: "HTMLWebView.qml"
        onLoaded: {
            item.htmlContent = Qt.binding(() => preview.htmlContent)
            item.label = Qt.binding(() => preview.label)
        }
    }

    ColumnLayout {
        objectName: "plainPreview"
        visible: !preview.webShown
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        Text {
            objectName: "previewUnavailableReason"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: WebPreview.available ? "The web view could not be loaded; showing the page's text."
                                       : WebPreview.unavailableReason
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
            wrapMode: Text.WordWrap
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TextArea {
                objectName: "previewSource"
                Accessible.name: preview.label
                readOnly: true
                text: preview.htmlContent
                color: Theme.white
                font.family: Theme.monoFamily
                font.pixelSize: Theme.captionSize
                wrapMode: TextEdit.NoWrap
                background: Rectangle { color: Theme.controlBackground; radius: 6 }
                // Tab goes on to the next control rather than into the page text.
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            }
        }
    }
}
