#include "Files/SafeFile.h"

#include "Platform/Paths.h"
#include "Platform/SysError.h"
#include "Platform/PrivateFiles.h"
#include "Platform/UniqueFd.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <climits>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kv::SafeFile {

Result<QString, QString> resolveLinks(const QString& path)
{
    using R = Result<QString, QString>;
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray native = Paths::toNative(current);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return R::success(current);
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return R::failure(QStringLiteral("the link %1 cannot be read").arg(current));
        target.truncate(n);
        const QString next = Paths::fromNative(target);
        current = QDir::cleanPath(QDir::isAbsolutePath(next) ? next
                                                             : Paths::join(QFileInfo(current).absolutePath(), next));
    }
    return R::failure(QStringLiteral("the links at %1 lead round in a circle").arg(path));
}

int writeAllAndClose(int fd, const QByteArray& bytes)
{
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
        data += n;
        left -= n;
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    return err;
}

namespace {

// Writes a temporary file beside `real`, then renames it over `real` itself.
Result<void, QString> writeBesideAndRename(const QString& real, const QByteArray& bytes)
{
    using R = Result<void, QString>;
    const QString folder = QFileInfo(real).absolutePath();
    const QByteArray target = Paths::toNative(real);
    const QByteArray temp = Paths::toNative(
        Paths::join(folder, QStringLiteral(".%1.%2.tmp")
                                .arg(QFileInfo(real).fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8))));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return R::failure(sysError(errno));
    ::fchmod(fd, 0600);  // whatever the umask took away or left
    int err = writeAllAndClose(fd, bytes);
    if (err == 0 && ::rename(temp.constData(), target.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.constData());
        return R::failure(sysError(err));
    }
    if (const UniqueFd dir(::open(Paths::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.get() >= 0)
        ::fsync(dir.get());
    return R::success();
}

} // namespace

Result<void, QString> writeWhole(const QString& path, const QByteArray& bytes)
{
    // A file the user keeps elsewhere behind a link (a synced folder) is
    // replaced where it really is, so the link stays and keeps leading to it.
    const auto resolved = resolveLinks(path);
    if (!resolved.ok())
        return Result<void, QString>::failure(resolved.error());
    // Our own files go only into a folder of ours, never through a link to
    // another user's.
    for (const QString& holder : {QFileInfo(path).absolutePath(), QFileInfo(resolved.value()).absolutePath()})
        if (const QString why = PrivateFiles::refusalToWrite(holder); !why.isEmpty())
            return Result<void, QString>::failure(why);
    return writeBesideAndRename(resolved.value(), bytes);
}

Result<void, QString> replaceWhole(const QString& path, const QByteArray& bytes)
{
    // rename() replaces the name itself, whatever it held.
    return writeBesideAndRename(QFileInfo(path).absoluteFilePath(), bytes);
}

Lock::Lock(const QString& path)
{
    // A lock file is written too: never into a folder PrivateFiles refuses
    // (error() says why), never through a link.
    if (const QString why = PrivateFiles::refusalToWrite(QFileInfo(path).absolutePath()); !why.isEmpty()) {
        m_error = why;
        return;
    }
    m_fd = ::open(Paths::toNative(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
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
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace kv::SafeFile
