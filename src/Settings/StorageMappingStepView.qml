import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The storage mapping step: the large home folders, the target drive, and
// the run that moves the chosen folders there, leaving links behind.
WizardStep {
    id: step
    objectName: "storageMappingStep"
    // It holds the keyboard itself while its scan runs (the list takes it
    // once rows show): a screen reader hears the step, a group named by
    // its title, meanwhile.
    Accessible.role: Accessible.Grouping
    Accessible.name: step.sandbox ? "Storage Mapping Sandbox" : "Guided Storage Mapping"
    spacing: 20
    margin: 40

    StorageMappingViewModel {
        id: vm
        onErrorRaised: (message) => {
            errorAlert.message = message
            errorAlert.open()
        }
        onMappingFinished: step.nextAction()
    }
    Component.onCompleted: vm.scanForCandidates()

    // The list takes the focus when it first shows, so a first Space ticks
    // or unticks a folder and never starts moving every folder at once.
    property bool listFocused: false
    function focusList() {
        if (listFocused || !activeFocus || vm.isScanning || vm.isMapping || candidateRows.count === 0)
            return
        const first = candidateRows.itemAt(0) as MappingRow
        if (!first)
            return
        listFocused = true
        first.box.forceActiveFocus(Qt.TabFocusReason)
    }
    // Once the rows of a change are made.
    Timer { id: focusListSoon; interval: 0; onTriggered: step.focusList() }
    Connections {
        target: vm
        function onStateChanged() { focusListSoon.restart() }
        function onCandidatesChanged() { focusListSoon.restart() }
    }
    onActiveFocusChanged: focusListSoon.restart()

    readonly property bool sandbox: Settings.isMappingSandboxMode

    // Target drive card
    Rectangle {
        visible: vm.hasTargetHealth
        Layout.fillWidth: true
        implicitHeight: targetRow.implicitHeight + 32
        radius: 12
        color: Theme.withAlpha(Theme.blue, 0.1)
        border.color: Theme.over(Theme.withAlpha(Theme.blue, 0.3), color)
        RowLayout {
            id: targetRow
            anchors.fill: parent
            anchors.margins: 16
            spacing: 16
            SymbolIcon { name: "externaldrive.fill"; color: Theme.blue; size: 36 }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Text { textFormat: Text.PlainText; text: "Target Drive"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
                Text { objectName: "targetDriveName"; textFormat: Text.PlainText; text: vm.targetName; color: Theme.white; font: Theme.font(Theme.title2Size, Font.Bold); elide: Text.ElideMiddle; Layout.fillWidth: true }
                Text { objectName: "targetDriveFree"; textFormat: Text.PlainText; text: vm.targetFreeText; color: Theme.green; font: Theme.font(Theme.subheadlineSize) }
            }
            RowLayout {
                visible: DemoDataService.marketingMode
                SymbolIcon { name: "shield.fill"; color: step.sandbox ? Theme.green : Theme.gray; size: 16 }
                AppSwitch {
                    objectName: "sandboxSwitch"
                    Accessible.name: "Sandbox Mode"
                    checked: Settings.isMappingSandboxMode
                    tint: Theme.green
                    onToggled: Settings.isMappingSandboxMode = checked
                }
            }
        }
    }

    SymbolIcon {
        Layout.alignment: Qt.AlignHCenter
        name: step.sandbox ? "shield.fill" : "shippingbox.and.arrow.backward.fill"
        color: step.sandbox ? Theme.green : Theme.blue
        size: 48
    }
    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: step.sandbox ? "Storage Mapping Sandbox" : "Guided Storage Mapping"
            color: Theme.white
            font: Theme.font(Theme.title2Size, Font.Bold)
        }
        Text {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: step.sandbox ? "Test the mapping experience with dummy data.\nNo real files will be moved."
                               : "Select large folders to move to your external drive.\nThey will remain accessible on this computer via Tetherfold™."
            color: Theme.secondaryText
            font: Theme.font(Theme.subheadlineSize)
            horizontalAlignment: Text.AlignHCenter
        }
    }

    LoadingState {
        objectName: "mappingScanState"
        visible: vm.isScanning
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 12
        text: step.sandbox ? "Generating sandbox candidates..." : "Scanning your home directory..."
        font: Theme.font(Theme.captionSize)
    }
    // Mapping
    ColumnLayout {
        visible: !vm.isScanning && vm.isMapping
        Layout.fillHeight: true
        Layout.alignment: Qt.AlignHCenter
        spacing: 20
        Item { Layout.fillHeight: true }
        ProgressBar { objectName: "mappingProgress"; Layout.preferredWidth: 300; Layout.alignment: Qt.AlignHCenter; from: 0; to: 1; value: vm.mappingProgress }
        Text { objectName: "mappingMessage"; Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText; text: vm.mappingMessage; color: Theme.white; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: step.sandbox ? "SIMULATING MOVE (Registry protected)" : "This may take a while depending on folder size."
            color: step.sandbox ? Theme.green : Theme.secondaryText
            font: Theme.font(Theme.captionSize, step.sandbox ? Font.Bold : Font.Normal)
        }
        Item { Layout.fillHeight: true }
    }
    // The list
    ColumnLayout {
        visible: !vm.isScanning && !vm.isMapping
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        Layout.maximumWidth: 550
        Layout.fillHeight: true
        spacing: 10
        Text {
            Layout.leftMargin: 5
            textFormat: Text.PlainText
            text: step.sandbox ? "Sandbox Candidates" : "Recommended Folders"
            color: Theme.white
            font: Theme.font(Theme.headlineSize, Font.DemiBold)
        }
        Rectangle {
            objectName: "mappingList"
            Layout.fillWidth: true
            // As tall as its rows where the step has the room; shorter, its
            // rows scroll, so the buttons below keep their place.
            Layout.fillHeight: true
            Layout.preferredHeight: rows.implicitHeight + 20
            Layout.maximumHeight: rows.implicitHeight + 20
            Layout.minimumHeight: Math.min(rows.implicitHeight + 20, 90)
            radius: 10
            color: Theme.withAlpha(Theme.controlBackground, 0.5)
            FocusScrollView {
                id: rowScroller
                anchors.fill: parent
                anchors.margins: 10
                contentWidth: availableWidth
                clip: true
            ColumnLayout {
                id: rows
                width: rowScroller.availableWidth
                spacing: 8
                Repeater {
                    id: candidateRows
                    // Rows kept by path, so a ticked box keeps its row and its focus.
                    model: KeyedListModel { keyRole: "path"; rows: vm.candidates }
                    delegate: MappingRow {
                        required property var modelData
                        required property int index
                        candidate: modelData
                        onToggled: (on) => vm.setSelected(index, on)
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    visible: vm.candidates.length === 0
                    Layout.fillWidth: true
                    text: "No folder in your home is larger than 100 MB."
                    color: Theme.secondaryText
                    font: Theme.font(Theme.captionSize)
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            }
        }
        RowLayout {
            Layout.topMargin: 5
            RowLayout {
                visible: vm.spaceRuleFails
                spacing: 4
                SymbolIcon { name: "exclamationmark.triangle.fill"; color: Theme.red; size: 12 }
                Text { textFormat: Text.PlainText; text: "Insufficient space on target drive"; color: Theme.red; font: Theme.font(Theme.captionSize) }
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "totalReclaim"
                textFormat: Text.PlainText
                text: vm.totalReclaimText
                color: vm.spaceRuleFails ? Theme.red : Theme.green
                font: Theme.font(Theme.headlineSize, Font.DemiBold)
            }
        }
        Item { Layout.fillHeight: true; Layout.preferredHeight: 0 }
    }
    RowLayout {
        visible: !vm.isScanning && !vm.isMapping
        Layout.fillWidth: true
        Layout.bottomMargin: 20
        spacing: 20
        AppButton { objectName: "backButton"; style: "plain"; tint: Theme.secondaryText; text: "Back"; onClicked: step.backAction() }
        Item { Layout.fillWidth: true }
        AppButton { objectName: "skipMappingButton"; style: "plain"; tint: Theme.secondaryText; text: "Skip for Now"; onClicked: step.nextAction() }
        AppButton {
            objectName: "mapButton"
            Layout.preferredWidth: 300
            style: "prominent"
            large: true
            leftPadding: Theme.defaultPadding
            rightPadding: Theme.defaultPadding
            topPadding: Theme.defaultPadding
            bottomPadding: Theme.defaultPadding
            fadeWhenDisabled: true
            text: step.sandbox ? "Test Mapping Flow" : (vm.spaceRuleFails ? "Insufficient Space" : "Map & Link Selected Folders")
            tint: step.sandbox ? Theme.green : (vm.spaceRuleFails ? Theme.gray : Theme.blue)
            enabled: vm.canStart
            onClicked: vm.startMapping()
        }
    }

    AppAlert {
        id: errorAlert
        objectName: "mappingErrorAlert"
        title: "Mapping Error"
        acceptText: "OK"
    }
}
