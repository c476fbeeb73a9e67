import QtQuick
import Kestrelvault
import Kestrelvault.Core

// A self-contained 44-point capture button for any screen or panel.
CaptureMenuButton {
    objectName: "floatingCaptureButton"
    diameter: 44
    glyphSize: 20
    shadowOpacity: 0.33
    shadowOffsetY: 0
    hoverScale: 1.0
}
