/*
 * Scales one picture to an area that starts at the painter's origin, and centres it there.
 */
#include "Controls/FittedImage.h"

#include <QPainter>

namespace kv {

void paintFittedImage(QPainter* painter, const QImage& image, const QSizeF& area)
{
    if (image.isNull() || area.width() <= 0 || area.height() <= 0)
        return;
    // A 400 by 200 picture in a 100 by 100 area becomes 100 by 50, drawn 25 from the top.
    const QSizeF fitted = QSizeF(image.size()).scaled(area, Qt::KeepAspectRatio);
    const QRectF target((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}

} // namespace kv
