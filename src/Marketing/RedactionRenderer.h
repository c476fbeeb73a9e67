#pragma once

#include "Marketing/RedactionArea.h"
#include "Platform/Result.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <optional>

namespace kv {

// Space added around the image on the rendered canvas, in image points.
struct CanvasInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    bool operator==(const CanvasInsets&) const = default;
};

// Burns the redactions into a captured screenshot. The captured image's
// device pixel ratio gives the pixels per image point.
namespace RedactionRenderer {

struct Input {
    QImage image;
    CanvasInsets insets;
    std::optional<QColor> background;
    bool includeBorder = true;
    QColor accent = QColor(0x00, 0x7A, 0xFF);
    QList<RedactionArea> areas;
};

// The whole canvas with every area drawn; fails, never handing back the
// unredacted picture, when the canvas cannot be made.
Result<QImage, QString> render(const Input& input);

// In place on `image` (any 32-bit format): a Gaussian-like blur of `radius`
// pixels over `area`, edge pixels extended beyond it.
void blur(QImage& image, const QRect& area, int radius);

// A font for a PostScript-style name ("Helvetica-Bold", "Arial-BoldMT"):
// the family before the dash, bold or italic from the style after it.
QFont fontFromName(const QString& name, double pixelSize);

} // namespace RedactionRenderer

} // namespace kv
