import QtQuick
import QtQuick.Templates as T

// Keeps a popup's contents hidden of their own while it is closed, not only
// through its hidden frame. An item that goes hands its children to no
// parent, and a child hidden only by its parent then counts as shown: as a
// closed alert, sheet or menu went with its screen, a screen reader heard
// its controls appear. Hidden of their own, they stay hidden as they go.
Binding {
    property T.Popup popup
    target: popup ? popup.contentItem : null
    property: "visible"
    value: popup !== null && popup.visible
}
