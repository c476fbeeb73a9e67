import QtQuick
import QtQuick.Controls
import Kestrelvault

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    visible: true
    width: 1280
    height: 720
    minimumWidth: 1280
    minimumHeight: 720
    title: "Kestrelvault"
    color: "black"

    ContentView {
        anchors.fill: parent
    }
}
