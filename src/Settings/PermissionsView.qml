import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The access step: checks that the folders the scans read can be listed,
// reports each one, and lets the user go on or skip.
WizardStep {
    id: step
    objectName: "permissionsStep"
    spacing: 25
    margin: 40
    // A panel too short for the whole step closes the gaps first.
    leastSpacing: 8

    PermissionsViewModel { id: vm }
    // Gray at 0.3 on the wizard's black, lightened only as far as it needs to read.
    readonly property color buildLineColor: Theme.readableOn(Qt.tint(Theme.black, Theme.withAlpha(Theme.gray, 0.3)), Theme.black)
    Component.onCompleted: vm.recheckPermission()

    component NumberedRow: RowLayout {
        id: numberedRow
        property int number
        property color tint: Theme.blue
        property string text
        property bool strong: false
        spacing: 8
        Rectangle {
            implicitWidth: 18; implicitHeight: 18; radius: 9; color: Theme.fillForWhiteText(parent.tint)
            Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: numberedRow.number; color: Theme.white; font: Theme.font(Theme.captionSize, Font.Bold) }
        }
        Text { textFormat: Text.PlainText; text: parent.text; color: Theme.white; font: Theme.font(Theme.bodySize, parent.strong ? Font.DemiBold : Font.Normal) }
    }

    SymbolIcon {
        Layout.alignment: Qt.AlignHCenter
        name: vm.hasFullDiskAccess ? "checkmark.shield.fill" : "lock.shield.fill"
        color: vm.hasFullDiskAccess ? Theme.green : Theme.blue
        size: 64
    }
    Text {
        objectName: "permissionsTitle"
        Layout.alignment: Qt.AlignHCenter
        textFormat: Text.PlainText
        text: vm.hasFullDiskAccess ? "Permissions Granted!" : "Grant Permissions"
        color: Theme.white
        font: Theme.font(Theme.largeTitleSize, Font.Bold)
    }
    Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        text: vm.hasFullDiskAccess ? "Every folder Kestrelvault scans can be read. You're all set!"
                                   : "Kestrelvault acts as a real disk utility. To find and clean files across your entire system, it needs to read the folders listed below."
        color: vm.hasFullDiskAccess ? Theme.green : Theme.secondaryText
        font: Theme.font(Theme.bodySize)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    ColumnLayout {
        visible: !vm.hasFullDiskAccess
        Layout.alignment: Qt.AlignHCenter
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: steps.implicitWidth + 24
            implicitHeight: steps.implicitHeight + 24
            radius: 10
            color: Theme.withAlpha(Theme.gray, 0.1)
            ColumnLayout {
                id: steps
                anchors.centerIn: parent
                spacing: 10
                NumberedRow { number: 1; text: "Give your user read access to each folder marked ⛔️ below." }
                NumberedRow { number: 2; text: "Click 'Restart App' to apply changes."; tint: Theme.orange; strong: true }
            }
        }
        AppButton {
            objectName: "restartAppButton"
            Layout.alignment: Qt.AlignHCenter
            style: "prominent"
            tint: Theme.orange
            symbol: "arrow.clockwise"
            text: "Restart App"
            busy: vm.isRestarting
            enabled: !vm.isRestarting
            onClicked: vm.restartApp()
        }
        Text {
            visible: vm.restartError !== ""
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: vm.restartError
            color: Theme.red
            font: Theme.font(Theme.captionSize)
        }
        Rectangle {
            visible: vm.hasChecked
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: status.implicitWidth + 16
            implicitHeight: status.implicitHeight + 16
            radius: 8
            color: Theme.withAlpha(Theme.red, 0.1)
            RowLayout {
                id: status
                anchors.centerIn: parent
                spacing: 8
                SymbolIcon { name: "xmark.circle.fill"; color: Theme.red; size: 14 }
                Text { textFormat: Text.PlainText; text: "Not granted yet"; color: Theme.red; font: Theme.font(Theme.bodySize) }
                Text { objectName: "lastCheckText"; textFormat: Text.PlainText; text: "(checked " + vm.lastCheckText + ")"; color: Theme.secondaryText; font: Theme.font(Theme.captionSize) }
            }
        }
    }
    Item { Layout.fillHeight: true }
    AppButton {
        objectName: "continueButton"
        visible: vm.hasFullDiskAccess
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 300
        style: "prominent"
        large: true
        leftPadding: Theme.defaultPadding; rightPadding: Theme.defaultPadding
        topPadding: Theme.defaultPadding; bottomPadding: Theme.defaultPadding
        tint: Theme.green
        text: "Continue"
        focus: vm.hasFullDiskAccess
        onClicked: step.nextAction()
    }
    ColumnLayout {
        visible: !vm.hasFullDiskAccess
        Layout.alignment: Qt.AlignHCenter
        spacing: 12
        AppButton {
            objectName: "checkAgainButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 300
            style: "prominent"
            large: true
            leftPadding: Theme.defaultPadding; rightPadding: Theme.defaultPadding
            topPadding: Theme.defaultPadding; bottomPadding: Theme.defaultPadding
            tint: Theme.blue
            fillOpacity: 0.8
            symbol: "arrow.clockwise"
            text: "Check Again"
            busy: vm.isChecking
            enabled: !vm.isChecking
            focus: !vm.hasFullDiskAccess
            onClicked: vm.recheckPermission()
        }
        AppButton {
            objectName: "skipButton"
            Layout.alignment: Qt.AlignHCenter
            style: "plain"
            tint: Theme.destructiveText
            text: "Skip for now (Limited Functionality)"
            onClicked: step.nextAction()
        }
    }
    component ReportColumn: TextEdit {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
        color: Theme.gray
        font: Theme.font(Theme.caption2Size)
        padding: 8
        wrapMode: Text.WordWrap
        readOnly: true
        selectByMouse: true
        activeFocusOnTab: false
    }
    // The report, its lines in two columns so that the step fits its panel.
    Rectangle {
        id: reportBox
        readonly property var lines: vm.debugLog.trim().split("\n")
        readonly property int half: Math.ceil(lines.length / 2)
        visible: vm.debugLog !== "" && !vm.hasFullDiskAccess
        Layout.fillWidth: true
        implicitHeight: report.implicitHeight
        radius: 6
        color: Theme.withAlpha(Theme.black, 0.3)
        RowLayout {
            id: report
            objectName: "accessReport"
            width: parent.width
            spacing: 0
            // Two fixed columns whose texts change in place (a Repeater over
            // the halves would rebuild them inside the layout at each report).
            ReportColumn { text: reportBox.lines.slice(0, reportBox.half).join("\n") }
            ReportColumn { text: reportBox.lines.slice(reportBox.half).join("\n") }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 10
        AppButton { objectName: "backButton"; style: "plain"; tint: Theme.secondaryText; text: "Back"; onClicked: step.backAction() }
        Item { Layout.fillWidth: true }
        Text { objectName: "buildLine"; textFormat: Text.PlainText; text: vm.buildLine; color: step.buildLineColor; font: Theme.font(Theme.caption2Size) }
    }
}
