#include "Affiliate/ImageItem.h"

#include <QPainter>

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
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

} // namespace kv
