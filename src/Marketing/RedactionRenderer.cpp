/*
 * Draws a captured picture and its areas onto a new canvas with optional margins, background and
 * border. render checks the size, maps image points to canvas pixels and paints the areas in list
 * order, so a later one lies over an earlier one. Text goes through drawText and fontFromName, and
 * a blur area works directly on the canvas pixels through three rounds of boxPass. Geometry is
 * scaled by hand, so the canvas gets its device pixel ratio only after painting ends.
 */
#include "Marketing/RedactionRenderer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QtMath>

#include <limits>
#include <vector>

namespace kv::RedactionRenderer {

namespace {

// One pass of a box blur along rows (horizontal) or columns, edges clamped.
void boxPass(QImage& img, const QRect& r, int radius, bool horizontal)
{
    const int len = horizontal ? r.width() : r.height();
    const int lines = horizontal ? r.height() : r.width();
    if (len <= 0 || radius <= 0)
        return;
    // Holds the line's original values, since results are written back into the image while later
    // windows still need the old pixels.
    std::vector<quint32> line(static_cast<size_t>(len));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto px = [&](int i) -> quint32& {
            const int x = horizontal ? r.x() + i : r.x() + l;
            const int y = horizontal ? r.y() + l : r.y() + i;
            return reinterpret_cast<quint32*>(img.scanLine(y))[x];
        };
        for (int i = 0; i < len; ++i)
            line[size_t(i)] = px(i);
        auto at = [&](int i) { return line[size_t(std::clamp(i, 0, len - 1))]; };
        qint64 sum[4] = {0, 0, 0, 0};
        for (int i = -radius; i <= radius; ++i) {
            const quint32 v = at(i);
            for (int c = 0; c < 4; ++c)
                sum[c] += (v >> (8 * c)) & 0xFF;
        }
        // The window slides by adding the pixel that enters and subtracting the one that leaves,
        // so the cost per pixel doesn't grow with the radius. With radius 1 and values 10, 20, 60
        // the sums are 40, 90 and 140; adding half the window before dividing by 3 rounds them to
        // 13, 30 and 47.
        for (int i = 0; i < len; ++i) {
            quint32 out = 0;
            for (int c = 0; c < 4; ++c)
                out |= quint32((sum[c] + window / 2) / window) << (8 * c);
            px(i) = out;
            const quint32 add = at(i + radius + 1);
            const quint32 sub = at(i - radius);
            for (int c = 0; c < 4; ++c)
                sum[c] += qint64((add >> (8 * c)) & 0xFF) - qint64((sub >> (8 * c)) & 0xFF);
        }
    }
}

// Rounds outward so that partly covered pixels count. A span from 10.2 to 20.5 becomes pixels 10
// to 20: ceil gives 21, and one is taken off because QRect's corner constructor includes its
// second point.
QRect pixelRect(const QRectF& r)
{
    const int x0 = int(std::floor(r.left()));
    const int y0 = int(std::floor(r.top()));
    const int x1 = int(std::ceil(r.right()));
    const int y1 = int(std::ceil(r.bottom()));
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// The tip sits on `head`, and the two back corners lie `length` away at 30 degrees either side of
// the shaft. For a tail at (0, 0), a head at (100, 0) and length 20 they fall at about (82.7, 10)
// and (82.7, -10). When both points coincide, atan2 gives 0 and the head points right.
void drawArrowHead(QPainter& p, QPointF tail, QPointF head, double length, const QColor& color)
{
    const double a = std::atan2(head.y() - tail.y(), head.x() - tail.x());
    const double d = qDegreesToRadians(30.0);
    QPainterPath tri;
    tri.moveTo(head);
    tri.lineTo(head - QPointF(length * std::cos(a - d), length * std::sin(a - d)));
    tri.lineTo(head - QPointF(length * std::cos(a + d), length * std::sin(a + d)));
    tri.closeSubpath();
    tri.setFillRule(Qt::WindingFill);
    p.fillPath(tri, color);
}

// `A` is already in canvas pixels, while font size and paddings are in image points and are
// multiplied by `sx`. A legend wraps inside its area; other text keeps its own line breaks and is
// centred on the area, which may be smaller than the text.
void drawText(QPainter& p, const RedactionArea& a, const QRectF& A, double sx)
{
    if (!a.text)
        return;
    QColor fill = a.customColor && a.customColor->isValid() ? *a.customColor : QColor(Qt::black);
    fill.setAlphaF(1.0);
    const double size = a.fontSize.value_or(24.0) * sx;
    const QFont font = fontFromName(a.fontName.value_or(QStringLiteral("Helvetica-Bold")), size);
    const double wrapWidth = a.isLegend ? std::max(1.0, A.width() - 20 * sx) : 1e9;

    // Lay the lines out first: the box depends on their extent.
    struct Line {
        QString text;
        QPointF pos;
    };
    std::vector<Line> lines;
    QString s = *a.text;
    // QTextLayout breaks at the line separator, not at '\n'. One character replaces one, so the
    // line offsets below still index into `s`.
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(s, font);
    QTextOption opt;
    opt.setWrapMode(a.isLegend ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    double y = 0;
    double tw = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrapWidth);
        line.setPosition(QPointF(0, y));
        tw = std::max(tw, line.naturalTextWidth());
        // The separator is dropped so that it isn't drawn as a glyph. The position is the
        // baseline, top plus ascent, because QPainterPath::addText places text by its baseline.
        lines.push_back({s.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator),
                         QPointF(0, y + line.ascent())});
        y += line.height();
    }
    layout.endLayout();
    const double th = y;
    // A legend's box follows its area, inset 10 points at the sides, however tall the text is;
    // otherwise the box is the measured text itself. Lines start at the box's left edge in both
    // cases.
    QRectF box;
    if (a.isLegend)
        box = QRectF(A.left() + 10 * sx, A.top(), std::max(0.0, A.width() - 20 * sx), A.height());
    else
        box = QRectF(A.center().x() - tw / 2, A.center().y() - th / 2, tw, th);
    if (a.textBackgroundColor) {
        QPainterPath bg;
        bg.addRoundedRect(box.adjusted(-8 * sx, -8 * sx, 8 * sx, 8 * sx), 4 * sx, 4 * sx);
        p.fillPath(bg, *a.textBackgroundColor);
    }
    QPainterPath path;
    for (const Line& l : lines)
        path.addText(box.topLeft() + l.pos, font, l.text);
    p.fillPath(path, fill);
    // The white outline is 2% of the font's pixel size but at least 0.5: size 24 would give 0.48
    // and gets 0.5, size 48 gets 0.96. It is drawn after the fill, so its inner half covers the
    // rim of the letters.
    p.strokePath(path, QPen(Qt::white, std::max(0.5, size * 0.02)));
}

} // namespace

QFont fontFromName(const QString& name, double pixelSize)
{
    // A dash at the very start doesn't count as a separator; the whole name is then taken as the
    // family.
    const int dash = name.indexOf(QLatin1Char('-'));
    QString family = dash > 0 ? name.left(dash) : name;
    const QString style = dash > 0 ? name.mid(dash + 1).toLower() : QString();
    // "MarkerFelt" → "Marker Felt": split the joined words of the name.
    QString spaced;
    for (int i = 0; i < family.size(); ++i) {
        if (i > 0 && family[i].isUpper() && family[i - 1].isLower())
            spaced += QLatin1Char(' ');
        spaced += family[i];
    }
    QFont f(spaced);
    // QFont refuses pixel sizes of 0 or less, so a tiny size is raised to 1.
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    // A substring test, so "BoldMT" and "SemiBold" both come out as Bold.
    if (style.contains(QLatin1String("bold")))
        f.setWeight(QFont::Bold);
    if (style.contains(QLatin1String("italic")) || style.contains(QLatin1String("oblique")))
        f.setItalic(true);
    return f;
}

void blur(QImage& image, const QRect& area, int radius)
{
    // Parts of the area outside the image are ignored. Sampling stays within the clipped rectangle
    // too, so surrounding pixels never bleed into the blur.
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty())
        return;
    // Three box passes of this radius approach a Gaussian of the same radius.
    const int box = std::max(1, radius);
    // One round along rows and one along columns make a square box. At radius 25 the window is 51
    // pixels, and three rounds spread like a Gaussian with a standard deviation of about 25.5
    // pixels.
    for (int i = 0; i < 3; ++i) {
        boxPass(image, r, box, true);
        boxPass(image, r, box, false);
    }
}

Result<QImage, QString> render(const Input& in)
{
    using R = Result<QImage, QString>;
    if (in.image.isNull())
        return R::failure(QStringLiteral("There is no captured image."));
    // Pixels per image point, for both axes; a ratio that isn't positive counts as 1.
    const double sx = in.image.devicePixelRatio() > 0 ? in.image.devicePixelRatio() : 1.0;
    const double sy = sx;
    const double pw = in.image.width();
    const double ph = in.image.height();
    const CanvasInsets& I = in.insets;
    // Insets are in points and get scaled, while the image's width and height are pixels already:
    // 800 pixels at ratio 2 with 20 points on either side make 880. The sums stay in double so
    // that the limits are tested before anything is cast to int. Writing the test as a negated `>=
    // 1` also turns away NaN and margins negative enough to leave no canvas.
    const double cwF = I.leading * sx + pw + I.trailing * sx;
    const double chF = I.top * sy + ph + I.bottom * sy;
    // Beyond this a canvas cannot be allocated (QImage keeps sizes in int bytes).
    if (!(cwF >= 1 && chF >= 1) || cwF * chF * 4 > double(std::numeric_limits<int>::max()) || cwF > 32767
        || chF > 32767)
        return R::failure(QStringLiteral("The picture with its margins is too large to draw."));
    QImage canvas(int(cwF), int(chF), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return R::failure(QStringLiteral("There is not enough memory to draw the picture."));
    // A new QImage holds uninitialised memory, which would show through the margins when no
    // background is given.
    canvas.fill(Qt::transparent);
    const QRectF imageRect(I.leading * sx, I.top * sy, pw, ph);
    // Areas count from the image's corner, so the leading and top insets are added before scaling.
    // With a leading inset of 20 and ratio 2, x = 10 lands on pixel 60.
    auto mapRect = [&](const QRectF& r) {
        return QRectF((I.leading + r.x()) * sx, (I.top + r.y()) * sy, r.width() * sx, r.height() * sy);
    };
    auto mapPoint = [&](const QPointF& p) { return QPointF((I.leading + p.x()) * sx, (I.top + p.y()) * sy); };

    {
        // The block ends the painter before the canvas is given its ratio and returned.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        if (in.background)
            p.fillRect(canvas.rect(), *in.background);
        QImage source = in.image;
        // At its own ratio the picture would be drawn smaller by that factor; at 1 its pixels map
        // one to one onto the canvas. The copy leaves the caller's image as it was.
        source.setDevicePixelRatio(1.0);
        p.drawImage(imageRect.topLeft(), source);
        if (in.includeBorder) {
            p.setPen(QPen(in.accent, 6 * sx, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            // A 6-point pen centred 3 points outside the picture covers the band from its edge to
            // 6 points out, hiding none of it. Margins narrower than that cut the border off.
            p.drawRect(imageRect.adjusted(-3 * sx, -3 * sx, 3 * sx, 3 * sx));
        }
        for (const RedactionArea& a : in.areas) {
            const QRectF A = mapRect(a.rect);
            switch (a.type) {
            case RedactionType::blackBox:
                p.fillRect(A, Qt::black);
                break;
            case RedactionType::blur: {
                // Softened from the canvas as drawn so far, so an area laid
                // over an earlier black box never shows what that box hides.
                const QRect r = pixelRect(A).intersected(pixelRect(imageRect)).intersected(canvas.rect());
                // Leaving here happens before p.end(), so the painter is still active for the next
                // area.
                if (r.isEmpty())
                    break;
                // blur writes to the canvas memory directly, so the painter has to let go of it
                // first. begin() resets the painter's state, which is why antialiasing is switched
                // on again; pens and brushes are set by the cases that need them.
                p.end();
                blur(canvas, r, 25);
                p.begin(&canvas);
                p.setRenderHint(QPainter::Antialiasing);
                break;
            }
            case RedactionType::highlight: {
                QColor c = a.customColor && a.customColor->isValid() ? *a.customColor : QColor(255, 255, 0);
                c = c.toRgb();
                // At 0.4 of its own opacity, as the editor's preview draws it.
                c.setAlphaF(c.alphaF() * 0.4);
                p.fillRect(A, c);
                break;
            }
            case RedactionType::circle:
                p.setPen(QPen(a.customColor.value_or(QColor(Qt::red)), 4));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(A);
                break;
            case RedactionType::arrow: {
                const QColor c = a.customColor.value_or(QColor(Qt::red));
                // Without both ends the arrow runs from the area's bottom-left corner to its
                // top-right one.
                QPointF tail = A.bottomLeft();
                QPointF head = A.topRight();
                if (a.startPoint && a.endPoint) {
                    tail = mapPoint(*a.startPoint);
                    head = mapPoint(*a.endPoint);
                }
                p.setPen(QPen(c, 4, Qt::SolidLine, Qt::FlatCap));
                p.drawLine(tail, head);
                drawArrowHead(p, tail, head, 20 * sx, c);
                break;
            }
            case RedactionType::brush: {
                // A single point makes no line, so such a stroke leaves nothing.
                if (!a.pathPoints || a.pathPoints->size() < 2)
                    break;
                QPainterPath path(mapPoint(a.pathPoints->first()));
                for (int i = 1; i < a.pathPoints->size(); ++i)
                    path.lineTo(mapPoint(a.pathPoints->at(i)));
                p.setPen(QPen(a.customColor.value_or(QColor::fromRgbF(0.5f, 0, 0.5f)), 4, Qt::SolidLine, Qt::RoundCap,
                              Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
                break;
            }
            case RedactionType::text:
                drawText(p, a, A, sx);
                break;
            // An eraser area leaves no mark on the canvas.
            case RedactionType::eraser:
                break;
            }
        }
    }
    // Set last, because a painter opened on a canvas with this ratio would scale the already
    // scaled coordinates again. The result then has the same pixels per point as the capture.
    canvas.setDevicePixelRatio(sx);
    return R::success(canvas);
}

} // namespace kv::RedactionRenderer
