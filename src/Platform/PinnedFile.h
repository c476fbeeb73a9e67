#pragma once

#include "Platform/UniqueFd.h"

#include <QByteArray>
#include <QIODevice>

#include <map>
#include <memory>

namespace kv {

// A regular file's bytes as they were first read. Until it is sealed, every
// range read from the file is kept in memory, and read again from there: a
// second reader (the media player after our own check) sees exactly the
// bytes the first one judged, however the file is rewritten meanwhile (its
// owner on a shared folder, a network or FUSE server that serves different
// bytes on each read). Ranges first read after sealing come from the file.
// Its length is the one it had when taken. One reader at a time.
class PinnedFile {
public:
    // More than this is never kept; a reader that needs more is refused.
    static constexpr qint64 maxKept = 64 * 1024 * 1024;

    // Takes `fd`, a regular file's descriptor; none when it cannot be
    // examined.
    static std::shared_ptr<PinnedFile> take(UniqueFd fd);

    qint64 size() const { return m_size; }
    // Up to `max` bytes at `at`; 0 at the end, -1 when the file can no longer
    // give the bytes it held or more would have to be kept than allowed.
    qint64 read(qint64 at, char* data, qint64 max);
    // Reads and keeps the first `length` bytes (all, in a shorter file).
    bool keepHead(qint64 length);
    void seal() { m_sealed = true; }

private:
    PinnedFile(UniqueFd fd, qint64 size) : m_fd(std::move(fd)), m_size(size) {}

    UniqueFd m_fd;
    qint64 m_size;
    bool m_sealed = false;
    qint64 m_keptBytes = 0;
    // Kept ranges by where they start; they never overlap.
    std::map<qint64, QByteArray> m_kept;
};

// A pinned file as a read-only, random-access device (open it ReadOnly and
// Unbuffered).
class PinnedFileDevice : public QIODevice {
public:
    explicit PinnedFileDevice(std::shared_ptr<PinnedFile> file) : m_file(std::move(file)) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file->size(); }

protected:
    qint64 readData(char* data, qint64 max) override { return m_file->read(pos(), data, max); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<PinnedFile> m_file;
};

} // namespace kv
