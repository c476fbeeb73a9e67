#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QVideoFrame>

class QVideoSink;

namespace kv {

// Shows the frames a media player sends to its sink, fitted into the item
// with their aspect ratio kept. Qt's own VideoOutput draws only through the
// graphics hardware interface and stays black under the software scene
// graph that the application picks on machines without a graphics
// processor; this item paints a picture, which every scene graph backend
// draws. Hand `videoSink` to the player's `videoOutput`.
class VideoFrameItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QObject* videoSink READ videoSink CONSTANT)
    // True once a frame has been shown; a new source starts without one.
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)
    // The shown frame's own size (empty without one): the picture's shape,
    // for a view that rounds the picture's corners rather than its own.
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY frameSizeChanged)
public:
    explicit VideoFrameItem(QQuickItem* parent = nullptr);
    QObject* videoSink() const;
    bool hasFrame() const { return !m_image.isNull(); }
    QSize frameSize() const { return m_image.size(); }
    void paint(QPainter* painter) override;

signals:
    void hasFrameChanged();
    void frameSizeChanged();

private:
    void takeFrame(const QVideoFrame& frame);
    void convert();
    void setImage(const QImage& image);

    QVideoSink* m_sink;
    // The newest frame, until it is turned into a picture.
    QVideoFrame m_frame;
    // Turns the newest frame into a picture once the frames queued before it
    // are taken.
    QTimer m_convert;
    QImage m_image;
};

} // namespace kv
