#pragma once

#include <QImage>
#include <QSizeF>

class QPainter;

namespace kv {

// Draws `image` as large as it fits in an area of `area` (its aspect kept),
// centred, smoothly scaled; nothing for an empty picture or area. The
// painted items that show one picture (a video's frame, a generated image)
// share it.
void paintFittedImage(QPainter* painter, const QImage& image, const QSizeF& area);

} // namespace kv
