#include "Platform/Trash.h"

#include "Platform/FileWalker.h"
#include "Platform/Paths.h"
#include "Platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QUrl>

#include <fcntl.h>
#include <optional>

#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kv::Trash {

namespace {

QStringList trashRoots()
{
    QStringList roots{Paths::homeTrash()};
    const QString uid = QString::number(::getuid());
    // Only the mount points are needed here, and this runs for every
    // isInTrash() question, so the volumes are not measured or named.
    for (const QString& mountPoint : Volumes::mountPoints()) {
        if (mountPoint == QLatin1String("/"))
            continue;
        const QString perVolume = Paths::join(mountPoint, QStringLiteral(".Trash-") + uid);
        if (QFileInfo(perVolume).isDir())
            roots << perVolume;
        const QString shared = Paths::join(mountPoint, QStringLiteral(".Trash/") + uid);
        if (QFileInfo(shared).isDir())
            roots << shared;
    }
    roots.removeDuplicates();
    return roots;
}

// Removes a path for good without following links; true when nothing is left.
bool removeTree(const QString& path)
{
    QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink())
        return true;
    if (fi.isDir() && !fi.isSymLink()) {
        // Make read-only folders writable so their entries can go.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOwner);
        bool ok = true;
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& e : entries)
            ok = removeTree(Paths::join(path, e)) && ok;
        return QDir().rmdir(path) && ok;
    }
    return QFile::remove(path);
}

} // namespace

namespace {

struct TrashTarget {
    QString root;        // the folder holding files/ and info/
    QString topDir;      // mount point for a per-volume Trash, empty for the home Trash
};

quint64 deviceOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return static_cast<quint64>(st.st_dev);
}

bool ensurePrivateDir(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

std::optional<TrashTarget> targetFor(const QString& path)
{
    const quint64 itemDevice = deviceOf(path);
    QDir().mkpath(Paths::dataHome());
    if (itemDevice != 0 && itemDevice == deviceOf(Paths::dataHome()))
        return TrashTarget{Paths::homeTrash(), QString()};
    const auto volume = Volumes::volumeFor(path);
    if (!volume || volume->isReadOnly)
        return std::nullopt;
    const QString uid = QString::number(::getuid());
    // An administrator-made $topdir/.Trash (sticky, not a link) takes precedence.
    const QString shared = Paths::join(volume->mountPoint, QStringLiteral(".Trash"));
    struct stat st;
    if (::lstat(QFile::encodeName(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString mine = Paths::join(shared, uid);
        if (ensurePrivateDir(mine))
            return TrashTarget{mine, volume->mountPoint};
    }
    const QString perUser = Paths::join(volume->mountPoint, QStringLiteral(".Trash-") + uid);
    if (::lstat(QFile::encodeName(perUser).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        return std::nullopt;
    if (!ensurePrivateDir(perUser))
        return std::nullopt;
    return TrashTarget{perUser, volume->mountPoint};
}

QString percentEncodePath(const QString& path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

} // namespace

Result<QString, QString> moveToTrash(const QString& path)
{
    using R = Result<QString, QString>;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString name = QFileInfo(clean).fileName();
    QFileInfo fi(clean);
    if (!fi.exists() && !fi.isSymLink())
        return R::failure(QStringLiteral("The file “%1” doesn’t exist.").arg(name));
    if (isInTrash(clean))
        return R::failure(QStringLiteral("“%1” is already in the Trash.").arg(name));
    const auto target = targetFor(clean);
    if (!target)
        return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash because its volume has no Trash.").arg(name));
    const QString files = Paths::join(target->root, QStringLiteral("files"));
    const QString info = Paths::join(target->root, QStringLiteral("info"));
    if (!ensurePrivateDir(files) || !ensurePrivateDir(info))
        return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash because the Trash can’t be created.").arg(name));

    const QString storedPath = target->topDir.isEmpty() ? clean : QDir(target->topDir).relativeFilePath(clean);
    const QByteArray record = "[Trash Info]\nPath=" + percentEncodePath(storedPath).toUtf8() + "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";
    const QString base = QFileInfo(name).completeBaseName();
    const QString suffix = QFileInfo(name).suffix();
    for (int n = 1; n < 10000; ++n) {
        QString candidate = name;
        if (n > 1)
            candidate = (base.isEmpty() || suffix.isEmpty()) ? QStringLiteral("%1 %2").arg(name).arg(n)
                                                             : QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(suffix);
        const QString infoPath = Paths::join(info, candidate + QStringLiteral(".trashinfo"));
        // The info record is created exclusively first: it reserves the name.
        const int fd = ::open(QFile::encodeName(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
        }
        const bool written = ::write(fd, record.constData(), static_cast<size_t>(record.size())) == record.size();
        ::close(fd);
        const QString dest = Paths::join(files, candidate);
        if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink()) {
            ::unlink(QFile::encodeName(infoPath).constData());
            continue;
        }
        if (!written || ::rename(QFile::encodeName(clean).constData(), QFile::encodeName(dest).constData()) != 0) {
            const int err = errno;
            ::unlink(QFile::encodeName(infoPath).constData());
            return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash: %2").arg(name, QString::fromLocal8Bit(std::strerror(err))));
        }
        return R::success(dest);
    }
    return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash.").arg(name));
}

QStringList filesFolders()
{
    QStringList out;
    for (const QString& root : trashRoots()) {
        const QString files = Paths::join(root, QStringLiteral("files"));
        if (QFileInfo(files).isDir())
            out << files;
    }
    return out;
}

bool isInTrash(const QString& path)
{
    for (const QString& root : trashRoots())
        if (Paths::isSameOrInside(path, Paths::join(root, QStringLiteral("files"))) ||
            Paths::isSameOrInside(path, Paths::join(root, QStringLiteral("info"))))
            return true;
    return false;
}

qint64 size()
{
    qint64 total = 0;
    for (const QString& root : trashRoots()) {
        for (const char* sub : {"files", "info"}) {
            const QString dir = Paths::join(root, QString::fromLatin1(sub));
            if (!QFileInfo(dir).isDir())
                continue;
            WalkOptions o;
            o.countHardLinksOnce = true;
            // The folder's own block is not part of what emptying frees.
            struct stat st;
            const WalkTotals t = FileWalker::walk(dir, o);
            qint64 own = 0;
            if (::lstat(QFile::encodeName(dir).constData(), &st) == 0)
                own = static_cast<qint64>(st.st_blocks) * 512;
            total += t.allocatedBytes - own;
        }
    }
    return total;
}

Result<void, QString> empty()
{
    QStringList failed;
    for (const QString& root : trashRoots()) {
        for (const char* sub : {"files", "info", "expunged"}) {
            const QString dir = Paths::join(root, QString::fromLatin1(sub));
            if (!QFileInfo(dir).isDir())
                continue;
            const QStringList entries =
                QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                const QString p = Paths::join(dir, e);
                if (!removeTree(p))
                    failed << p;
            }
        }
        QFile::remove(Paths::join(root, QStringLiteral("directorysizes")));
    }
    if (!failed.isEmpty())
        return Result<void, QString>::failure(
            QStringLiteral("Could not remove %1 item(s) from the Trash: %2").arg(failed.size()).arg(failed.join(", ")));
    return Result<void, QString>::success();
}

Result<void, QString> deleteFromTrash(const QString& pathInTrash)
{
    const QString clean = QDir::cleanPath(pathInTrash);
    for (const QString& root : trashRoots()) {
        const QString files = Paths::join(root, QStringLiteral("files"));
        if (!Paths::isSameOrInside(clean, files) || clean == files)
            continue;
        if (!removeTree(clean))
            return Result<void, QString>::failure(QStringLiteral("Could not delete “%1”.").arg(QFileInfo(clean).fileName()));
        // Only a top-level entry of files/ has an info record.
        const QString rel = clean.mid(files.size() + 1);
        if (!rel.contains(QLatin1Char('/')))
            QFile::remove(Paths::join(root, QStringLiteral("info/") + rel + QStringLiteral(".trashinfo")));
        return Result<void, QString>::success();
    }
    return Result<void, QString>::failure(QStringLiteral("“%1” is not in the Trash.").arg(QFileInfo(clean).fileName()));
}

} // namespace kv::Trash
