#pragma once

#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kv {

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
    AVFormatContext* context() const { return m_context; }

private:
    AVIOInterruptCB m_interrupt;
    int m_fd = -1;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_context = nullptr;
};

} // namespace kv
