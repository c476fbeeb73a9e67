/*
 * Widens the canvas around the capture and writes a legend into the widened margin. Positions are
 * measured from the capture's top left corner, so the canvas starts at minus the leading and top
 * insets, and a legend's area may have negative coordinates. Adding a legend takes its text from
 * the current screen and content types and stores it among the redactions, marked so that the next
 * one can replace it.
 */
#include "Marketing/PrivacyScreenshotKit.h"

#include "Models/Screens.h"

#include <algorithm>

namespace kv {

// The canvas around the capture and the legends laid on it.

void PrivacyScreenshotKit::growInset(const QString& side, double amount)
{
    // An unknown side leaves the copy unchanged; a negative amount shrinks the margin.
    CanvasInsets i = m_insets;
    if (side == QLatin1String("top"))
        i.top += amount;
    else if (side == QLatin1String("bottom"))
        i.bottom += amount;
    else if (side == QLatin1String("left") || side == QLatin1String("leading"))
        i.leading += amount;
    else if (side == QLatin1String("right") || side == QLatin1String("trailing"))
        i.trailing += amount;
    setCanvasInsets(i);
}

void PrivacyScreenshotKit::resetCanvas() { setCanvasInsets({}); }

void PrivacyScreenshotKit::addLegend(const QString& side)
{
    if (side == QLatin1String("right"))
        addLegend(LegendSide::right);
    else if (side == QLatin1String("bottom"))
        addLegend(LegendSide::bottom);
    else
        addLegend(LegendSide::left);
}

void PrivacyScreenshotKit::addLegend(LegendSide side)
{
    if (m_image.isNull())
        return;
    const double w = imageWidth();
    const double h = imageHeight();
    if (!m_background)
        m_background = QColor::fromRgbF(0.05f, 0.08f, 0.12f, 1.0f);
    // Takes out the earlier legend but keeps the other redactions. The margins made for it stay.
    m_redactions.removeIf([](const RedactionArea& a) { return a.isLegend; });
    const double sideWidth = std::max(w * 0.3, 400.0);
    CanvasInsets in = m_insets;
    double cw = w + in.leading + in.trailing;
    double ch = h + in.top + in.bottom;
    // A margin already wide enough is kept, so adding a legend on the same side again does not
    // widen it by another 30%.
    if (side == LegendSide::left && sideWidth > in.leading) {
        cw += sideWidth - in.leading;
        in.leading = sideWidth;
    } else if (side == LegendSide::right && sideWidth > in.trailing) {
        cw += sideWidth - in.trailing;
        in.trailing = sideWidth;
    } else if (side == LegendSide::bottom) {
        const double bottomHeight = std::max(h * 0.25, 250.0);
        if (bottomHeight > in.bottom) {
            ch += bottomHeight - in.bottom;
            in.bottom = bottomHeight;
        }
    }
    const double H1 = ch;
    const double ratio = 16.0 / 9.0;
    // Pads the short direction evenly to 16:9. A 1600 x 900 capture without insets gets a leading
    // margin of 480 for a left legend, making 2080 x 900; 2080 * 9 / 16 is 1170, so top and bottom
    // get 135 each.
    if (cw / ch < ratio) {
        const double add = (ratio * ch - cw) / 2;
        in.leading += add;
        in.trailing += add;
    } else if (cw / ch > ratio) {
        const double add = (cw * 9.0 / 16.0 - ch) / 2;
        in.top += add;
        in.bottom += add;
    }
    m_insets = in;
    const double fontSize = std::max(h / 35.0, 24.0);
    const QString text = LegendContentProvider::content(m_screenType, m_contentType);
    QRectF r;
    switch (side) {
    // With those numbers x is 40 - 480 = -440, y is 50 - 135 = -85, the width is 400 and the
    // height 900, the canvas height before padding.
    case LegendSide::left: r = QRectF(40 - in.leading, 50 - in.top, in.leading - 80, H1); break;
    case LegendSide::right: r = QRectF(w + 40, 50 - in.top, in.trailing - 80, H1); break;
    case LegendSide::bottom: r = QRectF(40 - in.leading, h + 40, w + in.leading + in.trailing - 80, in.bottom - 80); break;
    }
    RedactionArea a;
    a.rect = r;
    a.type = RedactionType::text;
    a.text = text;
    a.customColor = QColor(Qt::black);
    a.fontSize = fontSize;
    a.fontName = m_fontName;
    a.isLegend = true;
    m_redactions.append(a);
    // Sent last, so a listener finds the insets and the legend already matching.
    emit canvasChanged();
    emit redactionsChanged();
}

QString PrivacyScreenshotKit::screenTypeForTab(int tab)
{
    using LegendContentProvider::ScreenType;
    // The finder in crypto mode and the joystick test view have no legends
    // of their own.
    ScreenType t = ScreenType::dashboard;
    // Without a default case, a compiler that checks enum switches can report a Screen that has no
    // choice here.
    switch (Screens::forTab(tab).screen) {
    case Screen::systemJunk: t = ScreenType::systemJunk; break;
    case Screen::bigFiles: t = ScreenType::bigFiles; break;
    case Screen::duplicates: t = ScreenType::duplicates; break;
    case Screen::linkRegistry: t = ScreenType::tetherfold; break;
    case Screen::performance: t = ScreenType::performance; break;
    case Screen::appManager: t = ScreenType::appManager; break;
    case Screen::diskExplorer: t = ScreenType::diskExplorer; break;
    case Screen::externalDrives: t = ScreenType::externalDrives; break;
    case Screen::diskBreakdown: t = ScreenType::diskBreakdown; break;
    case Screen::flickdeck: t = ScreenType::flickdeck; break;
    case Screen::systemHygiene: t = ScreenType::systemHygiene; break;
    case Screen::importantItems: t = ScreenType::farsift; break;
    case Screen::dashboard:
    case Screen::joystick:
    case Screen::importantItemsCrypto: break;
    }
    return LegendContentProvider::rawValue(t);
}

} // namespace kv
