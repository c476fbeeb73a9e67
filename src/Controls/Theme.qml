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
    readonly property color brown: "#AC8E68"
    readonly property color gray: "#8E8E93"
    readonly property color white: "#FFFFFF"
    readonly property color black: "#000000"
    readonly property color secondaryText: Qt.rgba(1, 1, 1, 0.55)
    readonly property color windowBackground: "#1E1E1E"
    readonly property color controlBackground: "#2A2A2C"
    // The track of a switch that is off.
    readonly property color controlTrack: "#48484A"

    // The shared controls (menus, pickers, alerts, buttons). Every text on
    // these fills reads at a contrast of at least 4.5:1.
    readonly property color menuBackground: "#252527"
    readonly property color menuBorder: Qt.rgba(1, 1, 1, 0.14)
    // Behind white text: the hovered menu entry, a selected segment, the
    // default button of an alert.
    readonly property color selectionFill: "#0A5FD6"
    // Selected text in the previews, laid over the text's own marks.
    readonly property color textSelection: Qt.rgba(blue.r, blue.g, blue.b, 0.6)
    readonly property color destructiveFill: "#D0302A"
    // Green behind white text (badges that confirm a choice).
    readonly property color successFill: "#1F7A35"
    // The red of a destructive menu entry on the menu background.
    readonly property color destructiveText: "#FF6961"
    // Links and plain blue buttons on the cards and panels.
    readonly property color linkText: "#419CFF"
    readonly property color disabledText: "#98989D"
    readonly property color buttonFill: "#3A3A3C"
    readonly property color alertBackground: "#2C2C2E"
    // Behind a sheet's gray labels (the platform's gray reads on it at 4.5:1).
    readonly property color sheetBackground: "#232325"
    // The focus ring (FocusRing): light on the dark window and the cards,
    // with a dark line inside that keeps it apart from any fill, the blue
    // of a selection included.
    readonly property color focusRing: "#8CCBFF"
    readonly property color focusRingInner: Qt.rgba(0, 0, 0, 0.8)

    // The platform's materials (dark appearance), as VisualEffectView draws
    // them: a translucent tint over the blur of what lies behind, the
    // thicker the material the denser. Even the thinnest keeps white text
    // readable (4.5:1) over a white page.
    readonly property color ultraThinMaterial: Qt.rgba(0.15, 0.15, 0.16, 0.7)
    readonly property color thinMaterial: Qt.rgba(0.15, 0.15, 0.16, 0.78)
    readonly property color regularMaterial: Qt.rgba(0.14, 0.14, 0.15, 0.85)
    readonly property color thickMaterial: Qt.rgba(0.13, 0.13, 0.14, 0.92)
    // The heads-up display window's material: dark and nearly opaque.
    readonly property color hudMaterial: Qt.rgba(0.11, 0.11, 0.12, 0.9)
    // A material by its name ("ultraThin", "thin", "regular", "thick",
    // "hudWindow"): the tint laid over the blur.
    function materialTint(name) {
        switch (name) {
        case "ultraThin": return ultraThinMaterial
        case "thin": return thinMaterial
        case "thick": return thickMaterial
        case "hudWindow": return hudMaterial
        default: return regularMaterial
        }
    }
    // Where no blur can be drawn: the tint made opaque, so that nothing
    // behind reads through the material. Text on a material is coloured for
    // this fill.
    function materialFill(name) {
        const t = materialTint(name)
        return Qt.rgba(t.r, t.g, t.b, 1)
    }

    // `c` drawn at opacity `a`: a colour that is already translucent keeps
    // its own alpha under the new one, as a view's opacity does.
    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, c.a * a) }

    // `top` laid over `bottom` (source over), as one colour. A Rectangle
    // draws its border beside its fill, not on it: a translucent border
    // given as lying on its own fill is drawn in this colour, or it blends
    // with whatever is behind the rectangle and can vanish there.
    function over(top, bottom) {
        const a = top.a + bottom.a * (1 - top.a)
        if (a <= 0)
            return Qt.rgba(0, 0, 0, 0)
        const mix = (t, b) => (t * top.a + b * bottom.a * (1 - top.a)) / a
        return Qt.rgba(mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a)
    }

    // WCAG relative luminance and contrast, for fills that carry white text.
    function luminance(c) {
        const f = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b)
    }
    function contrast(a, b) {
        const la = luminance(a), lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    // `c`, darkened just enough for white text on it to read (4.5:1).
    function fillForWhiteText(c) {
        let fill = Qt.rgba(c.r, c.g, c.b, 1)
        for (let i = 0; i < 12 && contrast(fill, white) < 4.5; ++i)
            fill = Qt.darker(fill, 1.08)
        return fill
    }

    // `c` as text on `background` (opaque), lightened towards white only as
    // far as it needs to read there (4.5:1); a colour that already reads is
    // returned as it is. The lift is the least that still reads once drawn:
    // in 8-bit channels, with the two levels that blending a small glyph's
    // strokes may take off it, and through `opacity` (1 unless given) when
    // the text is drawn faded over `background`.
    function readableOn(c, background, opacity) {
        const o = opacity === undefined ? 1 : opacity
        const t = Qt.rgba(c.r, c.g, c.b, 1)
        const drawn = l => over(Qt.rgba(l.r, l.g, l.b, o), background)
        if (contrast(drawn(t), background) >= 4.5)
            return t
        const lifted = k => {
            const up = v => Math.min(255, Math.ceil((v + k * (1 - v)) * 255 - 1e-9)) / 255
            return Qt.rgba(up(t.r), up(t.g), up(t.b), 1)
        }
        const reads = l => contrast(drawn(Qt.rgba(Math.max(0, l.r - 2 / 255), Math.max(0, l.g - 2 / 255),
                                                  Math.max(0, l.b - 2 / 255), 1)), background) >= 4.5
        let lo = 0, hi = 1
        for (let i = 0; i < 20; ++i) {
            const mid = (lo + hi) / 2
            if (reads(lifted(mid)))
                hi = mid
            else
                lo = mid
        }
        return lifted(hi)
    }
    // The platform's gray as text on `background`, lifted only where it must be.
    function grayOn(background, opacity) { return readableOn(gray, background, opacity) }
    // The secondary colour (white at 0.55) as text on `background`.
    function secondaryOn(background) { return readableOn(over(secondaryText, background), background) }
    // The label of a capsule drawn in its own colour: `c` on `c` at `alpha`
    // over `under`, lightened only as far as it needs to read.
    function capsuleLabel(c, under, alpha) {
        return readableOn(c, Qt.tint(under, withAlpha(c, alpha === undefined ? 0.3 : alpha)))
    }

    // The platform's default padding, margin and inset, where a view gives
    // no number of its own.
    readonly property int defaultPadding: 16

    // Text styles (points), as the platform's dynamic type defines them.
    readonly property string fontFamily: "Inter"
    readonly property string monoFamily: "DejaVu Sans Mono"
    readonly property string emojiFamily: "Noto Color Emoji"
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

    // A colour named in a table of ours ("blue", "mint"): one of the
    // platform's named colours above, and gray for any other name, so a
    // name the palette lacks never draws black or transparent.
    function named(name) {
        switch (name) {
        case "blue": return blue
        case "cyan": return cyan
        case "purple": return purple
        case "orange": return orange
        case "yellow": return yellow
        case "green": return green
        case "red": return red
        case "pink": return pink
        case "indigo": return indigo
        case "teal": return teal
        case "mint": return mint
        case "brown": return brown
        case "white": return white
        case "black": return black
        default: return gray
        }
    }
}
