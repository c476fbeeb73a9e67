pragma Singleton
import QtQuick
import Kestrelvault

// The colours the performance view model names ("green", "red", …), as the
// theme's colours; a name it does not know is gray.
QtObject {
    function named(name) {
        switch (name) {
        case "green": return Theme.green
        case "yellow": return Theme.yellow
        case "orange": return Theme.orange
        case "red": return Theme.red
        case "blue": return Theme.blue
        case "cyan": return Theme.cyan
        case "purple": return Theme.purple
        case "white": return Theme.white
        default: return Theme.gray
        }
    }
}
