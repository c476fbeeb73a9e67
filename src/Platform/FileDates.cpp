/*
 * Reads a file's birth time through statx(), and opens files for reading while leaving their
 * access time alone where possible. creationDate() leaves it to birthTimeMs() to judge the answer;
 * openWithoutTouching() is independent of both and hands the descriptor over in a UniqueFd.
 */
#include "Platform/FileDates.h"

#include "Platform/Paths.h"


#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::FileDates {

std::optional<qint64> birthTimeMs(const struct statx& st)
{
    if (!(st.stx_mask & STATX_BTIME) || (st.stx_btime.tv_sec == 0 && st.stx_btime.tv_nsec == 0))
        return std::nullopt;
    // 12 s and 345678901 ns give 12345; the rest below a millisecond is dropped.
    return qint64(st.stx_btime.tv_sec) * 1000 + st.stx_btime.tv_nsec / 1'000'000;
}

std::optional<QDateTime> creationDate(const QString& path)
{
    struct statx sx;
    if (::statx(AT_FDCWD, Paths::toNative(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0)
        return std::nullopt;
    // statx() also succeeds where no birth time is recorded, so success alone proves nothing.
    const std::optional<qint64> ms = birthTimeMs(sx);
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

UniqueFd openWithoutTouching(const QString& path, int extraFlags, AccessTime rule)
{
    const QByteArray native = Paths::toNative(path);
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOATIME | extraFlags);
    while (fd < 0 && errno == EINTR);
    // The kernel refuses O_NOATIME on another user's file.
    if (fd < 0 && errno == EPERM && rule == AccessTime::MayMove) {
        do
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | extraFlags);
        while (fd < 0 && errno == EINTR);
    }
    return UniqueFd(fd);
}

} // namespace kv::FileDates
