import QtQuick
import Kestrelvault
import Kestrelvault.Core

// The kit's camera button over the main window's lower trailing corner.
CaptureMenuButton {
    objectName: "inAppCaptureButton"
    diameter: 50
    glyphSize: 22
}
