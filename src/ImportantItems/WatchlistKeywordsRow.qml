pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The watch keywords of the full header: a title line with the deep-engine
// switch, select all and clear all, the crypto switch, the eye of crypto
// mode and the keyword manager's gear; below it the keyword chips.
ColumnLayout {
    id: keywordsRow
    objectName: "watchlistKeywordsRow"
    required property ImportantItemsViewModel vm
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        Text { textFormat: Text.PlainText; text: "Watchlist Keywords"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize, Font.Bold) }
        Item { Layout.fillWidth: true }

        Rectangle {
            implicitWidth: controls.implicitWidth + 32
            implicitHeight: controls.implicitHeight + 16
            radius: 12
            color: Theme.withAlpha(Theme.white, 0.05)
            RowLayout {
                id: controls
                anchors.centerIn: parent
                spacing: 16

                // The label, then its switch.
                RowLayout {
                    spacing: 4
                    SymbolIcon {
                        name: "magnifyingglass.circle.fill"
                        color: keywordsRow.vm.useDeepSearch ? Theme.cyan : Theme.secondaryText
                        size: 11
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "DEEP ENGINE"
                        color: keywordsRow.vm.useDeepSearch ? Theme.cyan : Theme.secondaryText
                        font: Theme.font(Theme.caption2Size, Font.Bold)
                    }
                    AppSwitch {
                        id: deepSwitch
                        objectName: "deepEngineSwitch"
                        Accessible.name: "Deep Engine"
                        checked: keywordsRow.vm.useDeepSearch
                        // Without the style's padding the small track fills its
                        // cell, so the capsule's spacing runs from the track itself.
                        padding: 0
                        scale: 0.7
                        Layout.leftMargin: 4
                        Layout.preferredWidth: indicator.implicitWidth * 0.7
                        Layout.preferredHeight: indicator.implicitHeight * 0.7
                        onToggled: {
                            keywordsRow.vm.useDeepSearch = checked
                            checked = Qt.binding(() => keywordsRow.vm.useDeepSearch)
                        }
                    }
                }
                Rectangle { objectName: "deepEngineDivider"; implicitWidth: 1; implicitHeight: 16; color: Theme.withAlpha(Theme.white, 0.1) }
                RowLayout {
                    spacing: 12
                    AppButton {
                        objectName: "selectAllKeywords"
                        style: "plain"
                        text: "SELECT ALL"
                        tint: Qt.lighter(Theme.blue, 1.1)
                        font: Theme.font(Theme.caption2Size, Font.Bold)
                        onClicked: keywordsRow.vm.selectAllKeywords()
                    }
                    AppButton {
                        objectName: "clearAllKeywords"
                        style: "plain"
                        text: "CLEAR ALL"
                        tint: Qt.lighter(Theme.blue, 1.1)
                        font: Theme.font(Theme.caption2Size, Font.Bold)
                        onClicked: keywordsRow.vm.clearAllKeywords()
                    }
                    AbstractButton {
                        id: cryptoSwitch
                        objectName: "cryptoSwitch"
                        readonly property bool on: keywordsRow.vm.isCryptoMode
                        hoverEnabled: true
                        leftPadding: 8; rightPadding: 8; topPadding: 4; bottomPadding: 4
                        focusPolicy: Qt.TabFocus
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Accessible.role: Accessible.Button
                        Accessible.name: on ? "EXIT CRYPTO" : "CRYPTO"
                        Accessible.onPressAction: clicked()
                        FocusRing { radius: 6 }
                        containmentMask: HitArea { target: cryptoSwitch }
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: on ? "Exit Crypto Mode and return to normal keywords"
                                         : "Crypto Mode: Search for Bitcoin, wallets, seed phrases, etc."
                        contentItem: RowLayout {
                            spacing: 4
                            Text { textFormat: Text.PlainText; text: "🔐"; font: Theme.font(Theme.caption2Size) }
                            Text {
                                textFormat: Text.PlainText
                                text: cryptoSwitch.on ? "EXIT CRYPTO" : "CRYPTO"
                                color: cryptoSwitch.on ? Theme.white : Theme.orange
                                font: Theme.font(Theme.caption2Size, Font.Bold)
                            }
                        }
                        background: Rectangle {
                            radius: 6
                            color: cryptoSwitch.on ? Theme.fillForWhiteText(Theme.orange) : Theme.withAlpha(Theme.orange, 0.15)
                        }
                        onClicked: keywordsRow.vm.toggleCryptoMode()
                    }
                    AbstractButton {
                        id: eye
                        objectName: "maskEyeButton"
                        visible: keywordsRow.vm.isCryptoMode
                        readonly property bool masked: keywordsRow.vm.vault.isResultsMasked
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Accessible.role: Accessible.Button
                        Accessible.name: ToolTip.text
                        Accessible.onPressAction: clicked()
                        FocusRing { radius: width / 2 }
                        padding: 6
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: masked ? "Reveal sensitive results (requires consent)" : "Hide sensitive results"
                        contentItem: SymbolIcon {
                            name: eye.masked ? "eye.slash.fill" : "eye.fill"
                            color: eye.masked ? Theme.secondaryText : Theme.green
                            size: 14
                        }
                        background: Rectangle {
                            radius: width / 2
                            color: eye.masked ? Theme.withAlpha(Theme.white, 0.1) : Theme.withAlpha(Theme.green, 0.2)
                        }
                        onClicked: keywordsRow.vm.vault.toggleMask()
                    }
                }
                Rectangle { implicitWidth: 1; implicitHeight: 16; color: Theme.withAlpha(Theme.white, 0.1) }
                AbstractButton {
                    id: gear
                    objectName: "manageKeywordsButton"
                    hoverEnabled: true
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Accessible.role: Accessible.Button
                    Accessible.name: "Manage Keywords"
                    Accessible.onPressAction: clicked()
                    FocusRing { radius: width / 2 }
                    padding: 6
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Manage Keywords"
                    contentItem: SymbolIcon { name: "gearshape.fill"; color: Theme.secondaryText; size: 14 }
                    background: Rectangle { radius: width / 2; color: Theme.withAlpha(Theme.white, 0.1) }
                    onClicked: keywordsRow.vm.keywordManager.showingKeywordManager = true
                }
            }
        }
    }

    // Chips in as many equal columns of at least 70 points as fit (a longer
    // keyword is cut short); scrolls past 75 points. The chips are made anew
    // whenever a keyword is ticked (typing into an empty search unticks them
    // all), so they stand in a positioner: Qt's GridLayout went on measuring
    // the freed ones.
    ScrollView {
        id: chipScroll
        objectName: "keywordChipGrid"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(75, grid.implicitHeight + 4)
        contentWidth: availableWidth
        contentHeight: grid.implicitHeight + 4
        clip: true
        ScrollBar.vertical.policy: contentHeight > height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        // Settled after the chips are placed: the Grid places them at once
        // when its columns change, and a bar that narrowed it in the same
        // turn would set its width again while it is being set.
        property real barWidth: 0
        Binding {
            target: chipScroll
            property: "barWidth"
            value: chipScroll.contentHeight > chipScroll.height ? chipScroll.ScrollBar.vertical.width + 4 : 0
            delayed: true
        }
        Grid {
            id: grid
            y: 2
            width: chipScroll.availableWidth - chipScroll.barWidth
            columns: Math.max(1, Math.floor((width + columnSpacing) / (70 + columnSpacing)))
            rowSpacing: 6
            columnSpacing: 8
            Repeater {
                model: keywordsRow.vm.keywordChips
                KeywordChip {
                    required property var modelData
                    // Whole pixels: fractions added up past the row's end and
                    // cut the last chip short.
                    width: Math.floor((grid.width - (grid.columns - 1) * grid.columnSpacing) / grid.columns)
                    keyword: modelData.keyword
                    selected: modelData.selected
                    verticalInset: 3
                    onClicked: keywordsRow.vm.toggleKeyword(modelData.keyword)
                }
            }
        }
    }
}
