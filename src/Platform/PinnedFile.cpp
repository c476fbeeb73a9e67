/*
 * Serves reads of a regular file from memory where a range was read before, and from the
 * descriptor otherwise. Until sealing, each range fetched from the file is copied into a map as it
 * is handed out, so later reads of it repeat the same bytes. Reads may come back short, so callers
 * go on from where the last one ended, as keepHead does.
 */
#include "Platform/PinnedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kv {

std::shared_ptr<PinnedFile> PinnedFile::take(UniqueFd fd)
{
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return std::shared_ptr<PinnedFile>(new PinnedFile(std::move(fd), qint64(st.st_size)));
}

qint64 PinnedFile::read(qint64 at, char* data, qint64 max)
{
    if (at < 0 || max < 0)
        return -1;
    max = std::min(max, m_size - at);
    if (max <= 0)
        return 0;
    auto next = m_kept.upper_bound(at);
    if (next != m_kept.begin()) {
        const auto& [start, bytes] = *std::prev(next);
        if (at < start + bytes.size()) {
            const qint64 n = std::min(max, start + bytes.size() - at);
            std::memcpy(data, bytes.constData() + (at - start), size_t(n));
            return n;
        }
    }
    // Stopping at the next kept range keeps ranges from overlapping: with one kept from 100,
    // asking for 200 bytes at 40 fetches 60.
    if (next != m_kept.end())
        max = std::min(max, next->first - at);
    if (!m_sealed && m_keptBytes + max > maxKept)
        return -1;
    ssize_t n;
    do
        n = ::pread(m_fd.get(), data, size_t(max), off_t(at));
    while (n < 0 && errno == EINTR);
    // Shorter than it was when taken: what the first reader judged is gone.
    if (n <= 0)
        return -1;
    if (!m_sealed) {
        m_kept.emplace(at, QByteArray(data, qsizetype(n)));
        m_keptBytes += n;
    }
    return n;
}

bool PinnedFile::keepHead(qint64 length)
{
    QByteArray scratch(qsizetype(std::min<qint64>(64 * 1024, std::max<qint64>(length, 1))), Qt::Uninitialized);
    // The keeping happens inside read(); scratch only receives the copy.
    for (qint64 at = 0; at < std::min(length, m_size);) {
        const qint64 n = read(at, scratch.data(), std::min<qint64>(scratch.size(), length - at));
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

} // namespace kv
