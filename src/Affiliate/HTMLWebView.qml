import QtQuick
import QtWebEngine

// The web engine's view of the comparison page: scripts, remote content and
// links to other files are off, and the view paints no ground of its own.
WebEngineView {
    id: web
    property string htmlContent
    property string label
    Accessible.name: label
    backgroundColor: "transparent"
    settings.javascriptEnabled: false
    settings.localContentCanAccessRemoteUrls: false
    settings.localContentCanAccessFileUrls: false
    settings.autoLoadImages: false
    settings.pluginsEnabled: false
    settings.localStorageEnabled: false
    onHtmlContentChanged: loadHtml(htmlContent)
    Component.onCompleted: loadHtml(htmlContent)
    // The page is ours; following a link would leave it.
    onNavigationRequested: (request) => {
        if (request.url.toString() !== "" && request.url.toString() !== "about:blank"
                && !request.url.toString().startsWith("data:"))
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
}
