#include "Services/VideoFrameItem.h"

#include "Controls/FittedImage.h"

#include <QVideoSink>

namespace kv {

VideoFrameItem::VideoFrameItem(QQuickItem* parent) : QQuickPaintedItem(parent), m_sink(new QVideoSink(this))
{
    // Frames come from the player's own threads; they land here queued.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoFrameItem::takeFrame);
    m_convert.setSingleShot(true);
    m_convert.setInterval(0);
    connect(&m_convert, &QTimer::timeout, this, &VideoFrameItem::convert);
}

QObject* VideoFrameItem::videoSink() const { return m_sink; }

void VideoFrameItem::takeFrame(const QVideoFrame& frame)
{
    if (!frame.isValid()) {
        // The player let go of its source: nothing is left to show.
        m_frame = {};
        if (!m_image.isNull())
            setImage({});
        return;
    }
    m_frame = frame;
    // Frames that come faster than they are converted are skipped: only the
    // newest one is turned into a picture.
    if (!m_convert.isActive())
        m_convert.start();
}

void VideoFrameItem::convert()
{
    if (!m_frame.isValid())
        return;
    const QImage image = m_frame.toImage();
    m_frame = {};
    setImage(image);
}

void VideoFrameItem::setImage(const QImage& image)
{
    const bool had = hasFrame();
    const QSize size = frameSize();
    m_image = image;
    if (had != hasFrame())
        emit hasFrameChanged();
    if (size != frameSize())
        emit frameSizeChanged();
    update();
}

void VideoFrameItem::paint(QPainter* painter)
{
    paintFittedImage(painter, m_image, QSizeF(width(), height()));
}

} // namespace kv
