import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The uninstall sheet of one application: warnings, what will be removed
// with a check box per leftover, advice for this kind of application, the
// total and the removal buttons. The flows live in UninstallSheetModel.
Item {
    id: sheet
    objectName: "uninstallSheet"

    property alias scanner: sheetModel.scanner
    property string appId
    readonly property bool busy: sheetModel.isBusy
    // Its sheet's name for screen readers.
    readonly property string heading: "Uninstall " + sheetModel.appName
    signal dismissRequested()
    // Some leftovers stayed although the app went: the screen tells it.
    signal leftoversStayed(string message)

    implicitWidth: 500
    implicitHeight: 650

    UninstallSheetModel {
        id: sheetModel
        objectName: "uninstallSheetModel"
        onLeftoversStayed: (message) => sheet.leftoversStayed(message)
        onCloseRequested: sheet.dismissRequested()
    }
    // Set once the scanner is in place, so the sheet opens on its record.
    onAppIdChanged: sheetModel.appId = appId
    Component.onCompleted: sheetModel.appId = appId

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- Header block
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: headerColumn.implicitHeight + 32
            color: Theme.withAlpha(Theme.black, 0.2)

            ColumnLayout {
                id: headerColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8

                Text {
                    objectName: "sheetTitle"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: "Uninstall " + sheetModel.appName
                    font: Theme.font(Theme.title2Size, Font.Bold)
                    color: Theme.white
                    elide: Text.ElideRight
                }

                Rectangle {
                    objectName: "runningBanner"
                    visible: sheetModel.isRunning
                    Layout.fillWidth: true
                    implicitHeight: runningRow.implicitHeight + 2 * Theme.defaultPadding
                    radius: 8
                    color: Theme.fillForWhiteText(Theme.red)
                    RowLayout {
                        id: runningRow
                        anchors.fill: parent
                        anchors.margins: Theme.defaultPadding
                        spacing: 8
                        SymbolIcon { name: "exclamationmark.triangle.fill"; color: Theme.white; size: 16 }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "App is currently running. Please quit it to continue."
                            font: Theme.font(Theme.bodySize, Font.Medium)
                            color: Theme.white
                            wrapMode: Text.WordWrap
                        }
                    }
                }

                Rectangle {
                    objectName: "adminBox"
                    visible: sheetModel.requiresAdmin
                    Layout.fillWidth: true
                    implicitHeight: adminColumn.implicitHeight + 2 * Theme.defaultPadding
                    radius: 8
                    color: Theme.withAlpha(Theme.orange, 0.2)
                    ColumnLayout {
                        id: adminColumn
                        anchors.fill: parent
                        anchors.margins: Theme.defaultPadding
                        spacing: 12
                        RowLayout {
                            spacing: 10
                            SymbolIcon { name: "lock.shield.fill"; color: Theme.orange; size: Theme.title2Size + 4 }
                            ColumnLayout {
                                spacing: 4
                                Text { textFormat: Text.PlainText; text: "Admin Password Required"; font: Theme.font(Theme.bodySize, Font.Bold); color: Theme.orange }
                                Text { textFormat: Text.PlainText; text: "This app was installed with admin privileges."; font: Theme.font(Theme.captionSize); color: Theme.white }
                                Text { textFormat: Text.PlainText; text: "Warning: Admin deletion is permanent (no Undo)."; font: Theme.font(Theme.captionSize, Font.Bold); color: Qt.lighter(Theme.destructiveText, 1.15) }
                            }
                        }
                        WideButton {
                            objectName: "adminDeleteButton"
                            tint: Theme.orange
                            symbol: "key.fill"
                            text: "Enter Admin Password to Delete"
                            enabled: !sheetModel.isBusy && !sheetModel.isAnalyzing
                            onClicked: sheetModel.removeAsAdministrator()
                        }
                    }
                }
            }
        }

        // ---- The leftover search
        LoadingState {
            objectName: "analyzingState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheetModel.isAnalyzing
            // The regular spinner at one and a half times its size.
            size: 48
            text: "Searching for leftovers..."
        }

        // ---- What will be removed
        ListView {
            id: list
            objectName: "leftoverList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !sheetModel.isAnalyzing
            clip: true
            model: sheetModel
            ScrollBar.vertical: ScrollBar {}
            header: Column {
                width: list.width
                // What goes in any case: a Tab stop of its own, so a screen
                // reader hears the bundle's path and size with the leftovers.
                Item {
                    objectName: "bundleRow"
                    width: parent.width
                    implicitHeight: bundleLayout.implicitHeight + 16
                    activeFocusOnTab: true
                    Accessible.role: Accessible.ListItem
                    Accessible.name: "Application Bundle, " + sheetModel.locationText + ", " + sheetModel.appSizeText
                    Accessible.focusable: true
                    onActiveFocusChanged: if (activeFocus) list.positionViewAtBeginning()
                    FocusRing { radius: 6 }
                    RowLayout {
                        id: bundleLayout
                        width: parent.width - 32
                        x: 16
                        height: parent.height
                        spacing: 10
                        Image {
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            source: sheetModel.iconSource
                            sourceSize.width: 64
                            sourceSize.height: 64
                            fillMode: Image.PreserveAspectFit
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text { textFormat: Text.PlainText; text: "Application Bundle"; font: Theme.font(Theme.bodySize, Font.Medium); color: Theme.white }
                            Text {
                                objectName: "bundlePath"
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: sheetModel.locationText
                                font: Theme.font(Theme.captionSize)
                                color: Theme.gray
                                elide: Text.ElideMiddle
                            }
                        }
                        Text { textFormat: Text.PlainText; text: sheetModel.appSizeText; font: Theme.font(Theme.bodySize); color: Theme.white }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    visible: list.count > 0
                    x: 16
                    topPadding: 8
                    bottomPadding: 4
                    text: "Associated Files"
                    font: Theme.font(Theme.captionSize, Font.DemiBold)
                    color: Theme.gray
                }
            }
            delegate: Item {
                id: leftoverRow
                required property int index
                required property string fileName
                required property string category
                required property bool isUserData
                required property string sizeText
                required property bool checked
                required property string path
                required property string folder
                required property bool isFolder
                width: list.width
                implicitHeight: leftoverLayout.implicitHeight + 12
                RowLayout {
                    id: leftoverLayout
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 8
                    AppCheckBox {
                        objectName: "leftoverCheck"
                        checked: leftoverRow.checked
                        enabled: !sheetModel.isBusy
                        onToggled: sheetModel.setChecked(leftoverRow.index, checked)
                        // The box has no title of its own: it ticks the file
                        // beside it, and is heard as that whole row. Reached
                        // by Tab, its row scrolls into sight.
                        Accessible.name: leftoverRow.fileName + ", " + leftoverRow.category
                                         + (leftoverRow.isUserData ? " (User Data)" : "")
                                         + ", " + leftoverRow.path + ", " + leftoverRow.sizeText
                        onActiveFocusChanged: if (activeFocus) leftoverRow.ListView.view.positionViewAtIndex(leftoverRow.index, ListView.Contain)
                    }
                    SymbolIcon { objectName: "leftoverIcon"; name: leftoverRow.isFolder ? "folder.fill" : "doc.fill"; color: Theme.gray; size: 14 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: leftoverRow.fileName
                            font: Theme.font(Theme.bodySize, Font.Medium)
                            color: Theme.white
                            elide: Text.ElideMiddle
                            ToolTip.visible: nameHover.hovered && truncated
                            ToolTip.text: leftoverRow.path
                            HoverHandler { id: nameHover }
                        }
                        Row {
                            spacing: 4
                            Text { textFormat: Text.PlainText; text: leftoverRow.category; font: Theme.font(Theme.captionSize); color: Theme.gray }
                            Text {
                                textFormat: Text.PlainText
                                visible: leftoverRow.isUserData
                                text: "(User Data)"
                                font: Theme.font(Theme.caption2Size)
                                color: Theme.orange
                            }
                            Text { textFormat: Text.PlainText; text: "· " + leftoverRow.folder; font: Theme.font(Theme.captionSize); color: Theme.gray }
                        }
                    }
                    Text { textFormat: Text.PlainText; text: leftoverRow.sizeText; font: Theme.font(Theme.bodySize); color: Theme.secondaryText }
                }
            }
        }

        // ---- Bottom block
        Rectangle {
            Layout.fillWidth: true
            visible: !sheetModel.isAnalyzing
            implicitHeight: bottomColumn.implicitHeight + 32
            color: Theme.withAlpha(Theme.black, 0.1)

            ColumnLayout {
                id: bottomColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    // The application's own uninstaller.
                    ColumnLayout {
                        objectName: "uninstallerAdvice"
                        visible: sheetModel.advice === "uninstaller"
                        Layout.fillWidth: true
                        spacing: 8
                        AdviceBox {
                            symbol: "checkmark.shield.fill"
                            tint: Theme.green
                            title: "Official Uninstaller Detected"
                            inset: Theme.defaultPadding
                            text: "We found an official uninstaller inside the app. This is the safest way to remove it."
                            textColor: Theme.white
                            backgroundAlpha: 0.1
                        }
                        WideButton {
                            objectName: "launchUninstallerButton"
                            visible: !sheetModel.uninstallerLaunched
                            tint: Theme.green
                            symbol: "macwindow.badge.plus"
                            text: "Launch Official Uninstaller"
                            onClicked: sheetModel.launchUninstaller()
                        }
                        WideButton {
                            objectName: "refreshListButton"
                            visible: sheetModel.uninstallerLaunched
                            tint: Theme.blue
                            symbol: "arrow.clockwise"
                            text: "Uninstallation Complete? Refresh List"
                            onClicked: sheetModel.refreshListAndClose()
                        }
                        Text {
                            visible: sheetModel.showMoveToTrash
                            textFormat: Text.PlainText
                            Layout.topMargin: 4
                            text: "Or use the standard method below:"
                            font: Theme.font(Theme.captionSize)
                            color: Theme.gray
                        }
                    }

                    AdviceBox {
                        objectName: "appStoreAdvice"
                        visible: sheetModel.advice === "appStore"
                        symbol: "bag.fill"
                        symbolSize: 16
                        tint: Theme.blue
                        title: "App Store Application"
                        text: "This app is from the App Store. It is safe to move it to the Trash."
                        textColor: Theme.gray
                    }

                    AdviceBox {
                        objectName: "standardAdvice"
                        visible: sheetModel.advice === "standard"
                        symbol: "trash.circle.fill"
                        tint: Theme.blue
                        title: "Standard Uninstall"
                        text: "This app behaves like a standard desktop app. It is safe to simply move it to the Trash."
                        textColor: Theme.secondaryText
                        tip: "Tip: Uncheck items above to preserve local projects or app settings."
                    }

                    AdviceBox {
                        objectName: "packageAdvice"
                        visible: sheetModel.advice === "flatpak" || sheetModel.advice === "debian"
                        symbol: "shippingbox.fill"
                        tint: Theme.blue
                        title: sheetModel.adviceTitle
                        text: sheetModel.adviceText
                        textColor: Theme.secondaryText
                        tip: "Tip: Uncheck items above to preserve local projects or app settings."
                    }

                    Rectangle { Layout.fillWidth: true; height: 1; color: Theme.withAlpha(Theme.white, 0.12) }

                    // Anchored, so the total ends at the right edge whatever its
                    // length (a row layout here could keep an older, shorter width).
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: Math.max(totalLabel.implicitHeight, totalSize.implicitHeight)
                        Text {
                            textFormat: Text.PlainText
                            id: totalLabel
                            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                            text: "Total to remove:"
                            font: Theme.font(Theme.bodySize, Font.Medium)
                            color: Theme.white
                        }
                        Text {
                            id: totalSize
                            objectName: "totalSize"
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            textFormat: Text.PlainText
                            text: sheetModel.totalSizeText
                            font: Theme.font(Theme.title3Size, Font.Bold)
                            color: Theme.red
                        }
                    }
                }

                AnnouncedText {
                    objectName: "errorMessage"
                    drawn: sheetModel.errorMessage !== ""
                    Layout.fillWidth: true
                    text: sheetModel.errorMessage
                    font: Theme.font(Theme.calloutSize)
                    color: Theme.red
                    wrapMode: Text.WordWrap
                }

                RowLayout {
                    visible: sheetModel.isBusy
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8
                    LoadingIndicator { size: 16; running: sheetModel.isBusy }
                    Text { textFormat: Text.PlainText; text: sheetModel.busyText; font: Theme.font(Theme.calloutSize); color: Theme.gray }
                }

                WideButton {
                    objectName: "moveToTrashButton"
                    visible: sheetModel.showMoveToTrash
                    tint: Theme.red
                    text: sheetModel.moveToTrashText
                    enabled: !sheetModel.isRunning && !sheetModel.isBusy
                    onClicked: sheetModel.performUninstall()
                }

                AppButton {
                    objectName: "cancelButton"
                    Layout.alignment: Qt.AlignHCenter
                    style: "plain"
                    tint: Theme.gray
                    text: "Cancel"
                    enabled: !sheetModel.isBusy
                    onClicked: sheetModel.close()
                }
            }
        }
    }

    AppAlert {
        objectName: "packageConfirm"
        title: "Remove " + sheetModel.appName + " with apt-get?"
        message: sheetModel.packageConfirmText
        cancelText: "Cancel"
        acceptText: "Remove"
        destructive: true
        shown: sheetModel.showPackageConfirm
        onAccepted: sheetModel.confirmPackageRemoval()
        onClosed: sheetModel.showPackageConfirm = false
    }

    // A prominent button across the sheet, its title centred.
    component WideButton: AppButton {
        Layout.fillWidth: true
        style: "prominent"
        leftPadding: Math.max(14, (width - implicitContentWidth) / 2)
        rightPadding: leftPadding
        topPadding: 8
        bottomPadding: 8
    }

    // A tinted box with a symbol, a bold title and a paragraph of caption text.
    component AdviceBox: Rectangle {
        id: box
        property string symbol
        property real symbolSize: Theme.title2Size + 4
        property color tint
        // Blue reads too faintly on its own tint; a lighter shade keeps it blue.
        property color titleColor: Theme.contrast(tint, Theme.windowBackground) >= 5 ? tint : Qt.lighter(tint, 1.25)
        property string title
        // One paragraph: a fixed text, not a list a Repeater would rebuild
        // inside the layout each time it changes.
        property string text
        property color textColor
        property string tip
        property real backgroundAlpha: 0.1
        property real inset: 8
        Layout.fillWidth: true
        implicitHeight: boxRow.implicitHeight + 2 * inset
        radius: 8
        color: Theme.withAlpha(tint, backgroundAlpha)
        RowLayout {
            id: boxRow
            anchors.fill: parent
            anchors.margins: box.inset
            spacing: 10
            SymbolIcon { Layout.alignment: Qt.AlignTop; name: box.symbol; color: box.tint; size: box.symbolSize }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text { textFormat: Text.PlainText; text: box.title; font: Theme.font(Theme.bodySize, Font.Bold); color: box.titleColor }
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: box.text
                    font: Theme.font(Theme.captionSize)
                    color: box.textColor
                    wrapMode: Text.WordWrap
                }
                Text {
                    visible: box.tip !== ""
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    textFormat: Text.PlainText
                    text: box.tip
                    font: Theme.font(Theme.caption2Size)
                    color: Theme.gray
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
