#include "Platform/MediaInput.h"

#include "Platform/PinnedFile.h"
#include "Platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace kv {

namespace {

constexpr int bufferSize = 64 * 1024;

// libavformat's largest probe of a custom reader (format_probesize's
// default): a player's probe reads no further than this for the format.
constexpr qint64 probeWindow = 1 << 20;

int readPacket(void* opaque, uint8_t* buffer, int size)
{
    const int fd = *static_cast<const int*>(opaque);
    ssize_t n;
    do
        n = ::read(fd, buffer, size_t(size));
    while (n < 0 && errno == EINTR);
    if (n == 0)
        return AVERROR_EOF;
    return n < 0 ? AVERROR(errno) : int(n);
}

int64_t seekTo(void* opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<const int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat st;
        return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// Containers that hold their streams in the one file. Playlists, manifests,
// concatenation lists and picture sequences name other files or URLs, which
// would be opened by name (a named pipe there waits for ever; a URL is
// fetched): those demuxers are left out.
constexpr const char* singleFileFormats =
    "mov,matroska,avi,asf,mpeg,mpegts,flv,ogg,mp3,wav,w64,aac,flac,aiff";

// Every open libav asks for beyond our own reader is refused.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

} // namespace

// The same over a pinned file; `opaque` is the reader's source.
int MediaInput::readPinned(void* opaque, uint8_t* buffer, int size)
{
    auto* source = static_cast<Source*>(opaque);
    const qint64 n = source->pinned->read(source->at, reinterpret_cast<char*>(buffer), size);
    if (n == 0)
        return AVERROR_EOF;
    if (n < 0)
        return AVERROR(EIO);
    source->at += n;
    return int(n);
}

int64_t MediaInput::seekPinned(void* opaque, int64_t offset, int whence)
{
    auto* source = static_cast<Source*>(opaque);
    if (whence & AVSEEK_SIZE)
        return source->pinned->size();
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: offset += source->at; break;
    case SEEK_END: offset += source->pinned->size(); break;
    default: return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    source->at = offset;
    return offset;
}

MediaInput::~MediaInput()
{
    if (m_context)
        avformat_close_input(&m_context);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_source.fd >= 0)
        ::close(m_source.fd);
}

bool MediaInput::open(const QString& path)
{
    if (m_source.fd >= 0 || m_source.pinned)
        return false;
    // Not blocking: a file replaced by a named pipe must not hold us up.
    return open(RegularFile::openForReading(path, nullptr, O_NONBLOCK | O_NOFOLLOW), path);
}

bool MediaInput::open(UniqueFd fd, const QString& name)
{
    if (m_source.fd >= 0 || m_source.pinned || fd.get() < 0)
        return false;
    m_source.fd = fd.release();
    return openIo(name);
}

bool MediaInput::open(std::shared_ptr<PinnedFile> file, const QString& name)
{
    if (m_source.fd >= 0 || m_source.pinned || !file)
        return false;
    m_source.pinned = std::move(file);
    return openIo(name);
}

bool MediaInput::openIo(const QString& name)
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    if (!buffer)
        return false;
    m_io = m_source.pinned ? avio_alloc_context(buffer, bufferSize, 0, &m_source, readPinned, nullptr, seekPinned)
                           : avio_alloc_context(buffer, bufferSize, 0, &m_source.fd, readPacket, nullptr, seekTo);
    if (!m_io) {
        av_free(buffer);
        return false;
    }
    m_context = avformat_alloc_context();
    if (!m_context)
        return false;
    m_context->pb = m_io;
    m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_context->interrupt_callback = m_interrupt;
    // The file is demuxed from its own descriptor only.
    m_context->io_open = refuseNestedOpen;
    AVDictionary* options = nullptr;
    // Our reader needs no protocol of libav's; the list names none there is.
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    av_dict_set(&options, "format_whitelist", singleFileFormats, 0);
    // The name helps the format guess; the bytes come from the descriptor.
    // On failure avformat_open_input frees the context itself.
    const int opened = avformat_open_input(&m_context, QFile::encodeName(name).constData(), nullptr, &options);
    av_dict_free(&options);
    return opened >= 0;
}

bool MediaInput::playable(bool withPicture)
{
    if (avformat_find_stream_info(m_context, nullptr) < 0)
        return false;
    const AVStream* shown = nullptr;
    bool anything = false;
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream* stream = m_context->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        anything = anything || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO;
        if (type == AVMEDIA_TYPE_VIDEO &&
            (!shown || ((stream->disposition & AV_DISPOSITION_DEFAULT) && !(shown->disposition & AV_DISPOSITION_DEFAULT))))
            shown = stream;
    }
    if (!anything)
        return false;
    return !withPicture || !shown || (shown->avg_frame_rate.num > 0 && shown->avg_frame_rate.den > 0);
}

std::shared_ptr<PinnedFile> MediaInput::openSingleFile(const QString& path, AVIOInterruptCB interrupt,
                                                       bool withPicture)
{
    std::shared_ptr<PinnedFile> file = PinnedFile::take(RegularFile::openForReading(path, nullptr, O_NOFOLLOW));
    // The whole of a probe's window, whatever our own probe reads of it.
    if (!file || !file->keepHead(probeWindow))
        return {};
    {
        MediaInput input(interrupt);
        if (!input.open(file, playerName(path)) || !input.playable(withPicture))
            return {};
    }
    file->seal();
    return file;
}

QString MediaInput::playerName(const QString& path)
{
    const QString file = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : file.mid(dot + 1).toLower();
    const bool plain = !extension.isEmpty() && std::all_of(extension.cbegin(), extension.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
    // Absolute, as Qt resolves a relative name against the working folder
    // before the probe sees it.
    return plain ? QStringLiteral("/media.") + extension : QStringLiteral("/media");
}

} // namespace kv
