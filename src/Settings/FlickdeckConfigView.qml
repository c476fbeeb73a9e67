import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The swipe directions step: left and right are fixed; up and down are
// chosen here and kept different.
WizardStep {
    id: step
    objectName: "flickdeckStep"


    component Tile: ColumnLayout {
        property string symbol
        property color tint
        property string label
        spacing: 6
        SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: parent.symbol; color: parent.tint; size: 32 }
        Text { objectName: "gestureLabel"; Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText; text: parent.label; color: Theme.white; font: Theme.font(Theme.subheadlineSize, Font.Bold) }
        Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "(Fixed)"; color: Theme.secondaryText; font: Theme.font(Theme.caption2Size) }
    }
    component DirectionPicker: ColumnLayout {
        id: dir
        property string symbol
        property color tint
        property string label
        property bool up
        property string value
        property var options
        spacing: 8
        SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: dir.symbol; color: dir.tint; size: 28 }
        Text { Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText; text: dir.label; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Bold) }
        AppPicker {
            objectName: dir.up ? "swipeUpPicker" : "swipeDownPicker"
            label: dir.label
            // Named with its direction, and the choice without its emoji.
            Accessible.name: dir.label + ": " + (currentIndex >= 0 ? dir.options[currentIndex].name : "")
            Layout.preferredWidth: 160
            textRole: "label"
            model: dir.options
            currentIndex: dir.options ? dir.options.findIndex(o => o.value === dir.value) : -1
            onActivated: (index) => WizardPreferences.setSwipeAction(dir.up, dir.options[index].value)
        }
    }

    StepHeader {
        symbol: "hand.draw.fill"
        symbolColor: Theme.green
        title: "Flickdeck Setup"
        subtitle: "Sort your files with a swipe. Customize your gestures."
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 12
        Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Swipe Gestures"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
        Rectangle {
            objectName: "fixedGesturesBox"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: fixed.implicitWidth + 2 * Theme.defaultPadding
            implicitHeight: fixed.implicitHeight + 2 * Theme.defaultPadding
            radius: 10
            color: Theme.withAlpha(Theme.white, 0.05)
            RowLayout {
                id: fixed
                anchors.centerIn: parent
                spacing: 40
                Tile { symbol: "arrow.left.circle.fill"; tint: Theme.red; label: "🗑️ Delete" }
                Tile { symbol: "arrow.right.circle.fill"; tint: Theme.green; label: "✅ Keep" }
            }
        }
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 12
        Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Customize Vertical Swipes"; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
        Rectangle {
            objectName: "verticalGesturesBox"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: vertical.implicitWidth + 2 * Theme.defaultPadding
            implicitHeight: vertical.implicitHeight + 2 * Theme.defaultPadding
            radius: 10
            color: Theme.withAlpha(Theme.gray, 0.1)
            RowLayout {
                id: vertical
                anchors.centerIn: parent
                spacing: 30
                DirectionPicker {
                    up: true
                    symbol: "arrow.up.circle.fill"
                    tint: Theme.blue
                    label: "Swipe Up"
                    value: Settings.flickdeckActionUp
                    options: [
                        { label: "📦 Move to External", name: "Move to External", value: "Tetherfold" },
                        { label: "📂 Tidyloom", name: "Tidyloom", value: "Tidyloom" },
                        { label: "⏭️ Decide Later", name: "Decide Later", value: "Skip" }
                    ]
                }
                DirectionPicker {
                    up: false
                    symbol: "arrow.down.circle.fill"
                    tint: Theme.orange
                    label: "Swipe Down"
                    value: Settings.flickdeckActionDown
                    options: [
                        { label: "📂 Tidyloom", name: "Tidyloom", value: "Tidyloom" },
                        { label: "📦 Move to External", name: "Move to External", value: "Tetherfold" },
                        { label: "⏭️ Decide Later", name: "Decide Later", value: "Skip" }
                    ]
                }
            }
        }
    }
    Item { Layout.fillHeight: true }
    StepNavigation {
        takeFocus: true
        forwardText: "Finish Configuration"
        onForward: step.nextAction()
        onBack: step.backAction()
    }
}
