#include "Files/Trash.h"

#include "Files/FaultHook.h"
#include "Files/FileWalker.h"
#include "Files/ListedItem.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/SysError.h"
#include "Files/PermanentDelete.h"
#include "Files/TreeCopy.h"
#include "Platform/Volumes.h"
#include "Platform/UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <functional>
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

QString uidText() { return QString::number(::getuid()); }

// A Trash folder on a drive is used only when it is a real folder (not a
// link) of this user: one that someone else made, or a link, could lead
// emptying or trashing anywhere.
bool isOwnFolder(const QString& path, struct stat* st = nullptr)
{
    struct stat own;
    struct stat& s = st ? *st : own;
    return ::lstat(Paths::toNative(path).constData(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == ::getuid();
}

// $topdir/.Trash counts only as the administrator made it: a real folder
// with the sticky bit, so no user can take another's folder in it.
bool isSharedTrash(const QString& path)
{
    struct stat st;
    return ::lstat(Paths::toNative(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

QString sharedTrashOf(const QString& topDir) { return Paths::join(topDir, QStringLiteral(".Trash")); }
QString perUserTrashOf(const QString& topDir)
{
    return Paths::join(topDir, QStringLiteral(".Trash-") + uidText());
}

QStringList trashRoots()
{
    QStringList roots{Paths::homeTrash()};
    // The same Trash reached through two mounts of one drive is listed once.
    QSet<QPair<dev_t, ino_t>> seen;
    const auto add = [&](const QString& root) {
        struct stat st;
        if (isOwnFolder(root, &st) && !seen.contains({st.st_dev, st.st_ino})) {
            seen.insert({st.st_dev, st.st_ino});
            roots << root;
        }
    };
    // Only the mount points are needed here, and this runs for every
    // isInTrash() question, so the volumes are not measured or named.
    for (const QString& mountPoint : Volumes::mountPoints()) {
        if (mountPoint == QLatin1String("/"))
            continue;
        const QString shared = sharedTrashOf(mountPoint);
        if (isSharedTrash(shared))
            add(Paths::join(shared, uidText()));
        add(perUserTrashOf(mountPoint));
    }
    return roots;
}

struct TrashTarget {
    QString root;        // the folder holding files/ and info/
    QString topDir;      // mount point for a per-volume Trash, empty for the home Trash
};

bool ensurePrivateDir(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// A drive's Trash folder: made private when missing, else used only when it
// is ours (see isOwnFolder); an existing one is never changed.
bool ensureOwnFolder(const QString& path)
{
    const QByteArray native = Paths::toNative(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isOwnFolder(path);
}

// `path` is the item's real location (see realLocation): the volume is the
// one that holds the item itself, not the one its path's text points into.
std::optional<TrashTarget> targetFor(const QString& path)
{
    const std::optional<quint64> itemDevice = Paths::deviceOf(path, Paths::LastLink::noFollow);
    if (!itemDevice)
        return std::nullopt;
    QDir().mkpath(Paths::dataHome());
    if (itemDevice == Paths::deviceOf(Paths::dataHome(), Paths::LastLink::noFollow))
        return TrashTarget{Paths::homeTrash(), QString()};
    const auto volume = Volumes::volumeFor(path);
    // A mount point on another device than the item is not its volume: a
    // Trash made there would only stay behind empty.
    if (!volume || volume->isReadOnly || Paths::deviceOf(volume->mountPoint, Paths::LastLink::noFollow) != itemDevice)
        return std::nullopt;
    // An administrator-made $topdir/.Trash takes precedence.
    const QString shared = sharedTrashOf(volume->mountPoint);
    if (isSharedTrash(shared)) {
        const QString mine = Paths::join(shared, uidText());
        if (ensureOwnFolder(mine))
            return TrashTarget{mine, volume->mountPoint};
    }
    const QString perUser = perUserTrashOf(volume->mountPoint);
    if (!ensureOwnFolder(perUser))
        return std::nullopt;
    return TrashTarget{perUser, volume->mountPoint};
}

// Whether the text after a name's last dot reads as a file extension: a few
// letters and digits in one case ("jpg", "MP4", "7z"), not a word of a
// reverse-domain name ("org.example.Notes") or a version number ("log.1").
bool isShortExtension(const QString& suffix)
{
    if (suffix.isEmpty() || suffix.size() > 5)
        return false;
    bool lower = false, upper = false;
    for (const QChar c : suffix) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            lower = true;
        else if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            upper = true;
        else if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return lower != upper;
}

} // namespace

QString numberedName(const QString& name, bool isFolder, int n)
{
    if (n <= 1)
        return name;
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (!isFolder && dot > 0 && isShortExtension(name.mid(dot + 1)))
        return QStringLiteral("%1 %2%3").arg(name.left(dot), QString::number(n), name.mid(dot));
    return QStringLiteral("%1 %2").arg(name, QString::number(n));
}

namespace {

// The record's Path= value: the path's own bytes, percent-encoded.
QByteArray percentEncodePath(const QString& path) { return Paths::toNative(path).toPercentEncoding("/"); }

bool existsAt(int folderFd, const QByteArray& name)
{
    struct stat st;
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Where an item really lies: its folder with every link resolved, then its
// own name (the item itself, when a link, is what goes to the Trash).
QString realLocation(const QString& clean)
{
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return clean;
    const QByteArray folder = Paths::toNative(slash == 0 ? QStringLiteral("/") : clean.left(slash));
    char buf[PATH_MAX];
    if (!::realpath(folder.constData(), buf))
        return clean;
    return Paths::join(Paths::fromNative(QByteArray(buf)), clean.mid(slash + 1));
}

} // namespace

namespace {

// Moves the entry `leaf` of the folder `folderFd` (AT_FDCWD: `leaf` is a
// path) to the Trash of its volume. `clean` is its path free of links in its
// folder, `given` the path it was asked by, `st` what lstat said of it.
// `moved`, when given, checks the entry that went and takes it back.
Result<QString, QString> moveEntry(const QString& given, const QString& clean, const struct stat& st, int folderFd,
                                   const QByteArray& leaf, Refusal* refusal,
                                   const std::function<std::optional<QString>(const QString& dest)>& moved = {})
{
    using R = Result<QString, QString>;
    const QString name = QFileInfo(given).fileName();
    if (isInTrash(given) || isInTrash(clean))
        return R::failure(QStringLiteral("“%1” is already in the Trash.").arg(name));
    if (S_ISDIR(st.st_mode)) {
        // Once in the Trash, emptying it would delete the drive's files too.
        bool itself = false;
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

    const QString storedPath = target->topDir.isEmpty() ? clean : QDir(target->topDir).relativeFilePath(clean);
    const QByteArray record = "[Trash Info]\nPath=" + percentEncodePath(storedPath) + "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = numberedName(name, S_ISDIR(st.st_mode), n);
        const QByteArray infoPath = Paths::toNative(Paths::join(info, candidate + QStringLiteral(".trashinfo")));
        // The info record is created exclusively first: it reserves the name.
        bool written = false;
        {
            const UniqueFd fd(::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (fd.get() < 0) {
                const int err = errno;
                if (err == EEXIST)
                    continue;
                // The record's name is the item's plus ".trashinfo": a name
                // near the file system's limit leaves it no room.
                if (err == ENAMETOOLONG)
                    return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash: its name is too long for the "
                                                     "Trash to keep a record of it (%2). Give it a shorter name and "
                                                     "try again.")
                                          .arg(name, sysError(err)));
                return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash: %2").arg(name, sysError(err)));
            }
            written = ::write(fd.get(), record.constData(), static_cast<size_t>(record.size())) == record.size();
        }
        const QString dest = Paths::join(files, candidate);
        if (TreeCopy::entryExists(dest)) {
            ::unlink(infoPath.constData());
            continue;
        }
        if (!written || ::renameat(folderFd, leaf.constData(), AT_FDCWD, Paths::toNative(dest).constData()) != 0) {
            const int err = errno;
            ::unlink(infoPath.constData());
            // Only the item's own folder refusing to let it go is a matter of
            // the user's rights over the item.
            if (refusal && written && (err == EACCES || err == EPERM))
                *refusal = Refusal::permission;
            if (err == EBUSY)
                return R::failure(QStringLiteral("“%1” is a mounted drive and can’t be moved to the Trash.").arg(name));
            return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash: %2").arg(name, sysError(err)));
        }
        if (moved) {
            if (const auto why = moved(dest)) {
                ::unlink(infoPath.constData());
                return R::failure(*why);
            }
        }
        return R::success(dest);
    }
    return R::failure(QStringLiteral("“%1” couldn’t be moved to the Trash.").arg(name));
}

} // namespace

Result<QString, QString> moveToTrash(const QString& path, Refusal* refusal)
{
    if (refusal)
        *refusal = Refusal::other;
    using R = Result<QString, QString>;
    FaultHook::hit(QStringLiteral("trash.moving"), path);
    const QString given = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    const QString name = QFileInfo(given).fileName();
    struct stat st;
    if (::lstat(Paths::toNative(given).constData(), &st) != 0)
        return R::failure(QStringLiteral("The file “%1” doesn’t exist.").arg(name));
    // Reached through a linked folder, the item may lie on another drive:
    // its Trash and its record follow where it really is.
    const QString clean = realLocation(given);
    return moveEntry(given, clean, st, AT_FDCWD, Paths::toNative(clean), refusal);
}

Result<QString, QString> moveToTrash(const ListedItem& item, Refusal* refusal)
{
    if (refusal)
        *refusal = Refusal::other;
    FaultHook::hit(QStringLiteral("trash.moving"), item.path);
    const auto held = Listed::hold(item);
    if (!held.ok())
        return Result<QString, QString>::failure(held.error());
    const HeldItem& h = held.value();
    // The move goes through the folder held open, so a folder on the way
    // swapped for a link now cannot send it elsewhere; a name swapped in the
    // folder itself is caught on the entry that went, which comes back.
    return moveEntry(item.path, h.realPath, h.st, h.folder.get(), h.name, refusal,
                     [&h, name = item.name()](const QString& dest) { return Listed::confirmMoved(h, dest, name); });
}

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
            o.followRootLink = false;   // a linked files/ is not this Trash
            // The folder's own block is not part of what emptying frees.
            struct stat st;
            const WalkTotals t = FileWalker::walk(dir, o);
            qint64 own = 0;
            if (::lstat(Paths::toNative(dir).constData(), &st) == 0)
                own = static_cast<qint64>(st.st_blocks) * 512;
            total += t.allocatedBytes - own;
        }
    }
    return total;
}

Result<void, QString> empty()
{
    PermanentDelete::Report left;
    for (const QString& root : trashRoots()) {
        const QByteArray rootBytes = Paths::toNative(root);
        const UniqueFd files(::open((rootBytes + "/files").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const UniqueFd info(::open((rootBytes + "/info").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int filesFd = files.get();
        const int infoFd = info.get();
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
                if (record && filesFd >= 0 && existsAt(filesFd, name.chopped(10)))
                    continue;
                left.merge(PermanentDelete::removeAt(infoFd, name, rootBytes + "/info/" + name));
            }
        }
        const UniqueFd expunged(::open((rootBytes + "/expunged").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (expunged.get() >= 0) {
            for (const QByteArray& name : PermanentDelete::entryNames(expunged.get()))
                left.merge(PermanentDelete::removeAt(expunged.get(), name, rootBytes + "/expunged/" + name));
        }
        ::unlink((rootBytes + "/directorysizes").constData());
    }
    if (left.gone())
        return Result<void, QString>::success();
    QStringList shown;
    for (const QByteArray& p : left.left)
        shown << Paths::fromNative(p);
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
    const QString clean = QDir::cleanPath(pathInTrash);
    const QString name = QFileInfo(clean).fileName();
    for (const QString& root : trashRoots()) {
        const QString files = Paths::join(root, QStringLiteral("files"));
        if (!Paths::isSameOrInside(clean, files) || clean == files)
            continue;
        if (!TreeCopy::entryExists(clean))
            return Result<void, QString>::failure(QStringLiteral("“%1” is no longer in the Trash.").arg(name));
        const PermanentDelete::Report r = PermanentDelete::remove(clean);
        if (!r.gone())
            return Result<void, QString>::failure(r.describe(name));
        // Only a top-level entry of files/ has an info record.
        const QString rel = clean.mid(files.size() + 1);
        if (!rel.contains(QLatin1Char('/')))
            ::unlink(Paths::toNative(Paths::join(root, QStringLiteral("info/") + rel + QStringLiteral(".trashinfo")))
                         .constData());
        return Result<void, QString>::success();
    }
    return Result<void, QString>::failure(QStringLiteral("“%1” is not in the Trash.").arg(name));
}

Result<void, QString> deleteFromTrash(const ListedItem& item)
{
    using R = Result<void, QString>;
    const auto held = Listed::hold(item);
    if (!held.ok())
        return R::failure(held.error());
    const HeldItem& h = held.value();
    const QString name = item.name();
    for (const QString& root : trashRoots()) {
        // The Trash's own folders, reached the way the item now is.
        const QString files = QFileInfo(Paths::join(root, QStringLiteral("files"))).canonicalFilePath();
        if (files.isEmpty() || !Paths::isSameOrInside(h.realPath, files) || h.realPath == files)
            continue;
        const PermanentDelete::Report r = PermanentDelete::removeAt(h.folder.get(), h.name, Paths::toNative(item.path));
        if (!r.gone())
            return R::failure(r.describe(name));
        // Only a top-level entry of files/ has an info record.
        const QString rel = h.realPath.mid(files.size() + 1);
        if (!rel.contains(QLatin1Char('/')))
            ::unlink(Paths::toNative(Paths::join(root, QStringLiteral("info/") + rel + QStringLiteral(".trashinfo")))
                         .constData());
        return R::success();
    }
    return R::failure(QStringLiteral("“%1” is not in the Trash.").arg(name));
}

} // namespace kv::Trash
