#include "Cleanup/FileMove.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

QByteArray enc(const QString& p) { return QFile::encodeName(p); }

QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool removeTree(const QString& path)
{
    struct stat st;
    if (::lstat(enc(path).constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        bool ok = true;
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& e : entries)
            ok = removeTree(Paths::join(path, e)) && ok;
        return ::rmdir(enc(path).constData()) == 0 && ok;
    }
    return ::unlink(enc(path).constData()) == 0;
}

// Copies one tree without following links; keeps modes and modification times.
bool copyTree(const QString& from, const QString& to, QString& error)
{
    struct stat st;
    if (::lstat(enc(from).constData(), &st) != 0) {
        error = sysError(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        char buf[4096];
        const ssize_t n = ::readlink(enc(from).constData(), buf, sizeof(buf) - 1);
        if (n < 0 || ::symlink(QByteArray(buf, int(n)).constData(), enc(to).constData()) != 0) {
            error = sysError(errno);
            return false;
        }
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(enc(to).constData(), 0700) != 0) {
            error = sysError(errno);
            return false;
        }
        const QStringList entries =
            QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& e : entries)
            if (!copyTree(Paths::join(from, e), Paths::join(to, e), error))
                return false;
    } else if (S_ISREG(st.st_mode)) {
        if (!QFile::copy(from, to)) {
            error = QStringLiteral("Could not copy “%1”.").arg(QFileInfo(from).fileName());
            return false;
        }
    } else {
        error = QStringLiteral("“%1” is not a regular file.").arg(QFileInfo(from).fileName());
        return false;
    }
    ::chmod(enc(to).constData(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, enc(to).constData(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

} // namespace

Result<QString, QString> moveIntoFolder(const QString& source, const QString& destinationFolder)
{
    using R = Result<QString, QString>;
    const QString name = QFileInfo(source).fileName();
    const QString dest = Paths::join(destinationFolder, name);
    const QString exists =
        QStringLiteral("“%1” couldn’t be moved because an item with the same name already exists.").arg(name);
    struct stat st;
    if (::lstat(enc(dest).constData(), &st) == 0)
        return R::failure(exists);
    if (::renameat2(AT_FDCWD, enc(source).constData(), AT_FDCWD, enc(dest).constData(), RENAME_NOREPLACE) == 0)
        return R::success(dest);
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // The file system cannot refuse replacement itself; the check above stands in.
        if (::rename(enc(source).constData(), enc(dest).constData()) == 0)
            return R::success(dest);
        err = errno;
    }
    if (err == EEXIST)
        return R::failure(exists);
    if (err != EXDEV)
        return R::failure(QStringLiteral("“%1” couldn’t be moved: %2").arg(name, sysError(err)));
    QString error;
    if (!copyTree(source, dest, error)) {
        removeTree(dest);
        return R::failure(QStringLiteral("“%1” couldn’t be moved: %2").arg(name, error));
    }
    if (!removeTree(source))
        return R::failure(QStringLiteral("“%1” was copied but the original couldn’t be removed.").arg(name));
    return R::success(dest);
}

} // namespace kv
