/*
 * Replaces a file's content in one step, and holds an exclusive lock for the lifetime of an
 * object. writeWhole fills a temporary file beside the target, syncs it and renames it over the
 * target, so a reader opening the path gets the old bytes or the new ones, not a mix. It takes no
 * lock itself.
 */
#include "Platform/SafeFile.h"

#include "Platform/Paths.h"

#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kv::SafeFile {

namespace {
QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }
}

Result<void, QString> writeWhole(const QString& path, const QByteArray& bytes)
{
    using R = Result<void, QString>;
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray target = Paths::toNative(path);
    const QByteArray temp = Paths::toNative(
        Paths::join(folder, QStringLiteral(".%1.%2.tmp")
                                .arg(QFileInfo(path).fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8))));
    // O_EXCL fails on a name that already exists, a link included, so nothing there is
    // overwritten.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return R::failure(sysError(errno));
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    int err = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        // A write may take fewer bytes than asked: 4 of 10 leaves 6 for the next round.
        data += n;
        left -= n;
    }
    // Synced before the rename, or a crash could leave the target's name on incomplete data.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.constData(), target.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.constData());
        return R::failure(sysError(err));
    }
    // Syncing the folder makes the rename itself durable; a failure here goes unreported, as the
    // new file is already in place.
    const int dir = ::open(Paths::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return R::success();
}

Lock::Lock(const QString& path)
{
    m_fd = ::open(Paths::toNative(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = sysError(errno);
        return;
    }
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        m_error = sysError(errno);
        ::close(m_fd);
        m_fd = -1;
        return;
    }
}

Lock::~Lock()
{
    // Closing the descriptor releases the flock.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace kv::SafeFile
