pragma Singleton
import QtQuick

// Colours and text styles shared by every view. Views never use literal
// colours or font sizes of their own.
QtObject {
    // Brand palette
    readonly property color calmBlue: "#007AFF"
    readonly property color transparentTeal: "#4CD984"
    readonly property color themePurple: "#AF52DE"
    readonly property color symlinkIndigo: "#5E5CE6"
    readonly property color dangerRed: "#FF453A"

    // The platform's named colours (dark appearance)
    readonly property color blue: "#0A84FF"
    readonly property color cyan: "#64D2FF"
    readonly property color purple: "#BF5AF2"
    readonly property color orange: "#FF9F0A"
    readonly property color yellow: "#FFD60A"
    readonly property color green: "#30D158"
    readonly property color red: "#FF453A"
    readonly property color pink: "#FF375F"
    readonly property color indigo: "#5E5CE6"
    readonly property color teal: "#40C8E0"
    readonly property color mint: "#66D4CF"
    readonly property color gray: "#8E8E93"
    readonly property color white: "#FFFFFF"
    readonly property color black: "#000000"
    readonly property color secondaryText: Qt.rgba(1, 1, 1, 0.55)
    readonly property color windowBackground: "#1E1E1E"
    readonly property color controlBackground: "#2A2A2C"
    // The track of a switch that is off.
    readonly property color controlTrack: "#48484A"

    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // Text styles (points), as the platform's dynamic type defines them.
    readonly property string fontFamily: "Inter"
    readonly property string monoFamily: "DejaVu Sans Mono"
    readonly property int largeTitleSize: 26
    readonly property int titleSize: 22
    readonly property int title2Size: 17
    readonly property int title3Size: 15
    readonly property int headlineSize: 13
    readonly property int bodySize: 13
    readonly property int calloutSize: 12
    readonly property int subheadlineSize: 11
    readonly property int footnoteSize: 10
    readonly property int captionSize: 10
    readonly property int caption2Size: 10

    readonly property font pageTitle: Qt.font({ family: fontFamily, pixelSize: title2Size, weight: Font.Bold })
    readonly property font sectionHeader: Qt.font({ family: fontFamily, pixelSize: headlineSize, weight: Font.DemiBold })
    readonly property font itemTitle: Qt.font({ family: fontFamily, pixelSize: subheadlineSize, weight: Font.Medium })
    readonly property font metadata: Qt.font({ family: fontFamily, pixelSize: captionSize })

    function font(size, weight) { return Qt.font({ family: fontFamily, pixelSize: size, weight: weight === undefined ? Font.Normal : weight }) }
}
