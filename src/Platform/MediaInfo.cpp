/*
 * Reads a media file's play time and picture size. One classification of the path decides both
 * whether the file is worth asking about and which reader runs: PictureFile for images,
 * libavformat through MediaInput for audio and video. Each reader starts from empty attributes and
 * fills in only what it found, so a failed read leaves values missing instead of zero.
 */
#include "Platform/MediaInfo.h"

#include "Format/FileKinds.h"

#include "Platform/HeifImage.h"
#include "Platform/MediaInput.h"
#include "Platform/PictureInput.h"

#include <QElapsedTimer>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <mutex>
#include <fcntl.h>

namespace kv {

namespace {

// Runs HeifImage::install() during static initialisation; the comma operator makes the constant
// true whatever the call returns.
[[maybe_unused]] const bool heifReadable = (HeifImage::install(), true);

enum class MediaKind { None, Image, Timed };

MediaKind kindOf(const QString& path)
{
    switch (FileKinds::kindOf(path, FileKinds::MediaFacts)) {
    case FileKinds::Kind::Image: return MediaKind::Image;
    case FileKinds::Kind::Audio:
    case FileKinds::Kind::Video: return MediaKind::Timed;
    default: return MediaKind::None;
    }
}

MediaAttributes readImage(const QString& path)
{
    MediaAttributes m;
    // A photo's size as it is shown: turned, as its thumbnail is.
    const QSize size = PictureFile(path, O_NOFOLLOW).size();
    if (size.isValid()) {
        m.width = size.width();
        m.height = size.height();
    }
    return m;
}

struct Deadline {
    QElapsedTimer clock;
    int timeoutMs;
};

// libavformat polls this while it reads, and a nonzero answer aborts the read. With a timeout of
// 3000, 3000 ms elapsed still continues and 3001 stops.
int interrupted(void* opaque)
{
    const auto* d = static_cast<const Deadline*>(opaque);
    return d->clock.elapsed() > d->timeoutMs ? 1 : 0;
}

MediaAttributes readTimed(const QString& path, int timeoutMs)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    MediaAttributes m;
    // Declared before the input, which keeps a pointer to it until its destructor has closed the
    // context. One clock covers opening and stream analysis together.
    Deadline deadline{{}, timeoutMs};
    deadline.clock.start();
    MediaInput input({interrupted, &deadline});
    if (!input.open(path))
        return m;
    AVFormatContext* ctx = input.context();
    // Analysing streams reads packets, so it is skipped when the header already gave enough. Its
    // result is ignored: whatever is known by then is used.
    if (ctx->duration == AV_NOPTS_VALUE || ctx->nb_streams == 0 || ctx->streams[0]->codecpar->width == 0)
        avformat_find_stream_info(ctx, nullptr);
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
        m.duration = double(ctx->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters* p = ctx->streams[i]->codecpar;
        // Cover pictures of songs are attached pictures, not video.
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && !(ctx->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
            p->width > 0 && p->height > 0) {
            m.width = p->width;
            m.height = p->height;
            break;
        }
    }
    return m;
}

} // namespace

bool hasMediaAttributes(const QString& path) { return kindOf(path) != MediaKind::None; }

MediaAttributes readMediaAttributes(const QString& path, int timeoutMs)
{
    switch (kindOf(path)) {
    case MediaKind::Image: return readImage(path);
    case MediaKind::Timed: return readTimed(path, timeoutMs);
    case MediaKind::None: break;
    }
    return {};
}

} // namespace kv
