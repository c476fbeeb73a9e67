#include "ImportantItems/VideoFrameItem.h"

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
        if (!m_image.isNull()) {
            m_image = {};
            emit hasFrameChanged();
            update();
        }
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
    const bool had = hasFrame();
    m_image = m_frame.toImage();
    m_frame = {};
    if (had != hasFrame())
        emit hasFrameChanged();
    update();
}

void VideoFrameItem::paint(QPainter* painter)
{
    paintFittedImage(painter, m_image, QSizeF(width(), height()));
}

} // namespace kv
