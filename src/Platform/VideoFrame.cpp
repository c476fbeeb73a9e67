#include "Platform/VideoFrame.h"

#include "Format/FileKinds.h"

#include "Platform/MediaInput.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <mutex>

namespace kv::VideoFrame {

namespace {

// Enough for a key frame and the frames up to the seek point in any usual
// group of pictures; a file that needs more is not worth the wait.
constexpr int maxPackets = 600;
// A frame larger than 8K is refused before anything is allocated for it.
constexpr qint64 maxPixels = qint64(8192) * 8192;

struct Deadline {
    QElapsedTimer clock;
    int timeoutMs;
    bool expired() const { return clock.elapsed() > timeoutMs; }
};

int interrupted(void* opaque) { return static_cast<const Deadline*>(opaque)->expired() ? 1 : 0; }

bool sensibleSize(int w, int h) { return w > 0 && h > 0 && qint64(w) * h <= maxPixels; }

QImage toImage(const AVFrame* frame, const AVRational sampleAspect, int edge)
{
    if (!sensibleSize(frame->width, frame->height) || frame->format < 0)
        return {};
    // Non-square pixels are shown at their display shape.
    double displayWidth = frame->width;
    if (sampleAspect.num > 0 && sampleAspect.den > 0)
        displayWidth = frame->width * av_q2d(sampleAspect);
    QSize target = QSizeF(displayWidth, frame->height).toSize().expandedTo(QSize(1, 1));
    if (target.width() > edge || target.height() > edge)
        target = target.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), target.width(),
                                     target.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return {};
    QImage image(target, QImage::Format_RGB32);
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    const int rows = sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(sws);
    return rows > 0 ? image : QImage();
}

} // namespace

bool isVideo(const QString& path)
{
    return FileKinds::kindOf(path, FileKinds::FrameGrab) == FileKinds::Kind::Video;
}

QImage grab(const QString& path, int edge, int timeoutMs)
{
    if (edge <= 0 || !QFileInfo(path).isFile())
        return {};
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    Deadline deadline{{}, timeoutMs};
    deadline.clock.start();
    MediaInput input({interrupted, &deadline});
    if (!input.open(path))
        return {};
    AVFormatContext* format = input.context();
    if (avformat_find_stream_info(format, nullptr) < 0)
        return {};
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return {};
    AVStream* stream = format->streams[index];
    if (!sensibleSize(stream->codecpar->width, stream->codecpar->height))
        return {};

    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    if (!decoder)
        return {};
    const auto freeDecoder = qScopeGuard([&] { avcodec_free_context(&decoder); });
    if (avcodec_parameters_to_context(decoder, stream->codecpar) < 0)
        return {};
    // One thread: a frame comes out for each packet that completes one.
    decoder->thread_count = 1;
    if (avcodec_open2(decoder, codec, nullptr) < 0)
        return {};

    // A tenth of the way in passes black openings and titles. The seek lands
    // on the key frame before it; the frames up to it are decoded and passed.
    int64_t wanted = AV_NOPTS_VALUE;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const int64_t at = start + av_rescale_q(format->duration / 10, AV_TIME_BASE_Q, stream->time_base);
        if (av_seek_frame(format, index, at, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(decoder);
            wanted = at;
        }
    }
    const auto reached = [&](const AVFrame* f) {
        return wanted == AV_NOPTS_VALUE || f->best_effort_timestamp == AV_NOPTS_VALUE || f->best_effort_timestamp >= wanted;
    };

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* kept = av_frame_alloc();
    const auto freeFrames = qScopeGuard([&] {
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&kept);
    });
    if (!packet || !frame || !kept)
        return {};
    // The last frame decoded stands in when the wanted one never comes.
    bool decoded = false;
    bool done = false;
    for (int read = 0; !done && read < maxPackets && !deadline.expired(); ++read) {
        const bool end = av_read_frame(format, packet) < 0;
        if (end) {
            // The end (or a read error): whatever the decoder still holds.
            avcodec_send_packet(decoder, nullptr);
        } else if (packet->stream_index != index || avcodec_send_packet(decoder, packet) < 0) {
            av_packet_unref(packet);
            continue;
        }
        if (!end)
            av_packet_unref(packet);
        // A failed receive empties `frame`, so each good one is moved aside.
        while (!done && avcodec_receive_frame(decoder, frame) >= 0) {
            av_frame_unref(kept);
            av_frame_move_ref(kept, frame);
            decoded = true;
            done = reached(kept);
        }
        if (end)
            break;
    }
    if (!decoded)
        return {};
    const AVRational aspect = kept->sample_aspect_ratio.num > 0 ? kept->sample_aspect_ratio
                                                                : stream->codecpar->sample_aspect_ratio;
    return toImage(kept, aspect, edge);
}

} // namespace kv::VideoFrame
