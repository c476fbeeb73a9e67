#include "Platform/FileDates.h"

#include "Platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kv::FileDates {

std::optional<QDateTime> creationDate(const QString& path)
{
    struct statx sx;
    if (::statx(AT_FDCWD, Paths::toNative(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0)
        return std::nullopt;
    if (!(sx.stx_mask & STATX_BTIME))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(sx.stx_btime.tv_sec) * 1000 + sx.stx_btime.tv_nsec / 1'000'000, Qt::UTC);
}

} // namespace kv::FileDates
