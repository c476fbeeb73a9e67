import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The full-window preview of a found file: the viewer chosen by its
// extension, a bar of file actions and, while a keyword is active, the
// match navigator. Closing asks the finder to clear its preview URL.
Item {
    id: overlay
    objectName: "previewOverlay"
    property string url
    property string previewActiveKeyword
    signal closeRequested()

    readonly property string path: PreviewRules.localPath(url)
    readonly property string viewer: PreviewRules.expandedViewer(url)
    readonly property bool showsNavigator: previewActiveKeyword !== ""
    // The largest size of each viewer.
    readonly property size maxSize: viewer === "image" ? Qt.size(800, 800)
                                  : viewer === "media" ? Qt.size(800, 600)
                                  : viewer === "pdf" ? Qt.size(1000, 800)
                                  : viewer === "card" ? Qt.size(400, 300)
                                  : Qt.size(900, 800)

    function close() { overlay.closeRequested() }

    Shortcut { sequence: "Escape"; onActivated: overlay.close() }
    // A focused text view takes Escape before any shortcut sees it (as text
    // views do with plain keys) and passes it up unused: close here then.
    Keys.onEscapePressed: overlay.close()
    Shortcut { sequence: "Ctrl+G"; onActivated: MatchNavigator.goToNextMatch() }
    Shortcut { sequence: "Ctrl+Shift+G"; onActivated: MatchNavigator.goToPreviousMatch() }

    // Backdrop: a click on it closes.
    Rectangle {
        anchors.fill: parent
        color: Theme.withAlpha(Theme.black, 0.85)
        MouseArea { anchors.fill: parent; onClicked: overlay.close() }
    }

    ColumnLayout {
        id: contentColumn
        anchors { fill: parent; margins: 40 }
        spacing: 24

        Item {
            id: viewerArea
            objectName: "viewerArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Behind the viewer, darker than the backdrop; takes clicks, so a
            // single click here does not close; a double click around the
            // viewer does (on the viewer, the viewer's own double click below).
            Rectangle { objectName: "viewerAreaBackground"; anchors.fill: parent; color: Theme.withAlpha(Theme.black, 0.85) }
            MouseArea {
                anchors.fill: parent
                onDoubleClicked: (mouse) => {
                    if (!viewerFrame.contains(mapToItem(viewerFrame, mouse.x, mouse.y)))
                        overlay.close()
                }
            }

            // Under the text viewer the shadow is laid twice: darker.
            SoftShadow {
                objectName: "viewerShadow"
                anchors.fill: viewerFrame
                radius: 20
                cornerRadius: 16
                color: Theme.withAlpha(Theme.black, overlay.viewer === "text" ? 1 - 0.67 * 0.67 : 0.33)
            }
            Rectangle {
                id: viewerFrame
                anchors.centerIn: parent
                readonly property real boxWidth: Math.min(parent.width, overlay.maxSize.width)
                readonly property real boxHeight: Math.min(parent.height, overlay.maxSize.height)
                // A loaded image's frame is the picture as fitted, so that its
                // corners, shadow and drag follow the picture, not the box.
                readonly property size imageSize: overlay.viewer === "image"
                                                  ? Qt.size(expandedViewer.implicitWidth, expandedViewer.implicitHeight) : Qt.size(0, 0)
                readonly property real imageFit: imageSize.width > 0 && imageSize.height > 0
                                                 ? Math.min(boxWidth / imageSize.width, boxHeight / imageSize.height) : 0
                width: overlay.viewer === "card" ? card.implicitWidth + 80
                     : imageFit > 0 ? imageSize.width * imageFit : boxWidth
                height: overlay.viewer === "card" ? card.implicitHeight + 80
                      : imageFit > 0 ? imageSize.height * imageFit : boxHeight
                radius: 16
                clip: true
                color: overlay.viewer === "text" ? Theme.windowBackground
                     : overlay.viewer === "card" ? Theme.windowBackground : "transparent"

                DragHandler { id: dragHandler; target: null }
                FileDrag {
                    objectName: "viewerDragProxy"
                    handler: dragHandler
                    url: overlay.url
                }

                RoundedClip {
                    objectName: "viewerClip"
                    anchors.fill: parent
                    radius: 16
                    Loader {
                        id: expandedViewer
                        objectName: "expandedViewer"
                        anchors.fill: parent
                        active: overlay.viewer !== "card"
                        sourceComponent: overlay.viewer === "image" ? imageViewer
                                       : overlay.viewer === "media" ? mediaViewer
                                       : overlay.viewer === "quickLook" ? quickLookViewer
                                       : overlay.viewer === "pdf" ? pdfViewer
                                       : overlay.viewer === "text" ? textViewer : null
                    }
                }
                ColumnLayout {
                    id: card
                    objectName: "fileCard"
                    visible: overlay.viewer === "card"
                    anchors.centerIn: parent
                    spacing: 12
                    FileIconView { Layout.alignment: Qt.AlignHCenter; path: overlay.path; size: 80 }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: 300
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: PreviewRules.fileName(overlay.url)
                        color: Theme.white
                        font: Theme.font(Theme.title3Size, Font.Bold)
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: 300
                        textFormat: Text.PlainText
                        text: PreviewRules.containingFolder(overlay.url)
                        color: Theme.secondaryText
                        font: Theme.font(Theme.captionSize)
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                }

                // Above the viewer: the text view takes every press itself and
                // would otherwise keep the right button from the menu, and
                // the double click that closes from every viewer below.
                Item {
                    anchors.fill: parent
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        gesturePolicy: TapHandler.WithinBounds
                        onTapped: viewerMenu.popup()
                    }
                    // Only watches (a passive grab), so the viewer under it
                    // still gets every press: its selection, its controls, its
                    // drag. The PDF viewer reports its own double click, and
                    // Quick Look has none.
                    TapHandler {
                        objectName: "viewerDoubleClick"
                        enabled: overlay.viewer !== "pdf" && overlay.viewer !== "quickLook"
                        acceptedButtons: Qt.LeftButton
                        gesturePolicy: TapHandler.DragThreshold
                        onDoubleTapped: overlay.close()
                    }
                }

                AppMenu {
                    id: viewerMenu
                    objectName: "viewerMenu"
                    AppMenuItem { text: "Share..."; enabled: PreviewActions.canShare; onTriggered: PreviewActions.share(overlay.path) }
                    AppMenuItem {
                        text: "Email"
                        visible: overlay.viewer !== "media" && overlay.viewer !== "quickLook"
                        enabled: PreviewActions.canEmail
                        onTriggered: PreviewActions.email(overlay.path)
                    }
                    AppMenuItem { text: "Open"; onTriggered: PreviewActions.open(overlay.path) }
                    AppMenuItem { text: "Show in " + Workspace.fileManagerName; onTriggered: PreviewActions.reveal(overlay.path) }
                }
            }
        }

        // Action bar, below the viewer: only the dark backdrop lies behind it.
        VisualEffectView {
            id: actionBar
            objectName: "actionBar"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 20
            implicitWidth: bar.implicitWidth + 32
            implicitHeight: bar.implicitHeight + 32
            radius: 24
            material: "ultraThin"
            MouseArea { anchors.fill: parent }
            SoftShadow { z: -1; anchors.fill: parent; radius: 10; cornerRadius: 24; knockout: true }

            RowLayout {
                id: bar
                anchors.centerIn: parent
                spacing: 24

                component BarButton: AbstractButton {
                    id: barButton
                    property string symbol
                    implicitWidth: 60
                    implicitHeight: column.implicitHeight
                    focusPolicy: Qt.TabFocus
                    opacity: enabled ? 1 : 0.4
                    contentItem: Item {}
                    ColumnLayout {
                        id: column
                        anchors.centerIn: parent
                        spacing: 4
                        SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: barButton.symbol; size: Theme.title2Size }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            textFormat: Text.PlainText
                            text: barButton.text
                            color: Theme.white
                            font: Theme.font(Theme.caption2Size)
                        }
                    }
                }
                component NavButton: AbstractButton {
                    id: navButton
                    property string symbol
                    implicitWidth: 44
                    implicitHeight: 40
                    focusPolicy: Qt.TabFocus
                    contentItem: Item {}
                    ColumnLayout {
                        anchors.centerIn: parent
                        spacing: 2
                        SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: navButton.symbol; size: Theme.title3Size }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            textFormat: Text.PlainText
                            text: navButton.text
                            color: Theme.white
                            font: Theme.font(Theme.caption2Size)
                        }
                    }
                }
                component BarDivider: Rectangle { implicitWidth: 1; implicitHeight: 30; color: Theme.withAlpha(Theme.white, 0.3) }

                BarButton { objectName: "shareButton"; text: "Share"; symbol: "square.and.arrow.up"; enabled: PreviewActions.canShare; onClicked: PreviewActions.share(overlay.path) }
                BarButton { objectName: "emailButton"; text: "Email"; symbol: "envelope"; enabled: PreviewActions.canEmail; onClicked: PreviewActions.email(overlay.path) }
                BarDivider {}
                BarButton { objectName: "finderButton"; text: Workspace.fileManagerName; symbol: "folder"; onClicked: PreviewActions.reveal(overlay.path) }
                BarButton { objectName: "openButton"; text: "Open"; symbol: "arrow.up.right.square"; onClicked: PreviewActions.open(overlay.path) }
                BarDivider { visible: overlay.showsNavigator }
                ColumnLayout {
                    objectName: "matchNavigator"
                    visible: overlay.showsNavigator
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignHCenter
                        text: "MATCHES"
                        color: Theme.white
                        opacity: 0.7
                        font: Theme.font(10, Font.Bold)
                    }
                    RowLayout {
                        spacing: 6
                        NavButton {
                            objectName: "prevMatchButton"
                            text: "Prev"
                            symbol: "chevron.up"
                            onClicked: MatchNavigator.goToPreviousMatch()
                        }
                        NavButton {
                            objectName: "nextMatchButton"
                            text: "Next"
                            symbol: "chevron.down"
                            onClicked: MatchNavigator.goToNextMatch()
                        }
                    }
                }
                BarDivider {}
                AbstractButton {
                    objectName: "closeButton"
                    focusPolicy: Qt.TabFocus
                    Accessible.name: "Close"
                    implicitWidth: closeText.implicitWidth + 48
                    implicitHeight: closeText.implicitHeight + 20
                    background: Rectangle {
                        radius: 20
                        color: Theme.withAlpha(Theme.white, 0.2)
                        border.color: Theme.over(Theme.withAlpha(Theme.white, 0.3), color)
                        border.width: 1
                    }
                    contentItem: Text {
                        textFormat: Text.PlainText
                        id: closeText
                        text: "Close"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.white
                        font: Theme.font(Theme.bodySize, Font.DemiBold)
                    }
                    onClicked: overlay.close()
                }
            }
        }
    }

    // Close hint, 130 points above the bottom edge; it never takes a click.
    VisualEffectView {
        objectName: "closeHint"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 130 }
        width: closeHint.implicitWidth + 28
        height: closeHint.implicitHeight + 12
        radius: height / 2
        material: "ultraThin"
        // The viewer and the bar: it lies between them.
        backdrop: contentColumn
        border.color: Theme.over(Theme.withAlpha(Theme.white, 0.2), color)
        border.width: 0.5
        SoftShadow { z: -1; anchors.fill: parent; radius: 4; cornerRadius: height / 2; knockout: true }
        Text {
            textFormat: Text.PlainText
            id: closeHint
            anchors.centerIn: parent
            text: "Double-click to close"
            color: Theme.withAlpha(Theme.white, 0.9)
            font: Theme.font(Theme.captionSize, Font.Medium)
        }
    }

    // Its implicit size is the picture's own, none until it is loaded: the
    // frame follows it.
    component ImageViewer: Item {
        id: imageRoot
        property string path
        implicitWidth: image.status === Image.Ready ? image.implicitWidth : 0
        implicitHeight: image.status === Image.Ready ? image.implicitHeight : 0
        Image {
            id: image
            objectName: "expandedImage"
            anchors.fill: parent
            source: PreviewRules.imageSource(imageRoot.path)
            sourceSize.width: 1600
            sourceSize.height: 1600
            asynchronous: true
            autoTransform: true
            fillMode: Image.PreserveAspectFit
        }
        LoadingIndicator { anchors.centerIn: parent; visible: image.status === Image.Loading; running: visible }
        Text {
            textFormat: Text.PlainText
            objectName: "imageError"
            anchors.centerIn: parent
            visible: image.status === Image.Error
            text: "Unable to show this image."
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
        }
    }
    Component {
        id: imageViewer
        ImageViewer { path: overlay.path }
    }
    Component {
        id: mediaViewer
        MediaPreviewView { path: overlay.path; pictureRadius: 16 }
    }
    Component {
        id: quickLookViewer
        QuickLookPreviewView { path: overlay.path }
    }
    Component {
        id: pdfViewer
        PDFPreviewView {
            path: overlay.path
            searchTerm: overlay.previewActiveKeyword
            onDoubleClicked: overlay.close()
        }
    }
    Component {
        id: textViewer
        TextPreviewLoader { path: overlay.path; searchTerm: overlay.previewActiveKeyword }
    }
}
