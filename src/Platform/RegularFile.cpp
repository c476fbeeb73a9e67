/*
 * Opens files for reading without waiting on a pipe, and hands out a descriptor only after fstat()
 * has shown a regular file. openForReading() and openBeneath() resolve the name differently, then
 * both pass through regularOnly() and return to blocking reads. adopt() moves such a descriptor
 * into a QFile. A failed open leaves its reason in errno, which mimeTypeOf() uses to choose its
 * answer.
 */
#include "Platform/RegularFile.h"

#include "Platform/FileDates.h"
#include "Platform/SysError.h"

#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::RegularFile {

namespace {

int fail(int err, QString* error)
{
    if (error)
        *error = err == ENODEV ? QStringLiteral("Not a regular file") : sysError(err);
    // Set last, because building the text above may change errno. The -1 lets callers wrap the
    // result straight into an empty UniqueFd.
    errno = err;
    return -1;
}

// With O_NOFOLLOW the kernel answers a link at the name with ELOOP, whose
// own words ("Too many levels of symbolic links") would mislead.
int failOpen(int err, int flags, QString* error)
{
    // Without O_NOFOLLOW, ELOOP means a real loop of links, and the system's own words fit.
    if (err == ELOOP && (flags & O_NOFOLLOW)) {
        if (error)
            *error = QStringLiteral("A symbolic link stands at this name, and it is not followed");
        errno = err;
        return -1;
    }
    return fail(err, error);
}

// The descriptor when it is a regular file; none, with errno set, otherwise.
UniqueFd regularOnly(UniqueFd fd, QString* error)
{
    struct stat st {};
    int err = 0;
    if (::fstat(fd.get(), &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = ENODEV;
    if (err != 0) {
        // Closed before fail() sets errno, since closing could overwrite it.
        fd.reset();
        return UniqueFd(fail(err, error));
    }
    return fd;
}

} // namespace

UniqueFd openForReading(const QString& path, QString* error, int extraFlags, FileDates::AccessTime accessTime)
{
    UniqueFd fd = FileDates::openWithoutTouching(path, O_NONBLOCK | extraFlags, accessTime);
    if (fd.get() < 0)
        return UniqueFd(failOpen(errno, extraFlags, error));
    fd = regularOnly(std::move(fd), error);
    // O_NONBLOCK was only needed to get past the open; it stays when the caller asked for it.
    if (fd.get() >= 0 && !(extraFlags & O_NONBLOCK))
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool adopt(QFile& file, UniqueFd fd, QString* error)
{
    if (fd.get() < 0)
        return false;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Given up only once the QFile owns the descriptor. Earlier, a failed open would leak it;
    // without this, it would be closed twice.
    fd.release();
    return true;
}

bool openForReading(QFile& file, const QString& path, QString* error, int extraFlags)
{
    return adopt(file, openForReading(path, error, extraFlags), error);
}

UniqueFd openBeneath(int folderFd, const QByteArray& name, QString* error)
{
    // The kernel resolves the name and refuses any step out of the folder
    // (an absolute name, "..", a link leading out) with EXDEV.
    struct open_how how {};
    how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    // RESOLVE_NO_MAGICLINKS also refuses links like those in /proc/<pid>/fd, which jump to an
    // object instead of naming a path.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    UniqueFd fd(int(::syscall(SYS_openat2, folderFd, name.constData(), &how, sizeof how)));
    if (fd.get() < 0)
        return UniqueFd(fail(errno, error));
    fd = regularOnly(std::move(fd), error);
    if (fd.get() >= 0)
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<QByteArray> readAtMost(QFile& file, qint64 maxBytes, qint64* size)
{
    const qint64 held = file.size();
    if (held > maxBytes) {
        if (size)
            *size = held;
        return std::nullopt;
    }
    // One byte over the limit is asked for to notice a file that grew after the size check: with
    // maxBytes 10, reading 11 bytes means too large, while exactly 10 are returned.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        if (size)
            *size = std::max<qint64>(file.size(), bytes.size());
        return std::nullopt;
    }
    return bytes;
}

QMimeType mimeTypeOf(const QString& path)
{
    static const QMimeDatabase db;
    UniqueFd fd = openForReading(path, nullptr, O_NOFOLLOW);
    if (fd.get() < 0) {
        // errno still comes from openForReading(), so it must be tested before anything else is
        // called.
        if (errno == EISDIR)
            return db.mimeTypeForName(QStringLiteral("inode/directory"));
        if (errno == ELOOP)
            return db.mimeTypeForName(QStringLiteral("inode/symlink"));
        return db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    }
    QFile file;
    if (!adopt(file, std::move(fd)))
        return db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return db.mimeTypeForFileNameAndData(path, &file);
}

} // namespace kv::RegularFile
