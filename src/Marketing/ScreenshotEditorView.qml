pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Kestrelvault
import Kestrelvault.Core

// The editor of a captured screenshot: top bar (close, export size, smart
// legend, canvas menu, copy, save), the canvas, and the tool bar.
Rectangle {
    id: editor
    objectName: "screenshotEditor"
    implicitWidth: 1200
    implicitHeight: 800
    color: Theme.windowBackground

    readonly property var kit: PrivacyScreenshotKit
    property alias model: editorModel

    ScreenshotEditorModel { id: editorModel; objectName: "screenshotEditorModel" }

    readonly property var redactTools: ["Black Box", "Blur"]
    readonly property var creativeTools: ["Highlight", "Circle", "Arrow", "Brush", "Text", "Eraser"]
    readonly property var toolSymbols: ({ "Black Box": "rectangle.fill", "Blur": "aqi.medium",
                                         "Highlight": "highlighter", "Circle": "circle", "Arrow": "arrow.up.right",
                                         "Brush": "paintbrush.fill", "Text": "textformat", "Eraser": "eraser.fill" })
    readonly property var swatches: [Theme.red, Theme.orange, Theme.yellow, Theme.green, Theme.blue, Theme.purple, "#000000", "#FFFFFF"]
    // What a screen reader calls each swatch.
    readonly property var swatchNames: ["Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Black", "White"]
    readonly property var resolutions: [
        { raw: "Original", label: "Original (Retina 2x)" }, { raw: "720p HD", label: "720p (1280×720)" },
        { raw: "1080p Full HD", label: "1080p (1920×1080)" }, { raw: "2K QHD", label: "2K (2560×1440)" },
        { raw: "4K UHD", label: "4K (3840×2160)" } ]
    readonly property var fonts: [
        { section: "Standard", label: "Helvetica Bold", name: "Helvetica-Bold" }, { section: "Standard", label: "Times", name: "Times-Bold" },
        { section: "Standard", label: "Courier", name: "Courier-Bold" }, { section: "Standard", label: "Arial", name: "Arial-BoldMT" },
        { section: "Handwritten", label: "Marker Felt", name: "MarkerFelt-Thin" }, { section: "Handwritten", label: "Noteworthy", name: "Noteworthy-Bold" } ]

    function save() { editorModel.save() }

    Shortcut { sequence: "Ctrl+S"; enabled: editor.visible && editor.kit.isEditorOpen; onActivated: editor.save() }
    // Escape closes the editor as Close does; an open text box goes first.
    Shortcut {
        objectName: "editorEscape"
        sequence: "Escape"
        enabled: editor.visible && editor.kit.isEditorOpen
        onActivated: editorModel.showTextInput ? editorModel.cancelTextInput() : editor.kit.discard()
    }
    Shortcut { sequence: "Ctrl+Z"; enabled: editor.visible && editor.kit.isEditorOpen && editor.kit.edit.redactionCount > 0; onActivated: editor.kit.edit.undoLastRedaction() }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- top bar ----
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: topBarRow.implicitHeight + 2 * Theme.defaultPadding
            color: Theme.controlBackground
            RowLayout {
                id: topBarRow
                anchors.fill: parent
                anchors.margins: Theme.defaultPadding
                spacing: 10
                SymbolButton {
                    objectName: "closeEditorButton"
                    symbol: "xmark.circle.fill"; size: 24; tint: Theme.gray; tip: "Close Editor"
                    onClicked: editor.kit.discard()
                }
                Item { Layout.fillWidth: true }
                RowLayout {
                    spacing: 8
                    Text { objectName: "exportCaption"; textFormat: Text.PlainText; text: "Export:"; color: Theme.secondaryText; font.pixelSize: Theme.captionSize; font.family: Theme.fontFamily }
                    AppPicker {
                        objectName: "exportResolutionPicker"
                        label: "Export:"
                        Layout.preferredWidth: 140
                        // The longest size's name whole in the narrow picker.
                        font: Theme.font(Theme.subheadlineSize)
                        leftPadding: 8
                        rightPadding: 6
                        model: editor.resolutions
                        textRole: "label"
                        currentIndex: editor.resolutions.findIndex(r => r.raw === editor.kit.exporter.exportResolution)
                        onActivated: (i) => editor.kit.exporter.exportResolution = editor.resolutions[i].raw
                    }
                }
                AppSwitch {
                    objectName: "smartLegendSwitch"
                    text: "Smart Legend"
                    checked: editorModel.showLegend
                    onToggled: editorModel.showLegend = checked
                }
                AppButton {
                    visible: editorModel.showLegend
                    id: themeButton
                    objectName: "themeMenuButton"
                    text: "Theme"
                    onClicked: themeMenu.popup(themeButton, 0, themeButton.height + 2)
                    AppMenu {
                        id: themeMenu
                        AppMenuItem { text: "Kestrelvault (Dark)"; onTriggered: editorModel.legendTheme = text }
                        AppMenuItem { text: "Marrowlark (Maroon)"; onTriggered: editorModel.legendTheme = text }
                    }
                }
                AppButton {
                    visible: editorModel.showLegend
                    id: contentButton
                    objectName: "contentMenuButton"
                    text: "Content"
                    onClicked: contentMenu.popup(contentButton, 0, contentButton.height + 2)
                    AppMenu {
                        id: contentMenu
                        AppMenu {
                            title: "Screen"
                            Repeater {
                                model: editor.kit.screenTypes
                                AppMenuItem { required property var modelData; text: modelData; marked: editor.kit.selectedScreenType === modelData; markable: true; onTriggered: editor.kit.selectedScreenType = modelData }
                            }
                        }
                        AppMenu {
                            title: "Type"
                            Repeater {
                                model: editor.kit.contentTypes
                                AppMenuItem { required property var modelData; text: modelData; marked: editor.kit.selectedContentType === modelData; markable: true; onTriggered: editor.kit.selectedContentType = modelData }
                            }
                        }
                        AppMenuSeparator {}
                        AppMenu {
                            title: "Position"
                            AppMenuItem { text: "Sidebar (Left)"; markable: true; marked: editorModel.legendSide === "left"; onTriggered: editorModel.legendSide = "left" }
                            AppMenuItem { text: "Sidebar (Right)"; markable: true; marked: editorModel.legendSide === "right"; onTriggered: editorModel.legendSide = "right" }
                            AppMenuItem { text: "Footer (Bottom)"; markable: true; marked: editorModel.legendSide === "bottom"; onTriggered: editorModel.legendSide = "bottom" }
                        }
                    }
                }
                AppButton {
                    visible: !editorModel.showLegend
                    id: canvasButton
                    objectName: "canvasMenuButton"
                    text: "Canvas"
                    symbol: "crop"
                    onClicked: canvasMenu.popup(canvasButton, 0, canvasButton.height + 2)
                    AppMenu {
                        id: canvasMenu
                        objectName: "canvasMenu"
                        AppMenuItem { text: "Add Top (50px)"; onTriggered: editor.kit.edit.growInset("top", 50) }
                        AppMenuItem { text: "Add Bottom (50px)"; onTriggered: editor.kit.edit.growInset("bottom", 50) }
                        AppMenuItem { text: "Add Left (50px)"; onTriggered: editor.kit.edit.growInset("left", 50) }
                        AppMenuItem { text: "Add Right (50px)"; onTriggered: editor.kit.edit.growInset("right", 50) }
                        AppMenuSeparator {}
                        AppMenu {
                            title: "Legacy Legends"
                            AppMenuItem { text: "Add Legend (Left)"; onTriggered: editor.kit.addLegend("left") }
                            AppMenuItem { text: "Add Legend (Right)"; onTriggered: editor.kit.addLegend("right") }
                            AppMenuItem { text: "Add Legend (Bottom)"; onTriggered: editor.kit.addLegend("bottom") }
                        }
                        AppMenuSeparator {}
                        AppMenuItem { text: "Reset Canvas"; onTriggered: editor.kit.edit.resetCanvas() }
                        AppMenuSeparator {}
                        AppMenuItem { text: "Include Image Border"; markable: true; marked: editor.kit.exporter.includeBorder; onTriggered: editor.kit.exporter.includeBorder = !editor.kit.exporter.includeBorder }
                        AppMenuSeparator {}
                        AppMenuItem { text: "Set White Background"; onTriggered: editor.kit.edit.setWhiteBackground() }
                        AppMenuItem { text: "Set Transparent Background"; onTriggered: editor.kit.edit.setTransparentBackground() }
                    }
                }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "copyButton"
                    text: "Copy"
                    onClicked: editorModel.copy()
                }
                AppButton {
                    objectName: "saveButton"
                    style: "prominent"
                    tint: editor.kit.accentColor
                    text: "Save to Desktop"
                    symbol: "arrow.down.doc.fill"
                    Layout.preferredWidth: 140
                    onClicked: editor.save()
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

        // A failed save or copy: the edit stays and this says why.
        Rectangle {
            Layout.fillWidth: true
            visible: editor.kit.exporter.editorMessage !== ""
            implicitHeight: visible ? messageText.implicitHeight + 16 : 0
            color: Theme.withAlpha(Theme.red, 0.25)
            Text {
                id: messageText
                objectName: "editorMessage"
                anchors.fill: parent
                anchors.margins: 8
                textFormat: Text.PlainText
                text: editor.kit.exporter.editorMessage
                color: Theme.white
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
            }
        }

        // ---- canvas ----
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Repeaters of one, not Loaders: Qt 6.4's Loader refuses the
            // components of a file whose components are bound to it.
            Repeater {
                model: editorModel.showLegend ? 0 : 1
                delegate: canvasComponent
            }
            Repeater {
                model: editorModel.showLegend ? 1 : 0
                SmartLegendContainer {
                    anchors.fill: parent
                    editorModel: editor.model
                    includeBorder: editor.kit.exporter.includeBorder
                    content: canvasComponent
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.1) }

        // ---- tool bar ----
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: toolBarRow.implicitHeight + 2 * Theme.defaultPadding
            color: Theme.controlBackground
            RowLayout {
                id: toolBarRow
                anchors.fill: parent
                anchors.margins: Theme.defaultPadding
                spacing: 16
                RowLayout {
                    spacing: 4
                    Text { textFormat: Text.PlainText; text: "Redact:"; color: Theme.secondaryText; font.pixelSize: Theme.captionSize; font.family: Theme.fontFamily }
                    Repeater {
                        model: editor.redactTools
                        EditorToolButton {
                            required property var modelData
                            objectName: "tool_" + modelData
                            tint: editorModel.selectedTool === modelData ? editor.kit.accentColor : Theme.grayOn(Theme.buttonFill)
                            tool: modelData
                            onClicked: editorModel.chooseTool(modelData)
                        }
                    }
                }
                Rectangle { implicitWidth: 1; implicitHeight: 24; color: Theme.withAlpha(Theme.white, 0.15) }
                RowLayout {
                    spacing: 4
                    Text { textFormat: Text.PlainText; text: "Creative:"; color: Theme.secondaryText; font.pixelSize: Theme.captionSize; font.family: Theme.fontFamily }
                    Repeater {
                        model: editor.creativeTools
                        EditorToolButton {
                            required property var modelData
                            objectName: "tool_" + modelData
                            tint: editorModel.selectedTool === modelData ? editorModel.toolColor(modelData) : Theme.grayOn(Theme.buttonFill)
                            tool: modelData
                            onClicked: editorModel.chooseTool(modelData)
                        }
                    }
                }
                Rectangle { implicitWidth: 1; implicitHeight: 24; color: Theme.withAlpha(Theme.white, 0.15) }
                RowLayout {
                    visible: editorModel.isColorTool(editorModel.selectedTool)
                    spacing: 2
                    Repeater {
                        model: editor.swatches
                        AbstractButton {
                            id: swatch
                            required property var modelData
                            required property int index
                            objectName: "swatch_" + index
                            implicitWidth: 20; implicitHeight: 20
                            // A choice of one colour, reached by Tab.
                            focusPolicy: Qt.TabFocus
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            readonly property int accessibleRole: Accessible.RadioButton
                            Accessible.name: editor.swatchNames[index]
                            Accessible.onPressAction: clicked()
                            checked: Qt.colorEqual(editor.kit.selectedColor, swatch.modelData)
                            FocusRing { radius: 10 }
                            containmentMask: HitArea { target: swatch }
                            contentItem: Item {}
                            background: Rectangle {
                                anchors.centerIn: parent
                                width: 16; height: 16; radius: 8
                                color: swatch.modelData
                                // Only the chosen colour is ringed.
                                border.width: swatch.checked ? 2 : 0
                                border.color: Theme.white
                            }
                            onClicked: editorModel.pickColor(modelData)
                        }
                    }
                }
                RowLayout {
                    visible: editorModel.selectedTool === "Text"
                    spacing: 8
                    AppButton {
                        objectName: "fontMenuButton"
                        symbol: "textformat"
                        // Drawn as its symbol alone.
                        Accessible.name: "Font"
                        onClicked: fontMenu.open()
                        // The bar is at the bottom: the menu opens upwards,
                        // its two sections under their titles.
                        AppMenu {
                            id: fontMenu
                            objectName: "fontMenu"
                            y: -height - 2
                            AppMenuItem { text: "Standard"; enabled: false }
                            Repeater {
                                model: editor.fonts.filter(f => f.section === "Standard")
                                AppMenuItem { required property var modelData; text: modelData.label; markable: true; marked: editor.kit.selectedFontName === modelData.name; onTriggered: editorModel.chooseFont(modelData.name) }
                            }
                            AppMenuSeparator {}
                            AppMenuItem { text: "Handwritten"; enabled: false }
                            Repeater {
                                model: editor.fonts.filter(f => f.section === "Handwritten")
                                AppMenuItem { required property var modelData; text: modelData.label; markable: true; marked: editor.kit.selectedFontName === modelData.name; onTriggered: editorModel.chooseFont(modelData.name) }
                            }
                        }
                    }
                    Text {
                        objectName: "fontSizeText"
                        textFormat: Text.PlainText
                        text: Math.round(editor.kit.selectedFontSize)
                        color: Theme.white
                        font.family: Theme.monoFamily
                        font.pixelSize: Theme.captionSize
                        Layout.preferredWidth: 24
                    }
                    AppButton { objectName: "fontSmaller"; text: "−"; Accessible.name: "Smaller Text"; small: true; onClicked: editorModel.stepFontSize(false) }
                    AppButton { objectName: "fontLarger"; text: "+"; Accessible.name: "Larger Text"; small: true; onClicked: editorModel.stepFontSize(true) }
                    SymbolButton {
                        objectName: "textBackgroundToggle"
                        symbol: "square.fill"
                        tint: editorModel.includeTextBackground ? Theme.white : Theme.secondaryText
                        tip: "Toggle Text Background"
                        onClicked: editorModel.includeTextBackground = !editorModel.includeTextBackground
                    }
                }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "undoButton"
                    text: "Undo"
                    symbol: "arrow.uturn.backward"
                    tip: "Undo Last Action"
                    enabled: editor.kit.edit.redactionCount > 0
                    onClicked: editor.kit.edit.undoLastRedaction()
                }
            }
        }
    }

    component EditorToolButton: AbstractButton {
        id: tb
        property string tool
        property color tint
        implicitWidth: 32
        implicitHeight: 28
        // A choice of one tool, reached by Tab; the chosen one is checked.
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        readonly property int accessibleRole: Accessible.RadioButton
        Accessible.name: tool
        Accessible.onPressAction: clicked()
        checked: editor.model.selectedTool === tool
        FocusRing { radius: 6 }
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.text: tool
        ToolTip.delay: 600
        background: Rectangle { radius: 6; color: Theme.buttonFill; border.width: tb.tint === editor.kit.accentColor ? 1 : 0; border.color: tb.tint }
        contentItem: Item {
            SymbolIcon { anchors.centerIn: parent; name: editor.toolSymbols[tb.tool]; color: tb.tint; size: 16 }
        }
    }

    // The canvas: the image fitted with its margins, the areas, the live
    // preview, the selection outline and the text field.
    Component {
        id: canvasComponent
        Item {
            id: canvas
            objectName: "editorCanvas"
            anchors.fill: parent
            readonly property var lay: {
                editor.kit.edit.imageWidth; editor.kit.edit.imageHeight; editor.kit.edit.insetTop; editor.kit.edit.insetLeading; editor.kit.edit.insetBottom; editor.kit.edit.insetTrailing
                return editorModel.layout(width, height)
            }
            readonly property real s: lay.fitScale
            readonly property rect imgRect: lay.imageRect
            readonly property rect canvasRect: lay.canvasRect

            Rectangle {
                anchors.fill: parent
                color: Theme.windowBackground
                MouseArea {
                    anchors.fill: parent
                    onClicked: { editorModel.tapBackground(canvas.s, canvas.imgRect.x, canvas.imgRect.y); canvas.forceActiveFocus() }
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: !editor.kit.edit.hasImage
                text: "No Image Captured"
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
            }
            Item {
                anchors.fill: parent
                visible: editor.kit.edit.hasImage
                Rectangle {
                    visible: editor.kit.edit.hasCanvasBackground
                    x: canvas.canvasRect.x; y: canvas.canvasRect.y; width: canvas.canvasRect.width; height: canvas.canvasRect.height
                    color: editor.kit.edit.canvasBackgroundColor
                }
                Image {
                    id: editorImage
                    objectName: "editorImage"
                    x: canvas.imgRect.x; y: canvas.imgRect.y; width: canvas.imgRect.width; height: canvas.imgRect.height
                    source: editor.kit.edit.imageSource
                    cache: false
                    smooth: true
                    mipmap: true
                    fillMode: Image.Stretch
                }
                // The picture by keys: a Tab stop under the mouse's draw area.
                Item {
                    id: picture
                    objectName: "editorPicture"
                    x: drawArea.x; y: drawArea.y; width: drawArea.width; height: drawArea.height
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Canvas
                    Accessible.name: "Screenshot"
                    Accessible.description: editorModel.selectedRedactionId !== ""
                        ? editorModel.selectedAreaDescription() + ". Arrows move it, Delete removes it, Tab goes to the next shape."
                        : "Arrows move the box, Shift with the arrows sizes it, Return draws " + editorModel.selectedTool
                          + " in it. Tab goes through the shapes."
                    // Text typed in a box the keys opened: the keys come back here after.
                    property bool keyTyping: false
                    readonly property real step: 10
                    onActiveFocusChanged: if (activeFocus) editorModel.startKeyBox()
                    function arrow(event, dx, dy) {
                        const n = (event.modifiers & Qt.ControlModifier) ? 1 : step
                        if (editorModel.selectedRedactionId !== "")
                            editorModel.moveSelectedArea(dx * n, dy * n)
                        else
                            editorModel.moveKeyBox(dx * n, dy * n, (event.modifiers & Qt.ShiftModifier) !== 0)
                        event.accepted = true
                    }
                    function enter(event) {
                        event.accepted = true
                        if (editorModel.selectedRedactionId !== "") {
                            keyTyping = editorModel.editSelectedText(canvas.s, canvas.imgRect.x, canvas.imgRect.y)
                            return
                        }
                        editorModel.placeKeyBox(canvas.s, canvas.imgRect.x, canvas.imgRect.y)
                        keyTyping = editorModel.showTextInput
                    }
                    Keys.onLeftPressed: (event) => arrow(event, -1, 0)
                    Keys.onRightPressed: (event) => arrow(event, 1, 0)
                    Keys.onUpPressed: (event) => arrow(event, 0, -1)
                    Keys.onDownPressed: (event) => arrow(event, 0, 1)
                    Keys.onReturnPressed: (event) => enter(event)
                    Keys.onEnterPressed: (event) => enter(event)
                    Keys.onSpacePressed: (event) => enter(event)
                    Keys.onDeletePressed: (event) => { event.accepted = editorModel.deleteSelectedArea() }
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Backspace)
                            event.accepted = editorModel.deleteSelectedArea()
                    }
                    // Tab walks the shapes, then leaves the picture.
                    Keys.onTabPressed: (event) => { event.accepted = editorModel.selectNextArea(true) }
                    Keys.onBacktabPressed: (event) => { event.accepted = editorModel.selectNextArea(false) }
                    // Escape lets go of a chosen shape before it closes the editor.
                    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape && editorModel.selectedRedactionId !== "" }
                    Keys.onEscapePressed: (event) => { editorModel.clearSelection(); event.accepted = true }
                }
                MouseArea {
                    id: drawArea
                    objectName: "canvasDrawArea"
                    readonly property rect r: editor.kit.edit.hasCanvasBackground ? canvas.canvasRect : canvas.imgRect
                    x: r.x; y: r.y; width: r.width; height: r.height
                    preventStealing: true
                    property point press
                    property string hit: ""
                    property string mode: ""
                    function view(m) { return Qt.point(m.x + x, m.y + y) }
                    onPressed: (m) => {
                        press = view(m)
                        hit = editorModel.hitTest(press, canvas.s, canvas.imgRect.x, canvas.imgRect.y)
                        mode = "pending"
                    }
                    onPositionChanged: (m) => {
                        const p = view(m)
                        if (mode === "pending") {
                            const dist = Math.hypot(p.x - press.x, p.y - press.y)
                            if (hit !== "" && hit === editorModel.topAreaId()) {
                                if (dist >= 10)
                                    mode = "move"
                            } else if (hit === "" || dist >= 3) {
                                mode = "draw"
                            }
                        }
                        if (mode === "draw")
                            editorModel.dragChanged(press, p)
                        else if (mode === "move")
                            editorModel.moveTopArea(p.x - press.x, p.y - press.y, canvas.s)
                    }
                    onReleased: (m) => {
                        if (mode === "pending") {
                            if (hit !== "") {
                                editorModel.tapArea(hit, canvas.s, canvas.imgRect.x, canvas.imgRect.y)
                            } else {
                                editorModel.dragChanged(press, press)
                                editorModel.dragEnded(canvas.s, canvas.imgRect.x, canvas.imgRect.y)
                            }
                        } else if (mode === "draw") {
                            editorModel.dragEnded(canvas.s, canvas.imgRect.x, canvas.imgRect.y)
                        } else if (mode === "move") {
                            editorModel.endMove()
                        }
                        mode = ""
                    }
                }
                Repeater {
                    model: editor.kit.edit.redactions
                    RedactionOverlay {
                        required property var modelData
                        anchors.fill: parent
                        redaction: modelData
                        visualImageRect: canvas.imgRect
                        picture: editorImage
                    }
                }
                // The selected area's outline, 4 points outside it.
                Repeater {
                    model: editor.kit.edit.redactions
                    Rectangle {
                        required property var modelData
                        visible: modelData.id === editorModel.selectedRedactionId
                        x: canvas.imgRect.x + modelData.x * canvas.s - 4
                        y: canvas.imgRect.y + modelData.y * canvas.s - 4
                        width: modelData.width * canvas.s + 8
                        height: modelData.height * canvas.s + 8
                        radius: 4
                        color: "transparent"
                        border.width: 2
                        border.color: editor.kit.accentColor
                    }
                }
                ToolPreview { anchors.fill: parent }
                // The keys' box, its far corner marked; drawn while the picture has the keys.
                Item {
                    id: keyBox
                    objectName: "keyBox"
                    anchors.fill: parent
                    visible: picture.activeFocus && editorModel.hasKeyBox && editorModel.selectedRedactionId === ""
                    readonly property point a: Qt.point(canvas.imgRect.x + editorModel.keyStart.x * canvas.s,
                                                        canvas.imgRect.y + editorModel.keyStart.y * canvas.s)
                    readonly property point b: Qt.point(canvas.imgRect.x + editorModel.keyEnd.x * canvas.s,
                                                        canvas.imgRect.y + editorModel.keyEnd.y * canvas.s)
                    Shape {
                        anchors.fill: parent
                        ShapePath {
                            strokeWidth: 2
                            strokeColor: editor.kit.accentColor
                            strokeStyle: ShapePath.DashLine
                            dashPattern: [3, 2]
                            fillColor: "transparent"
                            PathSvg {
                                path: {
                                    const p = keyBox
                                    const x0 = Math.min(p.a.x, p.b.x), y0 = Math.min(p.a.y, p.b.y)
                                    return "M " + x0 + " " + y0 + " h " + Math.abs(p.b.x - p.a.x) + " v " + Math.abs(p.b.y - p.a.y)
                                           + " h " + (-Math.abs(p.b.x - p.a.x)) + " z"
                                }
                            }
                        }
                    }
                    Rectangle {
                        x: parent.b.x - 4; y: parent.b.y - 4; width: 8; height: 8; radius: 4
                        color: editor.kit.accentColor
                        border.color: Theme.white
                        border.width: 1
                    }
                }
                Item {
                    x: picture.x; y: picture.y; width: picture.width; height: picture.height
                    FocusRing { target: picture; radius: 4; outset: 3 }
                }
                TextField {
                    id: textField
                    objectName: "editorTextField"
                    Accessible.name: "Text"
                    readonly property rect box: {
                        editorModel.currentRect; editorModel.selectedRedactionId; editor.kit.edit.redactions
                        return editorModel.textBoxRect(canvas.s, canvas.imgRect.x, canvas.imgRect.y)
                    }
                    readonly property bool open: editorModel.selectedTool === "Text" && editorModel.showTextInput
                                                 && (editorModel.hasCurrentRect || editorModel.selectedRedactionId !== "")
                    visible: open
                    width: Math.max(100, box.width)
                    height: Math.max(30, box.height)
                    x: box.x + box.width / 2 - width / 2
                    y: box.y + box.height / 2 - height / 2
                    placeholderText: "Enter text"
                    font.pixelSize: 24
                    text: editorModel.inputText
                    onTextEdited: editorModel.inputText = text
                    onOpenChanged: {
                        if (open) {
                            forceActiveFocus()
                        } else if (picture.keyTyping) {
                            picture.keyTyping = false
                            picture.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                    onAccepted: editorModel.commitText(box, canvas.s, canvas.imgRect.x, canvas.imgRect.y)
                }
            }
        }
    }

    // The live shape of the drag in progress.
    component ToolPreview: Item {
        id: preview
        readonly property string tool: editorModel.selectedTool
        readonly property rect r: editorModel.currentRect
        readonly property color c: editor.kit.selectedColor
        visible: editorModel.hasCurrentRect || (tool === "Brush" && editorModel.currentStrokePoints.length > 0)
        Rectangle {
            visible: editorModel.hasCurrentRect && (preview.tool === "Black Box" || preview.tool === "Blur" || preview.tool === "Highlight" || preview.tool === "Eraser")
            x: preview.r.x; y: preview.r.y; width: preview.r.width; height: preview.r.height
            color: preview.tool === "Black Box" ? "black"
                 : preview.tool === "Highlight" ? Qt.rgba(preview.c.r, preview.c.g, preview.c.b, preview.c.a * 0.4)
                 : preview.tool === "Eraser" ? Qt.rgba(1, 0, 0, 0.1) : Theme.withAlpha(Theme.blue, 0.3)
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: preview.tool === "Brush" ? 4 : (preview.tool === "Text" || preview.tool === "Eraser") ? 2 : 3
                strokeColor: preview.tool === "Eraser" ? "red" : preview.c
                strokeStyle: (preview.tool === "Text" || preview.tool === "Eraser") ? ShapePath.DashLine : ShapePath.SolidLine
                dashPattern: [2.5, 2.5]
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                joinStyle: ShapePath.MiterJoin
                miterLimit: 10
                PathSvg { path: preview.svg() }
            }
        }
        // The same filled head as the drawn arrow.
        ArrowHead {
            objectName: "previewArrowHead"
            visible: preview.tool === "Arrow" && editorModel.hasCurrentRect && editorModel.hasDragEnds
            tail: editorModel.dragStart
            tip: editorModel.currentDragEnd
            color: preview.c
        }
        Text {
            visible: editorModel.hasCurrentRect && (preview.tool === "Text" || preview.tool === "Eraser")
            x: preview.r.x + preview.r.width / 2 - width / 2
            y: preview.r.y + preview.r.height / 2 - height / 2
            textFormat: Text.PlainText
            text: preview.tool === "Eraser" ? "Erase" : "Text Box"
            color: preview.tool === "Eraser" ? "red" : preview.c
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
        function svg() {
            const r = preview.r
            if (tool === "Brush") {
                const pts = editorModel.currentStrokePoints
                if (pts.length < 1) return ""
                let d = "M " + pts[0].x + " " + pts[0].y
                for (let i = 1; i < pts.length; ++i) d += " L " + pts[i].x + " " + pts[i].y
                return d
            }
            if (!editorModel.hasCurrentRect) return ""
            if (tool === "Circle" && r.width > 0 && r.height > 0) {
                const rx = r.width / 2, ry = r.height / 2
                return "M " + r.x + " " + (r.y + ry) + " a " + rx + " " + ry + " 0 1 0 " + (2 * rx) + " 0 a " + rx + " " + ry + " 0 1 0 " + (-2 * rx) + " 0"
            }
            if (tool === "Arrow" && editorModel.hasDragEnds) {
                const s = editorModel.dragStart, e = editorModel.currentDragEnd
                return "M " + s.x + " " + s.y + " L " + e.x + " " + e.y
            }
            if (tool === "Text" || tool === "Eraser")
                return "M " + (r.x + 1) + " " + (r.y + 1) + " h " + (r.width - 2) + " v " + (r.height - 2) + " h " + (2 - r.width) + " z"
            return ""
        }
    }
}
