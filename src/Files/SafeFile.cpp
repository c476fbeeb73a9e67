#include "Files/SafeFile.h"

#include "Files/FaultHook.h"
#include "Platform/Paths.h"
#include "Platform/SysError.h"
#include "Platform/PrivateFiles.h"
#include "Platform/PrivateFolderNotice.h"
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

// Writes a temporary file in the open folder `dirFd`, then renames it over
// `name` there: both by the folder's descriptor, so the file lands in the
// folder that was opened even if a folder on its path is swapped meanwhile.
// A private file is 0600 whatever the umask; a document of the user's gets
// the mode any program's new document gets (0666 less the umask).
enum class Mode { privateFile, document };

Result<void, QString> writeBesideAndRename(int dirFd, const QByteArray& name, const QByteArray& bytes, Mode mode)
{
    using R = Result<void, QString>;
    const QByteArray temp = Paths::toNative(QStringLiteral(".%1.%2.tmp")
                                                .arg(Paths::fromNative(name),
                                                     QUuid::createUuid().toString(QUuid::Id128).left(8)));
    const int fd = ::openat(dirFd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            mode == Mode::privateFile ? 0600 : 0666);
    if (fd < 0)
        return R::failure(sysError(errno));
    if (mode == Mode::privateFile)
        ::fchmod(fd, 0600);  // whatever the umask took away or left
    int err = writeAllAndClose(fd, bytes);
    if (err == 0 && ::renameat(dirFd, temp.constData(), dirFd, name.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlinkat(dirFd, temp.constData(), 0);
        return R::failure(sysError(err));
    }
    ::fsync(dirFd);
    return R::success();
}

} // namespace

Result<void, QString> writeWhole(const QString& path, const QByteArray& bytes)
{
    // A file the user keeps elsewhere behind a link (a synced folder) is
    // replaced where it really is, so the link stays and keeps leading to it;
    // every folder on the way there must be trusted, and the file is written
    // from the trusted folder's descriptor.
    const PrivateFiles::TrustedPlace place = PrivateFiles::placeOf(QFileInfo(path).absoluteFilePath());
    if (!place.ok())
        return Result<void, QString>::failure(place.problem);
    FaultHook::hit(QStringLiteral("private.checked"), path);
    return writeBesideAndRename(place.folder.fd(), place.name, bytes, Mode::privateFile);
}

Result<void, QString> replaceWhole(const QString& path, const QByteArray& bytes)
{
    // rename() replaces the name itself, whatever it held.
    const QFileInfo info(path);
    const UniqueFd dir(::open(Paths::toNative(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return Result<void, QString>::failure(sysError(errno));
    return writeBesideAndRename(dir.get(), Paths::toNative(info.fileName()), bytes, Mode::document);
}

Lock::Lock(const QString& path)
{
    // A lock file is written too: never into a folder PrivateFiles refuses
    // (error() says why), never through a link.
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    const PrivateFiles::TrustedFolder folder = PrivateFiles::openTrusted(info.absolutePath());
    if (!folder.isOpen()) {
        if (folder.state() == PrivateFiles::TrustedFolder::State::refused)
            PrivateFolderNotice::shared().tell(folder.problem());
        m_error = folder.state() == PrivateFiles::TrustedFolder::State::missing ? sysError(ENOENT) : folder.problem();
        return;
    }
    FaultHook::hit(QStringLiteral("private.checked"), path);
    m_fd = ::openat(folder.fd(), Paths::toNative(info.fileName()).constData(),
                    O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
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
