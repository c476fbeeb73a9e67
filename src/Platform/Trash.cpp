/*
 * Moves files into freedesktop-style Trash folders, puts them back, measures them and deletes them
 * for good. Each Trash root pairs an entry in files/ with a record of the same name plus
 * ".trashinfo" in info/, and the functions here keep the two in step. Moving picks one root for
 * the item's device, reserves a name by creating the record, then renames the item in. The
 * queries, the size and both kinds of deletion instead go through the roots found at that moment,
 * so no state is held between calls.
 */
#include "Platform/Trash.h"

#include "Platform/FileWalker.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/PermanentDelete.h"
#include "Platform/TreeCopy.h"
#include "Platform/Volumes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kv::Trash {

namespace {

// The home Trash is listed whether or not it exists, so callers must cope with a missing folder.
// The per-volume ones are listed only when their folder is there.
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
    // A root listed twice would be counted twice by size().
    roots.removeDuplicates();
    return roots;
}

// The chosen destination of a move. Whether topDir is empty decides how the record stores the
// original path: absolute for the home Trash, relative to the mount point otherwise.
struct TrashTarget {
    QString root;        // the folder holding files/ and info/
    QString topDir;      // mount point for a per-volume Trash, empty for the home Trash
};

// Uses lstat, so a symbolic link answers with the device it lies on, not its target's. 0 means the
// path could not be examined, and targetFor() never takes it for a match.
quint64 deviceOf(const QString& path)
{
    struct stat st;
    if (::lstat(Paths::toNative(path).constData(), &st) != 0)
        return 0;
    return static_cast<quint64>(st.st_dev);
}

// Makes the folder and any missing parents, then sets mode 0700, also on a folder that was already
// there. True means that the folder exists.
bool ensurePrivateDir(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// Picks a Trash on the item's own device, because moveToTrash() relies on rename, which cannot
// cross filesystems. The home Trash comes first, then the volume's shared folder, then its
// per-user one; nullopt when the volume is unknown, read-only or offers no usable folder.
std::optional<TrashTarget> targetFor(const QString& path)
{
    const quint64 itemDevice = deviceOf(path);
    // The data folder must exist before its device can be compared; on a fresh account it may not
    // yet.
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
    // lstat makes a symbolic link fail the S_ISDIR test. If the user's folder inside cannot be
    // made, the per-user Trash below is tried instead.
    if (::lstat(Paths::toNative(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString mine = Paths::join(shared, uid);
        if (ensurePrivateDir(mine))
            return TrashTarget{mine, volume->mountPoint};
    }
    const QString perUser = Paths::join(volume->mountPoint, QStringLiteral(".Trash-") + uid);
    // Something other than a folder, a link included, already holds the name, so it is refused. A
    // name that does not exist passes and is created next.
    if (::lstat(Paths::toNative(perUser).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        return std::nullopt;
    if (!ensurePrivateDir(perUser))
        return std::nullopt;
    return TrashTarget{perUser, volume->mountPoint};
}

// The record's Path= value: the path's own bytes, percent-encoded.
QByteArray percentEncodePath(const QString& path) { return Paths::toNative(path).toPercentEncoding("/"); }

// Does not follow links, so a dangling link still counts as an entry and keeps its record.
bool existsAt(int folderFd, const QByteArray& name)
{
    struct stat st;
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace

// Returns the item's new path inside files/, or a message for the user. The checks come first, so
// a refused item leaves no record behind.
Result<QString, QString> moveToTrash(const QString& path)
{
    using R = Result<QString, QString>;
    const QString clean = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    const QString name = QFileInfo(clean).fileName();
    const QByteArray cleanBytes = Paths::toNative(clean);
    struct stat st;
    // lstat lets a link whose target is gone be moved like any other entry.
    if (::lstat(cleanBytes.constData(), &st) != 0)
        return R::failure(QStringLiteral("The file “%1” doesn’t exist.").arg(name));
    if (isInTrash(clean))
        return R::failure(QStringLiteral("“%1” is already in the Trash.").arg(name));
    if (S_ISDIR(st.st_mode)) {
        // Once in the Trash, emptying it would delete the drive's files too.
        bool itself = false;
        // Only a folder with a mount further down is refused here. One that is itself a mount
        // point goes on, and an EBUSY from the rename has its own message.
        if (const auto mount = MountTable::mountedDriveAt(clean, &itself); mount && !itself)
            return R::failure(
                QStringLiteral("“%1” holds the mounted drive at %2, so it can’t be moved to the Trash. Unmount the "
                               "drive first.")
                    .arg(name, *mount));
    }
    const auto target = targetFor(clean);
    if (!target)
        return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash because its volume has no Trash.").arg(name));
    const QString files = Paths::join(target->root, QStringLiteral("files"));
    const QString info = Paths::join(target->root, QStringLiteral("info"));
    if (!ensurePrivateDir(files) || !ensurePrivateDir(info))
        return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash because the Trash can’t be created.").arg(name));

    // With topDir /media/usb, /media/usb/docs/a.txt is stored as docs/a.txt, which stays right
    // when the drive is mounted elsewhere.
    const QString storedPath = target->topDir.isEmpty() ? clean : QDir(target->topDir).relativeFilePath(clean);
    // The first 19 characters are the date and time to the second, as in 2024-05-01T12:30:00.
    const QByteArray record = "[Trash Info]\nPath=" + percentEncodePath(storedPath) + "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";
    const QString base = QFileInfo(name).completeBaseName();
    const QString suffix = QFileInfo(name).suffix();
    for (int n = 1; n < 10000; ++n) {
        QString candidate = name;
        // The number goes before the last suffix: "report.tar.gz" becomes "report.tar 2.gz". With
        // no suffix, or nothing before the dot, it goes at the end: "README 2", ".bashrc 2".
        if (n > 1)
            candidate = (base.isEmpty() || suffix.isEmpty()) ? QStringLiteral("%1 %2").arg(name).arg(n)
                                                             : QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(suffix);
        const QByteArray infoPath = Paths::toNative(Paths::join(info, candidate + QStringLiteral(".trashinfo")));
        // The info record is created exclusively first: it reserves the name.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Another record holds this name, so the next number is tried; any other error ends
            // the move.
            if (errno == EEXIST)
                continue;
            return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash: %2").arg(name, sysError(errno)));
        }
        const bool written = ::write(fd, record.constData(), static_cast<size_t>(record.size())) == record.size();
        ::close(fd);
        const QString dest = Paths::join(files, candidate);
        // An entry can lie in files/ without a record, and rename would replace a file there. The
        // reservation is withdrawn and the next number tried.
        if (TreeCopy::entryExists(dest)) {
            ::unlink(infoPath.constData());
            continue;
        }
        if (!written || ::rename(cleanBytes.constData(), Paths::toNative(dest).constData()) != 0) {
            // Saved before unlink, which may overwrite errno.
            const int err = errno;
            ::unlink(infoPath.constData());
            if (err == EBUSY)
                return R::failure(QStringLiteral("“%1” is a mounted drive and can’t be moved to the Trash.").arg(name));
            return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash: %2").arg(name, sysError(err)));
        }
        return R::success(dest);
    }
    // Reached only when all 9999 candidate names were taken.
    return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash.").arg(name));
}

// Never replaces something at the original place; a failed move is returned as it is, with the
// record still there. trashedPath must be a direct entry of files/, since info/ is found beside
// its parent: /t/files/a.txt leads to /t/info/a.txt.trashinfo.
Result<void, int> putBack(const QString& trashedPath, const QString& original)
{
    if (const auto moved = TreeCopy::renameNoReplace(trashedPath, original); !moved.ok())
        return moved;
    const QString files = QFileInfo(trashedPath).absolutePath();
    const QString info = Paths::join(QFileInfo(files).absolutePath(), QStringLiteral("info"));
    ::unlink(Paths::toNative(Paths::join(info, QFileInfo(trashedPath).fileName() + QStringLiteral(".trashinfo")))
                 .constData());
    return Result<void, int>::success();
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

// True for files/ and info/ themselves as well as what is in them, but not for the root that holds
// them.
bool isInTrash(const QString& path)
{
    for (const QString& root : trashRoots())
        if (Paths::isSameOrInside(path, Paths::join(root, QStringLiteral("files"))) ||
            Paths::isSameOrInside(path, Paths::join(root, QStringLiteral("info"))))
            return true;
    return false;
}

// Adds up allocated space, not file lengths, over files/ and info/ of every root. Folders that do
// not exist add nothing.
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
            // st_blocks counts units of 512 bytes, so a folder with 8 blocks takes 4096 off the
            // total. If lstat fails, nothing is taken off.
            if (::lstat(Paths::toNative(dir).constData(), &st) == 0)
                own = static_cast<qint64>(st.st_blocks) * 512;
            total += t.allocatedBytes - own;
        }
    }
    return total;
}

// Works through open folder descriptors and goes on past entries that cannot be removed,
// collecting them in one report. Entries go before records, so that the pass over info/ can tell
// which records still have an entry.
Result<void, QString> empty()
{
    PermanentDelete::Report left;
    for (const QString& root : trashRoots()) {
        const QByteArray rootBytes = Paths::toNative(root);
        const int filesFd = ::open((rootBytes + "/files").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int infoFd = ::open((rootBytes + "/info").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (filesFd >= 0) {
            for (const QByteArray& name : PermanentDelete::entryNames(filesFd)) {
                const PermanentDelete::Report r = PermanentDelete::removeAt(filesFd, name, rootBytes + "/files/" + name);
                left.merge(r);
                // An entry that stays keeps its record, so it can be put back.
                if (r.gone() && infoFd >= 0)
                    ::unlinkat(infoFd, (name + ".trashinfo").constData(), 0);
            }
        }
        if (infoFd >= 0) {
            // Records of entries that are gone, and anything else in info/.
            for (const QByteArray& name : PermanentDelete::entryNames(infoFd)) {
                const bool record = name.endsWith(".trashinfo");
                // ".trashinfo" is 10 characters, so "a.txt.trashinfo" is looked up in files/ as
                // "a.txt".
                if (record && filesFd >= 0 && existsAt(filesFd, name.chopped(10)))
                    continue;
                left.merge(PermanentDelete::removeAt(infoFd, name, rootBytes + "/info/" + name));
            }
        }
        const int expungedFd = ::open((rootBytes + "/expunged").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (expungedFd >= 0) {
            for (const QByteArray& name : PermanentDelete::entryNames(expungedFd))
                left.merge(PermanentDelete::removeAt(expungedFd, name, rootBytes + "/expunged/" + name));
            ::close(expungedFd);
        }
        // Closed only here because the pass over info/ needs both; a folder that did not open is
        // -1 and is skipped.
        for (int fd : {filesFd, infoFd})
            if (fd >= 0)
                ::close(fd);
        ::unlink((rootBytes + "/directorysizes").constData());
    }
    if (left.gone())
        return Result<void, QString>::success();
    QStringList shown;
    for (const QByteArray& p : left.left)
        shown << Paths::fromNative(p);
    // The report may list fewer paths than it counts: 12 left with 5 listed adds "7 more".
    if (left.leftCount > left.left.size())
        shown << QStringLiteral("%1 more").arg(left.leftCount - left.left.size());
    QString message = QStringLiteral("Could not remove %1 item(s) from the Trash: %2")
                          .arg(left.leftCount)
                          .arg(shown.join(QStringLiteral(", ")));
    if (!left.otherDevices.isEmpty())
        message += QStringLiteral(". Folders that belong to another drive are never deleted from the Trash.");
    return Result<void, QString>::failure(message);
}

Result<void, QString> deleteFromTrash(const QString& pathInTrash)
{
    // Resolves ".." first, so a path such as files/../x is not taken for one inside files/.
    const QString clean = QDir::cleanPath(pathInTrash);
    const QString name = QFileInfo(clean).fileName();
    for (const QString& root : trashRoots()) {
        const QString files = Paths::join(root, QStringLiteral("files"));
        // The files/ folder itself is refused; only what lies below it may be deleted.
        if (!Paths::isSameOrInside(clean, files) || clean == files)
            continue;
        if (!TreeCopy::entryExists(clean))
            return Result<void, QString>::failure(QStringLiteral("“%1” is no longer in the Trash.").arg(name));
        const PermanentDelete::Report r = PermanentDelete::remove(clean);
        if (!r.gone())
            return Result<void, QString>::failure(r.describe(name));
        // Only a top-level entry of files/ has an info record.
        const QString rel = clean.mid(files.size() + 1);
        // The extra 1 skips the slash: /t/files/a/b gives "a/b", which has no record, while
        // /t/files/a gives "a" and its record goes too.
        if (!rel.contains(QLatin1Char('/')))
            ::unlink(Paths::toNative(Paths::join(root, QStringLiteral("info/") + rel + QStringLiteral(".trashinfo")))
                         .constData());
        return Result<void, QString>::success();
    }
    return Result<void, QString>::failure(QStringLiteral("“%1” is not in the Trash.").arg(name));
}

} // namespace kv::Trash
