pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault
import Kestrelvault.Core

// The restricted data vault: covers the whole finder until the user
// confirms the three statements and proves with the account's password that
// they own this computer. Where the password cannot be checked, the vault
// stays shut and says why.
Rectangle {
    id: overlay
    objectName: "privacyConsentOverlay"
    required property ImportantItemsViewModel vm
    color: Theme.withAlpha(Theme.black, 0.96)
    // What the grey texts really lie on: the card and the button over this
    // veil over the finder's black.
    readonly property color veil: Theme.over(color, Theme.black)

    // Nothing under the vault can be reached.
    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(600, parent.width - 2 * Theme.defaultPadding)
        spacing: 30

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "hand.raised.fill"
            color: Theme.red
            glowColor: Theme.withAlpha(Theme.red, 0.5)
            glowRadius: 10
            size: 60
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: "RESTRICTED ACCESS"
                color: Theme.white
                font: Qt.font({ family: Theme.monoFamily, pixelSize: 32, weight: Font.ExtraBold, letterSpacing: 2 })
            }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: vaultLabel.implicitWidth + 32
                implicitHeight: vaultLabel.implicitHeight + 8
                radius: 4
                color: Theme.withAlpha(Theme.red, 0.1)
                Text {
                    textFormat: Text.PlainText
                    id: vaultLabel
                    anchors.centerIn: parent
                    text: "SENSITIVE DATA VAULT"
                    color: Theme.red
                    font: Theme.font(Theme.headlineSize, Font.DemiBold)
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 60
            radius: 12
            color: Theme.withAlpha(Theme.white, 0.05)
            ColumnLayout {
                id: card
                anchors { fill: parent; margins: 30 }
                spacing: 20
                Text {
                    objectName: "vaultStatement"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: "This application area is restricted. It performs deep system scans that include sensitive identity documents, tax records, crypto assets, etc."
                    color: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.white, 0.05), overlay.veil))
                    font: Theme.font(Theme.bodySize)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.withAlpha(Theme.white, 0.2) }
                ColumnLayout {
                    spacing: 12
                    Repeater {
                        model: ["I am the legal owner of this device.", "I have authorization to access these files.",
                                "I assume full responsibility for this data."]
                        RowLayout {
                            id: pointRow
                            required property string modelData
                            spacing: 8
                            SymbolIcon { name: "checkmark.shield.fill"; color: Theme.withAlpha(Theme.white, 0.9); size: 14 }
                            Text { textFormat: Text.PlainText; text: pointRow.modelData; color: Theme.withAlpha(Theme.white, 0.9); font: Theme.font(Theme.calloutSize) }
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 20
            AbstractButton {
                id: logOutButton
                objectName: "vaultLogOutButton"
                implicitWidth: 140
                padding: Theme.defaultPadding
                text: "LOG OUT"
                focusPolicy: Qt.TabFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                FocusRing { radius: 10 }
                contentItem: Text { objectName: "vaultLogOutTitle"; textFormat: Text.PlainText; text: logOutButton.text; color: Theme.grayOn(Theme.over(Theme.withAlpha(Theme.white, 0.1), overlay.veil)); horizontalAlignment: Text.AlignHCenter; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                background: Rectangle { radius: 10; color: Theme.withAlpha(Theme.white, 0.1); }
                onClicked: overlay.vm.logOut()
            }
            AbstractButton {
                id: confirmButton
                objectName: "vaultConfirmButton"
                implicitWidth: 140
                padding: Theme.defaultPadding
                text: "I CONFIRM"
                focusPolicy: Qt.TabFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                FocusRing { radius: 10 }
                contentItem: Text { textFormat: Text.PlainText; text: confirmButton.text; color: Theme.white; horizontalAlignment: Text.AlignHCenter; font: Theme.font(Theme.headlineSize, Font.DemiBold) }
                background: Item {
                    SoftShadow { anchors.fill: parent; color: Theme.withAlpha(Theme.red, 0.4); radius: 10; cornerRadius: 10 }
                    Rectangle { anchors.fill: parent; radius: 10; color: Theme.destructiveFill }
                }
                onClicked: overlay.vm.vault.authenticateUser()
            }
        }
        Text {
            objectName: "vaultUnavailableText"
            visible: text !== ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: overlay.vm.vault.authenticationUnavailableReason
            color: Theme.orange
            font: Theme.font(Theme.calloutSize)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }

    // Our own password prompt: the account's password, checked by the system.
    Popup {
        id: prompt
        objectName: "ownerPasswordPrompt"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        width: 420
        padding: 20
        // A screen reader names the dialog by its headline.
        readonly property string title: overlay.vm.vault.authenticationReason
        readonly property bool shown: overlay.vm.vault.isPasswordPromptShown
        onShownChanged: shown ? open() : close()
        onOpened: { password.text = ""; password.forceActiveFocus() }
        onClosed: if (overlay.vm.vault.isPasswordPromptShown) overlay.vm.vault.cancelPasswordPrompt()
        readonly property HiddenWhileClosed contentHidden: HiddenWhileClosed { popup: prompt }
        Overlay.modal: Rectangle { color: Theme.withAlpha(Theme.black, 0.45) }
        background: Rectangle { color: Theme.alertBackground; radius: 12; border.color: Theme.menuBorder }

        function submit() {
            if (password.text === "" || overlay.vm.vault.isAuthenticating)
                return
            overlay.vm.vault.submitPassword(password.text)
            password.text = ""
        }

        contentItem: ColumnLayout {
            spacing: 12
            SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "lock.fill"; color: Theme.white; size: 32 }
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: overlay.vm.vault.authenticationReason
                color: Theme.white
                font: Theme.font(Theme.headlineSize, Font.Bold)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Enter your password to allow this."
                color: Theme.grayOn(Theme.alertBackground)
                font: Theme.font(Theme.calloutSize)
                horizontalAlignment: Text.AlignHCenter
            }
            PasswordField {
                id: password
                objectName: "ownerPasswordField"
                FocusRing { radius: 6; whileTyping: true }
                Layout.fillWidth: true
                placeholderText: "Password"
                Accessible.name: "Password"
                placeholderTextColor: Theme.gray
                color: Theme.white
                font: Theme.font(Theme.bodySize)
                enabled: !overlay.vm.vault.isAuthenticating
                onAccepted: prompt.submit()
                background: Rectangle {
                    implicitHeight: 28
                    radius: 6
                    color: Theme.withAlpha(Theme.black, 0.35)
                    border.color: password.activeFocus ? Theme.calmBlue : Theme.withAlpha(Theme.white, 0.12)
                }
            }
            AnnouncedText {
                objectName: "ownerPasswordError"
                Layout.fillWidth: true
                text: overlay.vm.vault.authenticationError
                color: Theme.destructiveText
                font: Theme.font(Theme.calloutSize)
                horizontalAlignment: Text.AlignHCenter
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                LoadingIndicator { size: 16; visible: overlay.vm.vault.isAuthenticating }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "ownerPasswordCancel"
                    text: "Cancel"
                    onClicked: overlay.vm.vault.cancelPasswordPrompt()
                }
                AppButton {
                    objectName: "ownerPasswordOK"
                    text: "OK"
                    style: "prominent"
                    enabled: password.text !== "" && !overlay.vm.vault.isAuthenticating
                    onClicked: prompt.submit()
                }
            }
        }
    }
}
