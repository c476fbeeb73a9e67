/*
 * Keeps the picture it is given and, each time one is set, schedules a repaint that fits it to the
 * item.
 */
#include "Affiliate/ImageItem.h"

#include "Controls/FittedImage.h"

namespace kv {

ImageItem::ImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ImageItem::setImage(const QImage& image)
{
    m_image = image;
    emit imageChanged();
    update();
}

void ImageItem::paint(QPainter* painter)
{
    paintFittedImage(painter, m_image, QSizeF(width(), height()));
}

} // namespace kv
