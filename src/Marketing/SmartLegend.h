#pragma once

#include "Marketing/PrivacyScreenshotKit.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

namespace kv {

// The colours of a legend and the web address it shows.
struct AssetTheme {
    QString name;
    QColor backgroundColor;
    QColor accentColor;
    QColor textColorPrimary;
    QColor textColorSecondary;
    QString websiteUrl;
    QString logoImageName;
    double sideBarWidthRatio = 0.35;
    double imageShadowRadius = 30;

    static AssetTheme kestrelvault();
    static AssetTheme marrowlark();
    // "Kestrelvault (Dark)", "Marrowlark (Maroon)"; anything else the first.
    static AssetTheme named(const QString& name);
};

// The three texts of a legend.
struct ScreenshotContext {
    QString eyebrow;
    QString headline;
    QString body;
};

// The headline and body the editor takes from a legend text: its non-empty
// lines, the first as headline ("New Legend" when none), the rest as body.
ScreenshotContext legendContextFrom(const QString& eyebrow, const QString& text);

// The legend composite for export: 1920 × 1080 points drawn at `scale`
// (2 gives 3840 × 2160 pixels), the panel 400 points wide at the side or
// at least 350 high below, the screenshot fitted into the rest with a 40-point
// margin, a shadow and, with `includeBorder`, a 4-point accent border.
namespace SmartLegendRenderer {
QImage render(const AssetTheme& theme, const ScreenshotContext& context, const QImage& screenshot,
              bool includeBorder, PrivacyScreenshotKit::LegendSide side, double scale = 2.0);
// Where the screenshot sits (points) in the export's 1920 × 1080 frame
// (with the panel at its least size).
QRectF screenshotFrame(PrivacyScreenshotKit::LegendSide side, QSizeF screenshot);
// Where the export puts its panel, the screenshot's part and each text
// (points, in the 1920 × 1080 frame). The panel is laid out from its texts:
// a footer taller than 350 points holds them all, and texts that would
// still not fit are drawn smaller (`fontScale` below 1).
struct LegendLayout {
    struct Text {
        QString name; // "eyebrow", "headline", "body", "url"
        QRectF box;
    };
    QRectF panel;
    QRectF part;
    QList<Text> texts;
    double fontScale = 1;
};
LegendLayout layout(const AssetTheme& theme, const ScreenshotContext& context, PrivacyScreenshotKit::LegendSide side);
} // namespace SmartLegendRenderer

} // namespace kv
