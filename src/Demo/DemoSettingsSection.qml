import QtQuick
import Kestrelvault

// The demo section of the settings' General tab.
Item {
    implicitHeight: 40
    implicitWidth: 400
}
