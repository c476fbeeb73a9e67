#pragma once

#include "Platform/UniqueFd.h"

#include <QString>

#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kv {

class PinnedFile;

// A media file opened for libavformat through our own descriptor, so that
// reading its headers or a frame leaves its access time ("Last Opened")
// where it was, where the kernel allows it; only a regular file is opened
// (RegularFile). Nothing else is opened for it: a container that names
// other files or URLs (playlists, concatenation lists) is refused, and so is
// every nested open a demuxer asks for.
// Owns the format context, its reader and the descriptor.
class MediaInput {
public:
    // `interrupt` is asked while the file is read, to give up early.
    explicit MediaInput(AVIOInterruptCB interrupt) : m_interrupt(interrupt) {}
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    // Opens `path` and reads its header; false when it is no media file
    // libavformat can read, or cannot be opened.
    bool open(const QString& path);
    // The same over `fd`, a regular file's descriptor we opened, which the
    // input then owns; `name` only hints the format.
    bool open(UniqueFd fd, const QString& name);
    // The same over a pinned file, which the input reads through.
    bool open(std::shared_ptr<PinnedFile> file, const QString& name);
    AVFormatContext* context() const { return m_context; }

    // The file at `path`, pinned as this reader read it (PinnedFile, sealed),
    // when it is a regular file that this reader takes for one of the
    // single-file containers it allows; none otherwise. A player handed this
    // file as a device (never the name) reads nothing but the file itself,
    // and the bytes it reads first are the ones judged here, its probe's
    // whole window (libavformat's largest) among them: a file rewritten
    // after the check is still the container it was. The header is read
    // under playerName(path), the name the player is given with the bytes,
    // so that libavformat's probe in the player takes the same demuxer.
    // The file must hold a stream to play; `withPicture` (the player shows
    // video) also asks that the video stream the player shows, its default
    // one or else its first, has a frame rate: Qt 6.4's FFmpeg backend
    // divides by it for every frame, and a zero ends the process.
    static std::shared_ptr<PinnedFile> openSingleFile(const QString& path, AVIOInterruptCB interrupt,
                                                      bool withPicture);
    // The name a player gets with a file's descriptor: no real file, only
    // "/media" and the file's extension when that is plain letters and
    // digits, so that it reaches the probe unchanged as a URL.
    static QString playerName(const QString& path);

private:
    bool playable(bool withPicture);
    bool openIo(const QString& name);
    static int readPinned(void* opaque, uint8_t* buffer, int size);
    static int64_t seekPinned(void* opaque, int64_t offset, int whence);

    // What the reader reads: a descriptor, or a pinned file at a position.
    struct Source {
        int fd = -1;
        std::shared_ptr<PinnedFile> pinned;
        int64_t at = 0;
    };

    AVIOInterruptCB m_interrupt;
    Source m_source;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_context = nullptr;
};

} // namespace kv
