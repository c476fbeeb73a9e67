/*
 * Relates a path to the mounts at, below or above it, by comparing native byte paths with the rows
 * of Volumes::mountRows(). Symbolic links are resolved before comparing, except in
 * mountPointsWithin, which takes its path as given.
 */
#include "Platform/MountTable.h"

#include "Platform/Paths.h"
#include "Platform/Volumes.h"


#include <sys/stat.h>
#include <climits>
#include <cstdlib>

namespace kv::MountTable {

namespace {

QList<QByteArray> allMountPoints()
{
    QList<QByteArray> out;
    for (const Volumes::MountRow& row : Volumes::mountRows())
        out << Paths::toNative(row.mountPoint);
    return out;
}

// A path that realpath cannot resolve comes back unchanged, so callers then compare it as written.
QByteArray resolved(const QByteArray& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.constData(), buf) ? QByteArray(buf) : path;
}

} // namespace

QList<QByteArray> mountPointsWithin(const QByteArray& path)
{
    QList<QByteArray> out;
    if (path.isEmpty())
        return out;
    // The closing slash keeps siblings out: "/mnt/a" matches "/mnt/a/b" but not "/mnt/ab".
    const QByteArray prefix = path.endsWith('/') ? path : path + '/';
    for (const QByteArray& mp : allMountPoints())
        if ((mp == path || mp.startsWith(prefix)) && !out.contains(mp))
            out << mp;
    return out;
}

std::optional<QString> mountedDriveAt(const QString& path, bool* isItself)
{
    const QByteArray bytes = Paths::toNative(path);
    // lstat does not follow a final symbolic link, so a link to a mounted folder gives nothing,
    // and `isItself` stays unwritten.
    struct stat self;
    if (::lstat(bytes.constData(), &self) != 0 || !S_ISDIR(self.st_mode))
        return std::nullopt;
    const QByteArray real = resolved(bytes);
    const QList<QByteArray> mounts = mountPointsWithin(real);
    // A folder on another device than its parent is a mount point even when
    // the mount table names it another way.
    struct stat parent;
    const int slash = real.lastIndexOf('/');
    // "/mnt/usb" has the parent "/mnt"; "/mnt", with its only slash at 0, has "/".
    const QByteArray parentPath = slash <= 0 ? QByteArray("/") : real.left(slash);
    const bool itself = mounts.contains(real) ||
                        (real != "/" && ::stat(parentPath.constData(), &parent) == 0 && parent.st_dev != self.st_dev);
    if (isItself)
        *isItself = itself;
    if (itself)
        return Paths::fromNative(real);
    if (!mounts.isEmpty())
        return Paths::fromNative(mounts.first());
    return std::nullopt;
}

QString mountPointOf(const QString& path)
{
    QByteArray p = Paths::toNative(path);
    struct stat st;
    // Climbs to the nearest existing ancestor, so a path yet to be created gets an answer too.
    // qMax keeps the leading slash, where the loop ends.
    while (p.size() > 1 && ::lstat(p.constData(), &st) != 0)
        p = p.left(qMax(1, p.lastIndexOf('/')));
    const QByteArray real = resolved(p);
    QByteArray best = "/";
    // The longest match wins: for "/home/u/x", a mount at "/home/u" beats one at "/home".
    for (const QByteArray& mp : allMountPoints())
        if ((real == mp || real.startsWith(mp.endsWith('/') ? mp : mp + '/')) && mp.size() > best.size())
            best = mp;
    return Paths::fromNative(best);
}

bool isMountPoint(const QString& path)
{
    const QByteArray real = resolved(Paths::toNative(path));
    return real == "/" || allMountPoints().contains(real);
}

} // namespace kv::MountTable
