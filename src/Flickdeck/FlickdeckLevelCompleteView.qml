import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The card that ends a batch: four tiles of the batch's decisions, the
// reclaimed size, congratulations in writing and aloud, and fireworks.
Item {
    id: victory
    objectName: "flickdeckLevelComplete"
    property var service: FlickdeckService
    // Both buttons close the card; the screen decides what else that does.
    signal dismissRequested()
    property var phrase: null
    readonly property var texts: FlickdeckRules.victory(service.kept, service.trashed, service.tetherfolded, service.sorted,
                                                         service.sizeReclaimed, phrase ? phrase.title : "",
                                                         phrase ? phrase.subtitle : "")
    readonly property bool verification: texts.verification
    implicitWidth: 1100
    implicitHeight: 650

    FlickdeckSpeech { id: speech }

    Component.onCompleted: {
        // The keyboard reaches the buttons at once: Return or Space is "Done".
        doneButton.forceActiveFocus(Qt.OtherFocusReason)
        victory.phrase = FlickdeckRules.drawPhrase()
        if (victory.service.voiceFeedbackEnabled)
            speech.speak(victory.texts.speech)
    }
    function spokenText() { return speech.lastText() }

    DiagonalFill {
        objectName: "victoryBackground"
        anchors.fill: parent
        cornerRadius: 16
        colors: victory.verification ? [Theme.green, Theme.teal, Theme.blue] : [Theme.indigo, Theme.purple, Theme.blue]
        Rectangle { anchors.fill: parent; radius: 16; color: Theme.withAlpha(Theme.black, 0.3) }
    }
    FireworksView { anchors.fill: parent; clip: true }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 16
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            spacing: 8
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                name: victory.verification ? "checkmark.seal.fill" : "star.fill"
                size: 50
                color: victory.verification ? Theme.white : Theme.yellow
            }
            // The title is filled with a gradient from white at the top to
            // yellow (white at 80 % in a verification run) at the bottom.
            // Heavy, and rounded: no rounded face is installed, so each
            // glyph's outline is traced with round joins, which rounds its
            // corners and ends.
            Canvas {
                id: title
                objectName: "victoryTitle"
                Layout.alignment: Qt.AlignHCenter
                readonly property string text: victory.texts.title
                readonly property color bottomColor: victory.verification ? Theme.withAlpha(Theme.white, 0.8) : Theme.yellow
                readonly property font face: Theme.font(34, Font.ExtraBold)
                readonly property real rounding: 2
                TextMetrics { id: titleMetrics; font: title.face; text: title.text }
                implicitWidth: Math.ceil(titleMetrics.advanceWidth) + 8
                implicitHeight: Math.ceil(titleMetrics.height) + 8
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                onTextChanged: requestPaint()
                onBottomColorChanged: requestPaint()
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const top = 2
                    const bottom = 2 + titleMetrics.height
                    const fill = ctx.createLinearGradient(0, top, 0, bottom)
                    fill.addColorStop(0, Theme.white)
                    fill.addColorStop(1, title.bottomColor)
                    ctx.font = "800 " + title.face.pixelSize + "px '" + title.face.family + "'"
                    ctx.textAlign = "center"
                    ctx.textBaseline = "top"
                    ctx.shadowColor = Qt.rgba(0, 0, 0, 0.3)
                    ctx.shadowBlur = 2
                    ctx.shadowOffsetY = 2
                    ctx.fillStyle = fill
                    ctx.fillText(title.text, width / 2, top)
                    ctx.shadowColor = "transparent"
                    ctx.strokeStyle = fill
                    ctx.lineWidth = title.rounding
                    ctx.lineJoin = "round"
                    ctx.strokeText(title.text, width / 2, top)
                }
            }
            Text {
                objectName: "victorySubtitle"
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: victory.texts.subtitle
                color: Theme.withAlpha(Theme.white, 0.9)
                font: Theme.font(Theme.title3Size)
            }
        }
        GridLayout {
            Layout.alignment: Qt.AlignHCenter
            // At most 400 wide with the default padding inside that on
            // either side.
            Layout.maximumWidth: 400 - 2 * Theme.defaultPadding
            Layout.preferredWidth: 400 - 2 * Theme.defaultPadding
            columns: 2
            rowSpacing: 12
            columnSpacing: 12
            StatCard { objectName: "statTrashed"; Layout.fillWidth: true; title: "Trashed"; value: String(victory.service.trashed); icon: "trash.fill"; iconColor: Theme.withAlpha(Theme.red, victory.verification ? 0.5 : 1) }
            StatCard { objectName: "statTetherfolded"; Layout.fillWidth: true; title: "Tetherfold'd"; value: String(victory.service.tetherfolded); icon: "link"; iconColor: Theme.withAlpha(Theme.blue, victory.verification ? 0.5 : 1) }
            StatCard { objectName: "statSorted"; Layout.fillWidth: true; title: "Tidyloomed"; value: String(victory.service.sorted); icon: "folder.fill"; iconColor: Theme.withAlpha(Theme.orange, victory.verification ? 0.5 : 1) }
            StatCard {
                objectName: "statKept"
                Layout.fillWidth: true
                title: "Verified Safe"
                value: String(victory.service.kept)
                icon: "checkmark.circle.fill"
                iconColor: Theme.green
                scale: victory.verification ? 1.05 : 1
                border.width: victory.verification ? 2 : 0
                border.color: Theme.over(Theme.withAlpha(Theme.white, 0.5), color)
            }
        }
        Rectangle {
            objectName: "totalBox"
            Layout.alignment: Qt.AlignHCenter
            visible: victory.texts.totalBox !== "none"
            implicitWidth: totalColumn.implicitWidth + 40
            implicitHeight: totalColumn.implicitHeight + 24
            radius: 16
            color: Theme.withAlpha(Theme.white, 0.1)
            ColumnLayout {
                id: totalColumn
                anchors.centerIn: parent
                spacing: 4
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: victory.texts.totalBox === "reclaimed" ? "TOTAL RECLAIMED" : "PEACE OF MIND"
                    color: Theme.withAlpha(Theme.white, 0.7)
                    font: Theme.font(Theme.captionSize, Font.Bold)
                }
                Text {
                    objectName: "totalValue"
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: victory.texts.totalBox === "reclaimed" ? victory.texts.sizeText : "100% SECURE"
                    color: Theme.white
                    font: Theme.font(victory.texts.totalBox === "reclaimed" ? 44 : 32, Font.Black)
                    TextGlow { objectName: "totalValueGlow"; color: victory.texts.totalBox === "reclaimed" ? Theme.purple : Theme.green; radius: 10 }
                }
            }
        }
        Item { Layout.fillHeight: true; Layout.minimumHeight: 10 }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 20
            spacing: 16
            AbstractButton {
                id: doneButton
                objectName: "victoryDoneButton"
                focusPolicy: Qt.TabFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.role: Accessible.Button
                Accessible.name: "Done"
                Accessible.onPressAction: clicked()
                FocusRing { radius: 10 }
                implicitWidth: doneRow.implicitWidth + 48
                implicitHeight: doneRow.implicitHeight + 24
                background: Rectangle { radius: 10; color: Theme.white }
                contentItem: Item {}
                RowLayout {
                    id: doneRow
                    anchors.centerIn: parent
                    SymbolIcon { name: "checkmark"; size: 14; color: victory.verification ? Theme.teal : Theme.purple }
                    Text { textFormat: Text.PlainText; text: "Done"; color: victory.verification ? "#0E7C86" : "#7A2FB0"; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                }
                onClicked: victory.dismissRequested()
            }
            AbstractButton {
                id: scanMoreButton
                objectName: "victoryScanMoreButton"
                focusPolicy: Qt.TabFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.role: Accessible.Button
                Accessible.name: "Scan More"
                Accessible.onPressAction: clicked()
                FocusRing { radius: 10 }
                implicitWidth: moreText.implicitWidth + 48
                implicitHeight: moreText.implicitHeight + 24
                background: Rectangle { radius: 10; color: Theme.withAlpha(Theme.white, 0.2) }
                contentItem: Item {}
                Text { id: moreText; textFormat: Text.PlainText; anchors.centerIn: parent; text: "Scan More"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                onClicked: victory.dismissRequested()
            }
        }
    }
}
