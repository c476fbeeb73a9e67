#pragma once

#include <QImage>
#include <QQuickPaintedItem>

namespace kv {

// Draws a picture held in memory (the hand creator's photo or cut-out),
// fitted into the item with its aspect ratio kept.
class ImageItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
public:
    explicit ImageItem(QQuickItem* parent = nullptr);
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    void paint(QPainter* painter) override;

signals:
    void imageChanged();

private:
    QImage m_image;
};

} // namespace kv
