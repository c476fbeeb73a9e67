#include "Marketing/SmartLegend.h"

#include "Format/Markup.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextOption>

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

AssetTheme AssetTheme::named(const QString& name)
{
    return name == marrowlark().name ? marrowlark() : kestrelvault();
}

ScreenshotContext legendContextFrom(const QString& eyebrow, const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString headline = lines.isEmpty() ? QStringLiteral("New Legend") : lines.takeFirst();
    return {eyebrow, headline, lines.join(QLatin1Char('\n'))};
}

namespace SmartLegendRenderer {

namespace {
constexpr QSizeF kFrame(1920, 1080);

QRectF panelRect(PrivacyScreenshotKit::LegendSide side)
{
    switch (side) {
    case PrivacyScreenshotKit::LegendSide::left: return QRectF(0, 0, 400, 1080);
    case PrivacyScreenshotKit::LegendSide::right: return QRectF(1520, 0, 400, 1080);
    case PrivacyScreenshotKit::LegendSide::bottom: return QRectF(0, 730, 1920, 350);
    }
    return {};
}

QRectF partRect(PrivacyScreenshotKit::LegendSide side)
{
    switch (side) {
    case PrivacyScreenshotKit::LegendSide::left: return QRectF(400, 0, 1520, 1080);
    case PrivacyScreenshotKit::LegendSide::right: return QRectF(0, 0, 1520, 1080);
    case PrivacyScreenshotKit::LegendSide::bottom: return QRectF(0, 0, 1920, 730);
    }
    return {};
}

QFont systemFont(int size, QFont::Weight weight, bool mono = false)
{
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("Inter"));
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

// Draws wrapped text at `top` within `width`; gives the height used.
double drawBlock(QPainter& p, const QString& text, const QFont& font, const QColor& color, QPointF top, double width,
                 double extraLineSpacing = 0)
{
    if (text.isEmpty())
        return 0;
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setTextWidth(width);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(opt);
    const QString html = Markup::escaped(text);
    doc.setHtml(QStringLiteral("<div style=\"color:%1; line-height:%2%;\">%3</div>")
                    .arg(color.name(QColor::HexArgb))
                    .arg(int(100 + 100 * extraLineSpacing / std::max(1, font.pixelSize())))
                    .arg(html));
    p.save();
    p.translate(top);
    doc.drawContents(&p);
    p.restore();
    return doc.size().height();
}
} // namespace

QRectF screenshotFrame(PrivacyScreenshotKit::LegendSide side, QSizeF shot)
{
    const QRectF area = partRect(side).adjusted(40, 40, -40, -40);
    if (shot.isEmpty())
        return QRectF(area.center(), QSizeF(0, 0));
    const double s = std::min(area.width() / shot.width(), area.height() / shot.height());
    const QSizeF fitted(shot.width() * s, shot.height() * s);
    return QRectF(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2, fitted.width(),
                  fitted.height());
}

QImage render(const AssetTheme& theme, const ScreenshotContext& context, const QImage& screenshot, bool includeBorder,
              PrivacyScreenshotKit::LegendSide side, double scale)
{
    QImage out(int(kFrame.width() * scale), int(kFrame.height() * scale), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.fill(theme.backgroundColor);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);

    QImage shot = screenshot;
    shot.setDevicePixelRatio(1.0);
    const QRectF frame = screenshotFrame(side, QSizeF(shot.size()));
    if (!frame.isEmpty()) {
        QPainterPath rounded;
        rounded.addRoundedRect(frame, 12, 12);
        // A soft shadow: layered translucent copies of the shape, offset down-left.
        for (int i = 10; i >= 1; --i) {
            QPainterPath s;
            const double grow = 30.0 * i / 10.0;
            s.addRoundedRect(frame.translated(-10, 10).adjusted(-grow, -grow, grow, grow), 12 + grow, 12 + grow);
            p.fillPath(s, QColor::fromRgbF(0, 0, 0, 0.5f / 10.0f * (1.0f - float(i) / 11.0f)));
        }
        p.save();
        p.setClipPath(rounded);
        p.drawImage(frame, shot);
        p.restore();
        if (includeBorder) {
            QColor c = theme.accentColor;
            c.setAlphaF(0.5);
            p.setPen(QPen(c, 4));
            p.setBrush(Qt::NoBrush);
            p.drawPath(rounded);
        }
    }

    const QRectF panel = panelRect(side).adjusted(40, 40, -40, -40);
    double y = panel.top();
    QFont eyebrow = systemFont(14, QFont::Bold, true);
    eyebrow.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    y += drawBlock(p, context.eyebrow, eyebrow, theme.accentColor, QPointF(panel.left(), y), panel.width());
    if (!context.eyebrow.isEmpty())
        y += 12;
    y += drawBlock(p, context.headline, systemFont(42, QFont::ExtraBold), theme.textColorPrimary, QPointF(panel.left(), y),
                   panel.width());
    if (!context.headline.isEmpty())
        y += 12;
    drawBlock(p, context.body, systemFont(18, QFont::Medium), theme.textColorSecondary, QPointF(panel.left(), y),
              panel.width(), 6);
    QColor url = theme.textColorSecondary;
    url.setAlphaF(url.alphaF() * 0.5);
    const QFont urlFont = systemFont(14, QFont::DemiBold);
    p.setFont(urlFont);
    p.setPen(url);
    p.drawText(QRectF(panel.left(), panel.bottom() - 24, panel.width(), 24), Qt::AlignLeft | Qt::AlignBottom,
               theme.websiteUrl);
    p.end();
    out.setDevicePixelRatio(1.0);
    return out;
}

} // namespace SmartLegendRenderer

} // namespace kv
