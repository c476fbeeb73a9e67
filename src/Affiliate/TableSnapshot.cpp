/*
 * Paints the comparison table into an image in two passes. The first measures text to fix the
 * height of the header and of each row; the second draws into boxes of exactly those heights. A
 * single painter transform turns points into pixels, so the drawing code never handles the scale
 * itself. cellHeight and drawCell therefore have to agree on fonts and mark sizes, or content
 * would spill out of its row.
 */
#include "Affiliate/TableSnapshot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kv {

namespace {

// The margin surrounds the card on all four sides; the spacing separates the three columns.
constexpr qreal kMargin = 40;
constexpr qreal kSpacing = 8;
const QColor kPage(0xF9, 0xFA, 0xFB);
const QColor kBorder(0xE5, 0xE7, 0xEB);
const QColor kHeader(0xFA, 0xFA, 0xFA);
const QColor kSub(0x8E, 0x8E, 0x93);
const QColor kMain(0x1F, 0x29, 0x37);
const QColor kGreen(0x4C, 0xD9, 0x84);
const QColor kRed(0xEF, 0x44, 0x44);
// The platform's secondary label colour on a light background.
const QColor kSecondary(60, 60, 67, 153);

// Sized in pixels, not points, so the layout does not vary with the screen's DPI. A fractional
// size is cut to a whole number.
QFont font(qreal pixels, QFont::Weight weight)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(int(pixels));
    f.setWeight(weight);
    return f;
}

// Height of the text once wrapped at `width`. The 10000 is only room to grow downwards and does
// not affect the result.
qreal textHeight(const QFont& f, const QString& text, qreal width)
{
    const QFontMetricsF m(f);
    return m.boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, text).height();
}

// Must match drawCell: a check needs 40, the diameter of its disc of radius 20. A cross spans 14
// plus a stroke of 3.4, about 17.4, and so fits in 24.
qreal cellHeight(const RowValue& v, qreal width)
{
    switch (v.kind) {
    case RowValue::Kind::Check: return 24 + 16;
    case RowValue::Kind::Cross: return 24;
    case RowValue::Kind::Text: return textHeight(font(18, QFont::Bold), v.text, width);
    }
    return 0;
}

void drawCell(QPainter& p, const QRectF& cell, const RowValue& v, bool highlight, const QColor& primary)
{
    // The tint fills only the cell box passed in, which leaves out the row's padding above and
    // below.
    if (highlight) {
        QColor tint = primary;
        tint.setAlphaF(0.05);
        p.fillRect(cell, tint);
    }
    const QPointF c = cell.center();
    switch (v.kind) {
    case RowValue::Kind::Check: {
        QColor disc = kGreen;
        disc.setAlphaF(0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(c, 20, 20);
        QPainterPath mark;
        mark.moveTo(c + QPointF(-8, 0.5));
        mark.lineTo(c + QPointF(-2.5, 6.5));
        mark.lineTo(c + QPointF(8.5, -6.5));
        p.setPen(QPen(kGreen, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(mark);
        break;
    }
    case RowValue::Kind::Cross: {
        // One outline for both strokes, filled once at half opacity: two
        // translucent strokes would darken where they cross.
        QPainterPath strokes;
        strokes.moveTo(c + QPointF(-7, -7));
        strokes.lineTo(c + QPointF(7, 7));
        strokes.moveTo(c + QPointF(7, -7));
        strokes.lineTo(c + QPointF(-7, 7));
        QPainterPathStroker stroker;
        stroker.setWidth(3.4);
        stroker.setCapStyle(Qt::RoundCap);
        QColor red = kRed;
        red.setAlphaF(0.5);
        // simplified merges the overlapping stroke outlines into one shape, so the centre is
        // painted just once.
        p.fillPath(stroker.createStroke(strokes).simplified(), red);
        break;
    }
    case RowValue::Kind::Text:
        p.setFont(font(18, QFont::Bold));
        p.setPen(highlight ? primary : kSecondary);
        p.drawText(cell, Qt::AlignCenter | Qt::TextWordWrap, v.text);
        break;
    }
}

} // namespace

QImage renderTableSnapshot(const ComparisonTableData& data, ExportSize size, qreal scale)
{
    const qreal featureW = ExportSizes::featureWidth(size);
    const qreal valueW = ExportSizes::valueWidth(size);
    // Three columns have two gaps between them. The 60 added below is 30 of padding at each side,
    // matching the 30 at which the header and rows start.
    const qreal rowContent = featureW + 2 * valueW + 2 * kSpacing;
    const qreal cardW = rowContent + 60;
    const QColor primary = TableThemes::primaryColor(data.theme);

    // Heights of the header and of every row, in points.
    const QFont headerFont = font(18, QFont::Bold);
    const QFont badgeFont = font(20, QFont::Bold);
    const qreal badgeH = QFontMetricsF(badgeFont).height() + 12;
    // The 60 is 30 above and 30 below the tallest header item; innerH takes it off again when
    // drawing.
    const qreal headerH =
        60 + std::max({QFontMetricsF(headerFont).height(), badgeH, textHeight(headerFont, data.competitorName, valueW)});
    const QFont featureFont = font(16, QFont::Medium);
    QList<qreal> rowHeights;
    qreal rowsH = 0;
    for (const ComparisonRow& r : data.rows) {
        // The 40 is 20 of padding above and below the tallest of the three cells. A row with a
        // check and short one-line texts is 40 + 40 = 80 high.
        const qreal h = 40 + std::max({textHeight(featureFont, r.feature, featureW), cellHeight(r.kestrelvaultValue, valueW),
                                       cellHeight(r.competitorValue, valueW)});
        rowHeights << h;
        rowsH += h;
    }
    const qreal contentW = cardW + 2 * kMargin;
    const qreal contentH = headerH + rowsH + 2 * kMargin;
    const qreal frameW = ExportSizes::targetWidth(size);
    // Only ever shrinks. For example, a frame of 800 with content 1000 wide gives 0.8; at scale 2
    // the image is 1600 pixels wide, and content 500 high takes 500 * 0.8 * 2 = 800 pixels.
    const qreal fit = std::min<qreal>(1.0, frameW / contentW);
    const QSize pixels(qRound(frameW * scale), std::max(1, qRound(contentH * fit * scale)));

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(kPage);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // From here on coordinates are in points. The shift that follows is in the same units, hence
    // frameW / fit: a frame of 1000 around content 600 wide moves it right by 200.
    p.scale(scale * fit, scale * fit);
    // Centred in the frame when narrower than it.
    p.translate(std::max<qreal>(0, (frameW / fit - contentW) / 2), 0);

    const QRectF card(kMargin, kMargin, cardW, headerH + rowsH);
    QPainterPath clip;
    clip.addRoundedRect(card, 20, 20);
    // Saved after the scale and shift but before the clip, so that restore removes the clip alone.
    p.save();
    p.setClipPath(clip);
    p.fillRect(card, Qt::white);

    // Header.
    const QRectF header(card.left(), card.top(), cardW, headerH);
    p.fillRect(header, kHeader);
    qreal x = header.left() + 30;
    const qreal innerTop = header.top() + 30;
    const qreal innerH = headerH - 60;
    p.setFont(headerFont);
    p.setPen(kSub);
    p.drawText(QRectF(x, innerTop, featureW, innerH), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Feature"));
    x += featureW + kSpacing;
    const QString badge = QStringLiteral("Kestrelvault\u2122");
    const qreal badgeW = QFontMetricsF(badgeFont).horizontalAdvance(badge) + 32;
    // Centred in its column and in the header's inner height; a corner radius of half the height
    // gives it fully round ends.
    const QRectF badgeRect(x + (valueW - badgeW) / 2, innerTop + (innerH - badgeH) / 2, badgeW, badgeH);
    p.setPen(Qt::NoPen);
    p.setBrush(primary);
    p.drawRoundedRect(badgeRect, badgeH / 2, badgeH / 2);
    p.setFont(badgeFont);
    p.setPen(Qt::white);
    p.drawText(badgeRect, Qt::AlignCenter, badge);
    x += valueW + kSpacing;
    p.setFont(headerFont);
    p.setPen(kSub);
    p.drawText(QRectF(x, innerTop, valueW, innerH), Qt::AlignCenter | Qt::TextWordWrap, data.competitorName);

    // Rows.
    qreal y = header.bottom();
    for (qsizetype i = 0; i < data.rows.size(); ++i) {
        const ComparisonRow& r = data.rows[i];
        // rowHeights was filled from the same list in the same order, so the index pairs each row
        // with its measured height.
        const qreal h = rowHeights[i];
        const qreal top = y + 20;
        const qreal inner = h - 40;
        qreal cx = card.left() + 30;
        p.setFont(featureFont);
        p.setPen(kMain);
        p.drawText(QRectF(cx, top, featureW, inner), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, r.feature);
        cx += featureW + kSpacing;
        drawCell(p, QRectF(cx, top, valueW, inner), r.kestrelvaultValue, true, primary);
        cx += valueW + kSpacing;
        drawCell(p, QRectF(cx, top, valueW, inner), r.competitorValue, false, primary);
        // The separator takes the last point of the row's own height, so it adds nothing to the
        // total.
        p.fillRect(QRectF(card.left(), y + h - 1, cardW, 1), kBorder);
        y += h;
    }
    // The border is centred on the card's edge, so with the clip still set its outer half would be
    // cut away.
    p.restore();
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card, 20, 20);
    // Painting has to be finished before the image is handed out.
    p.end();
    return image;
}

} // namespace kv
