import QtQuick
import Kestrelvault
import Kestrelvault.Core

// The kit's camera button over the main window's lower trailing corner.
// It is never part of a picture of the window: it steps aside while the
// marketing kit grabs the window or runs its script.
CaptureMenuButton {
    objectName: "inAppCaptureButton"
    readonly property bool outOfPicture: ScreenshotService.isGrabbing || MarketingRun.isRunning
    diameter: 50
    glyphSize: 22
    opacity: outOfPicture ? 0 : 1
    enabled: !outOfPicture
}
