pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrelvault
import Kestrelvault.Core

// A PDF, read-only, pages one under the other at the view's width, every
// hit of the search term marked in yellow; the hit moved to is marked in
// the selection colour. A double click calls `doubleClicked`.
Item {
    id: view
    objectName: "pdfPreviewView"
    property string path
    property string searchTerm
    // Whether the pages take the keyboard when they show; either way they
    // are a Tab stop, heard by this name, that the arrows scroll.
    property bool takesFocus: true
    property string accessibleName: "Preview of " + path.substring(path.lastIndexOf("/") + 1)
    signal doubleClicked()
    readonly property alias model: pdf
    function goToNextMatch() { pdf.goToNextMatch() }
    function goToPreviousMatch() { pdf.goToPreviousMatch() }
    clip: true

    PdfPreviewModel {
        id: pdf
        path: view.path
        searchTerm: view.searchTerm
        onRevealRequested: (page, rect) => pages.reveal(page, rect)
    }

    ListView {
        id: pages
        objectName: "pdfPages"
        anchors.fill: parent
        model: pdf.pageCount
        spacing: 8
        activeFocusOnTab: true
        Accessible.name: view.accessibleName
        cacheBuffer: height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        function pageScale(page) {
            const s = pdf.pageSize(page)
            return s.width > 0 ? width / s.width : 1
        }
        // Pages above `page` are not all laid out yet, so first go to the
        // page, then move within it.
        function reveal(page, rect) {
            positionViewAtIndex(page, ListView.Beginning)
            const y = contentY + rect.y * pageScale(page) - height / 3
            contentY = Math.max(originY, Math.min(y, originY + contentHeight - height))
        }

        delegate: Rectangle {
            id: pageItem
            required property int index
            readonly property real pageScale: pages.pageScale(index)
            width: pages.width
            height: pdf.pageSize(index).height * pageScale
            color: Theme.white
            // The list hands the keyboard on to its current page.
            Accessible.role: Accessible.Graphic
            Accessible.name: view.accessibleName + ", page " + (index + 1) + " of " + pdf.pageCount

            Image {
                objectName: "pdfPageImage"
                anchors.fill: parent
                source: FileIcons.pdfPageSource(pageItem.index, view.path)
                sourceSize.width: Math.ceil(pageItem.width * Screen.devicePixelRatio)
                sourceSize.height: Math.ceil(pageItem.height * Screen.devicePixelRatio)
                asynchronous: true
                cache: false
            }
            Repeater {
                model: pdf.matchCount > 0 ? pdf.highlightsOnPage(pageItem.index) : []
                Rectangle {
                    id: mark
                    required property var modelData
                    objectName: modelData.match === pdf.selectedMatch ? "pdfCurrentHitMark" : "pdfHitMark"
                    x: modelData.rect.x * pageItem.pageScale
                    y: modelData.rect.y * pageItem.pageScale
                    width: modelData.rect.width * pageItem.pageScale
                    height: modelData.rect.height * pageItem.pageScale
                    color: Qt.rgba(1, 1, 0, 0.5)
                    // The hit moved to: the selection colour over its mark.
                    Rectangle {
                        anchors.fill: parent
                        visible: mark.modelData.match === pdf.selectedMatch
                        color: Theme.textSelection
                    }
                }
            }
        }

        TapHandler {
            onTapped: pages.forceActiveFocus()
            onDoubleTapped: view.doubleClicked()
        }
        Keys.onPressed: event => {
            if (event.key === Qt.Key_G && (event.modifiers & Qt.ControlModifier)) {
                if (event.modifiers & Qt.ShiftModifier)
                    pdf.goToPreviousMatch()
                else
                    pdf.goToNextMatch()
                event.accepted = true
            }
        }
    }
    KeyboardTaker { target: pages; active: view.takesFocus }
    FocusRing {
        target: pages.currentItem && pages.currentItem.activeFocus ? pages.currentItem : pages
        radius: 12
        outset: -2
    }

    LoadingIndicator {
        anchors.centerIn: parent
        visible: pdf.isLoading
        running: visible
    }
}
