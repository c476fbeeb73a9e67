/*
 * Lays out and paints a marketing picture of 1920 × 1080 points: a panel of texts at the left,
 * right or bottom and a rounded, shadowed screenshot in the remaining part. compose() does the
 * measuring: it shrinks texts, grows a footer if needed and places each text. layout() returns
 * that geometry and render() paints from the same result, so the two agree. Coordinates stay in
 * points throughout; the output scale is applied only by the painter.
 */
#include "Marketing/SmartLegend.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <memory>

namespace kv {

AssetTheme AssetTheme::kestrelvault()
{
    return {QStringLiteral("Kestrelvault (Dark)"), QColor(0x0F, 0x17, 0x2A), QColor(0x06, 0xB6, 0xD4), Qt::white,
            QColor(0x8E, 0x8E, 0x93), QStringLiteral("kestrelvault.app"), {}, 0.35, 30};
}

AssetTheme AssetTheme::marrowlark()
{
    return {QStringLiteral("Marrowlark (Maroon)"), QColor(0x2D, 0x0A, 0x14), QColor(0xFF, 0x40, 0x81), Qt::white,
            QColor::fromRgbF(1, 1, 1, 0.7f), QStringLiteral("marrowlark.app"), {}, 0.35, 30};
}

// The match is exact, and any other name, an empty one included, falls back to the Kestrelvault
// theme.
AssetTheme AssetTheme::named(const QString& name)
{
    return name == marrowlark().name ? marrowlark() : kestrelvault();
}

// The first non-empty line becomes the headline and the rest the body. "Title\n\nA\nB" gives
// "Title" and "A\nB", because blank lines are dropped; text without any line gets the placeholder
// headline and an empty body.
ScreenshotContext legendContextFrom(const QString& eyebrow, const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString headline = lines.isEmpty() ? QStringLiteral("New Legend") : lines.takeFirst();
    return {eyebrow, headline, lines.join(QLatin1Char('\n'))};
}

namespace SmartLegendRenderer {

namespace {
constexpr QSizeF kFrame(1920, 1080);

// Starting sizes of the panel. compose() may replace the bottom one with a taller footer, while
// the side panels keep their size.
QRectF panelRect(PrivacyScreenshotKit::LegendSide side)
{
    switch (side) {
    case PrivacyScreenshotKit::LegendSide::left: return QRectF(0, 0, 400, 1080);
    case PrivacyScreenshotKit::LegendSide::right: return QRectF(1520, 0, 400, 1080);
    case PrivacyScreenshotKit::LegendSide::bottom: return QRectF(0, 730, 1920, 350);
    }
    return {};
}

// The complement of panelRect(): 400 + 1520 fill the width and 730 + 350 the height, so the two
// functions must change together.
QRectF partRect(PrivacyScreenshotKit::LegendSide side)
{
    switch (side) {
    case PrivacyScreenshotKit::LegendSide::left: return QRectF(400, 0, 1520, 1080);
    case PrivacyScreenshotKit::LegendSide::right: return QRectF(0, 0, 1520, 1080);
    case PrivacyScreenshotKit::LegendSide::bottom: return QRectF(0, 0, 1920, 730);
    }
    return {};
}

// Sizes are set in pixels, not font points, so the layout does not vary with the screen's density.
// A size of 42 at scale 0.95 is 39.9 and rounds to 40; the lower bound of 1 is there because Qt
// rejects a pixel size of zero.
QFont systemFont(double size, QFont::Weight weight, bool mono = false)
{
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("Inter"));
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(weight);
    return f;
}

// One text of the panel laid out as plain text (never markup) within
// `width`; `extraLineSpacing` points are added between its lines.
std::unique_ptr<QTextDocument> textBlock(const QString& text, const QFont& font, double width,
                                         double extraLineSpacing = 0)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(font);
    // Without the default margin the document's size is that of its text alone, which the stacking
    // arithmetic depends on.
    doc->setDocumentMargin(0);
    QTextOption opt;
    // Breaks inside a word when it is wider than the panel, so a long address or name cannot run
    // out of its column.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(opt);
    doc->setPlainText(text);
    // The spacing is a block format, so it has to be merged after setPlainText(), which replaces
    // the document's contents.
    if (extraLineSpacing > 0) {
        QTextCursor all(doc.get());
        all.select(QTextCursor::Document);
        QTextBlockFormat spaced;
        spaced.setLineHeight(extraLineSpacing, QTextBlockFormat::LineDistanceHeight);
        all.mergeBlockFormat(spaced);
    }
    doc->setTextWidth(width);
    return doc;
}

// The texts of the panel at `fontScale` of their sizes, stacked from the
// panel's top: eyebrow, headline, body (12 apart), then the address at
// least 40 below (the column's 20 on each side of its flexible space).
struct Stack {
    std::unique_ptr<QTextDocument> eyebrow, headline, body, url;
    double contentHeight = 0; // eyebrow to body
    double urlHeight = 0;
    // With texts 300 high and an address 17 high this gives 357; without an address the 40 gap
    // goes too.
    double height() const { return contentHeight + (urlHeight > 0 ? 40 + urlHeight : 0); }
};

// Wraps each text at the given scale and adds up the heights. The gaps of 12 and 40 do not shrink
// with the scale, only the fonts, letter spacing and line spacing do.
Stack stackTexts(const ScreenshotContext& context, const QString& websiteUrl, double width, double fontScale)
{
    Stack s;
    QFont eyebrowFont = systemFont(14 * fontScale, QFont::Bold, true);
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 2 * fontScale);
    s.eyebrow = textBlock(context.eyebrow, eyebrowFont, width);
    s.headline = textBlock(context.headline, systemFont(42 * fontScale, QFont::ExtraBold), width);
    s.body = textBlock(context.body, systemFont(18 * fontScale, QFont::Medium), width, 6 * fontScale);
    s.url = textBlock(websiteUrl, systemFont(14 * fontScale, QFont::DemiBold), width);
    double y = 0;
    for (const QTextDocument* d : {s.eyebrow.get(), s.headline.get(), s.body.get()}) {
        // An empty document still measures one line high, so it is skipped explicitly and takes no
        // gap either. The address's height is forced to 0 below for the same reason.
        if (d->isEmpty())
            continue;
        if (y > 0)
            y += 12;
        y += d->size().height();
    }
    s.contentHeight = y;
    s.urlHeight = websiteUrl.isEmpty() ? 0 : s.url->size().height();
    return s;
}

// Takes the smaller of the two ratios, so the whole shot fits with its proportions kept. A 1920 ×
// 1080 shot in an area of 1440 × 1000 has ratios 0.75 and about 0.93, giving 1440 × 810, centred.
// Small shots are enlarged. An empty shot gives a zero-sized rectangle, which render() checks for.
QRectF fitInto(const QRectF& area, QSizeF shot)
{
    if (shot.isEmpty())
        return QRectF(area.center(), QSizeF(0, 0));
    const double s = std::min(area.width() / shot.width(), area.height() / shot.height());
    const QSizeF fitted(shot.width() * s, shot.height() * s);
    return QRectF(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2, fitted.width(),
                  fitted.height());
}

// Keeps the laid-out documents beside the geometry, because render() draws those very documents
// instead of wrapping the texts again.
struct Composition {
    LegendLayout layout;
    Stack stack;
};

Composition compose(const AssetTheme& theme, const ScreenshotContext& context, PrivacyScreenshotKit::LegendSide side)
{
    using Side = PrivacyScreenshotKit::LegendSide;
    Composition c;
    LegendLayout& l = c.layout;
    l.panel = panelRect(side);
    // The 80 is the 40 margin on both sides: texts wrap at 320 in a side panel and at 1840 in a
    // footer.
    const double width = l.panel.width() - 80;
    // A footer grows upwards to hold its texts, as far as half the picture;
    // past that, and at a side, the texts get smaller until they fit.
    const double most = side == Side::bottom ? kFrame.height() / 2 - 80 : l.panel.height() - 80;
    // The height limit is 1000 at a side and 460 in a footer, which is half the picture less its
    // margins.
    double scale = 1;
    c.stack = stackTexts(context, theme.websiteUrl, width, scale);
    // Every step lays the texts out again, since smaller letters also wrap differently. The lower
    // bound of about 0.2 ends the loop even for texts that still do not fit.
    while (c.stack.height() > most && scale > 0.2) {
        scale -= 0.05;
        c.stack = stackTexts(context, theme.websiteUrl, width, scale);
    }
    l.fontScale = scale;
    // Texts up to 270 high fit the standard footer of 350. A stack of 400 needs 480, so the panel
    // then starts at 600 and still reaches the picture's foot.
    if (side == Side::bottom && c.stack.height() + 80 > l.panel.height()) {
        const double h = std::min(kFrame.height() / 2, std::ceil(c.stack.height() + 80));
        l.panel = QRectF(0, kFrame.height() - h, kFrame.width(), h);
    }
    // Derived from the final panel, so it must come after the growth above: a footer of 480 leaves
    // 1920 × 600 for the screenshot.
    l.part = side == Side::left    ? QRectF(l.panel.right(), 0, kFrame.width() - l.panel.width(), kFrame.height())
             : side == Side::right ? QRectF(0, 0, l.panel.left(), kFrame.height())
                                   : QRectF(0, 0, kFrame.width(), l.panel.top());
    const QRectF inner = l.panel.adjusted(40, 40, -40, -40);
    double y = inner.top();
    // render() finds each document by these names, so a renamed or added text has to be changed
    // there as well.
    const std::pair<const char*, const QTextDocument*> blocks[] = {
        {"eyebrow", c.stack.eyebrow.get()}, {"headline", c.stack.headline.get()}, {"body", c.stack.body.get()}};
    for (const auto& [name, doc] : blocks) {
        if (doc->isEmpty())
            continue;
        // The same gap rule as in stackTexts(); if they differed, the height tested for fitting
        // would not be the height used.
        if (y > inner.top())
            y += 12;
        // The box is as wide as the wrapped text needs, which can be less than the column.
        l.texts.append({QString::fromLatin1(name), QRectF(inner.left(), y, doc->idealWidth(), doc->size().height())});
        y += doc->size().height();
    }
    // The address stands at the panel's foot, or below the body where the
    // texts take the whole panel.
    if (c.stack.urlHeight > 0)
        l.texts.append({QStringLiteral("url"), QRectF(inner.left(), inner.bottom() - c.stack.urlHeight,
                                                      c.stack.url->idealWidth(), c.stack.urlHeight)});
    return c;
}

void drawDocument(QPainter& p, const QTextDocument& doc, QPointF at, const QColor& color)
{
    // The texts carry no colour of their own, so the palette's text colour decides it. The layout
    // draws from the origin, hence the translation.
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, color);
    p.save();
    p.translate(at);
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
}
} // namespace

LegendLayout layout(const AssetTheme& theme, const ScreenshotContext& context, PrivacyScreenshotKit::LegendSide side)
{
    return compose(theme, context, side).layout;
}

// Answers for the standard panel sizes, without looking at any texts. A 1920 × 1080 shot beside a
// left panel lands at (440, 135) and measures 1440 × 810. Where a footer may have grown, the part
// returned by layout() is the one that reflects it.
QRectF screenshotFrame(PrivacyScreenshotKit::LegendSide side, QSizeF shot)
{
    return fitInto(partRect(side).adjusted(40, 40, -40, -40), shot);
}

QImage render(const AssetTheme& theme, const ScreenshotContext& context, const QImage& screenshot, bool includeBorder,
              PrivacyScreenshotKit::LegendSide side, double scale)
{
    // Scale 2 gives 3840 × 2160 pixels. A size of zero or a failed allocation leaves the image
    // null, and the caller gets a null image back.
    QImage out(int(kFrame.width() * scale), int(kFrame.height() * scale), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.fill(theme.backgroundColor);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on everything is drawn in points, so fonts and margins need no scaling of their
    // own.
    p.scale(scale, scale);

    const Composition c = compose(theme, context, side);
    QImage shot = screenshot;
    // Changes only this function's copy; the caller's image keeps its pixel ratio.
    shot.setDevicePixelRatio(1.0);
    const QRectF frame = fitInto(c.layout.part.adjusted(40, 40, -40, -40), QSizeF(shot.size()));
    // Without a screenshot the frame is empty, and only the background and the texts are painted.
    if (!frame.isEmpty()) {
        QPainterPath rounded;
        rounded.addRoundedRect(frame, 12, 12);
        // A soft shadow: layered translucent copies of the shape, offset down-left.
        for (int i = 10; i >= 1; --i) {
            // Drawn from the widest layer inwards: i = 10 grows the shape by 30 at an alpha of
            // about 0.005, i = 1 by 3 at about 0.045. The layers overlap, so the shadow darkens
            // towards the shot.
            QPainterPath s;
            const double grow = 30.0 * i / 10.0;
            s.addRoundedRect(frame.translated(-10, 10).adjusted(-grow, -grow, grow, grow), 12 + grow, 12 + grow);
            p.fillPath(s, QColor::fromRgbF(0, 0, 0, 0.5f / 10.0f * (1.0f - float(i) / 11.0f)));
        }
        // The rounded clip applies to the image only. Restoring before the border matters because
        // the 4-wide line is centred on the edge and would lose its outer half.
        p.save();
        p.setClipPath(rounded);
        p.drawImage(frame, shot);
        p.restore();
        if (includeBorder) {
            QColor col = theme.accentColor;
            col.setAlphaF(col.alphaF() * 0.5);
            p.setPen(QPen(col, 4));
            p.setBrush(Qt::NoBrush);
            p.drawPath(rounded);
        }
    }
    // The panel's own fill keeps the shot's shadow off its texts.
    p.fillRect(c.layout.panel, theme.backgroundColor);

    // The address is fainter than the body: a secondary colour of alpha 0.7 gives 0.35.
    QColor url = theme.textColorSecondary;
    url.setAlphaF(url.alphaF() * 0.5);
    for (const LegendLayout::Text& t : c.layout.texts) {
        // A name that matches none of the three is treated as the address, here and in the colour
        // choice below.
        const QTextDocument* doc = t.name == QLatin1String("eyebrow")    ? c.stack.eyebrow.get()
                                   : t.name == QLatin1String("headline") ? c.stack.headline.get()
                                   : t.name == QLatin1String("body")     ? c.stack.body.get()
                                                                         : c.stack.url.get();
        const QColor color = t.name == QLatin1String("eyebrow")    ? theme.accentColor
                             : t.name == QLatin1String("headline") ? theme.textColorPrimary
                             : t.name == QLatin1String("body")     ? theme.textColorSecondary
                                                                   : url;
        drawDocument(p, *doc, t.box.topLeft(), color);
    }
    // Painting has to end before the image's pixel ratio is set and the image is returned.
    p.end();
    out.setDevicePixelRatio(1.0);
    return out;
}

} // namespace SmartLegendRenderer

} // namespace kv
