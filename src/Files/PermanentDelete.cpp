/*
 * Deletes a file, link or whole folder tree and reports what could not be removed. remove() splits
 * a path into parent and name, while removeAt() starts from an open folder; both prepare a Walk
 * with the starting device and the mount points below, then call removeEntry(). That method
 * recurses depth first, working from folder descriptors, and keeps going after a failure so that
 * one bad entry does not stop the rest. Failures collect in a single Report, which describe()
 * turns into a sentence.
 */
#include "Files/PermanentDelete.h"

#include "Platform/MountTable.h"
#include "Platform/SysError.h"
#include "Platform/Paths.h"
#include "Platform/UniqueFd.h"

#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kv::PermanentDelete {

namespace {

// Limits the paths kept in a report, not the count: with 25 entries left, 20 are named and
// leftCount is still 25.
constexpr int kMaxListed = 20;

struct Walk {
    dev_t device = 0;
    QSet<QByteArray> mounts;   // resolved mount points below the start
    Report report;

    // Just the first error is kept, since later ones often follow from it.
    void leave(const QByteArray& path, int err)
    {
        ++report.leftCount;
        if (report.left.size() < kMaxListed)
            report.left << path;
        if (report.firstError == 0)
            report.firstError = err;
    }

    // `resolved` is the entry's path with its folders' links resolved, empty
    // when it could not be worked out (then only the device rule applies).
    void removeEntry(int folderFd, const QByteArray& name, const QByteArray& shown, const QByteArray& resolved)
    {
        struct stat st;
        if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that vanished on its own counts neither as removed nor as left.
            if (errno != ENOENT)
                leave(shown, errno);
            return;
        }
        // The type was read without following links, so a link to a folder is unlinked here and
        // its target is not touched.
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(folderFd, name.constData(), 0) == 0)
                ++report.removed;
            else if (errno != ENOENT)
                leave(shown, errno);
            return;
        }
        // A folder of another file system, or one a bind mount puts here
        // from elsewhere on the same one, is someone's drive: never entered.
        if (st.st_dev != device || (!resolved.isEmpty() && mounts.contains(resolved))) {
            // The folder is also counted as left, so the folders above it fail with ENOTEMPTY
            // without being listed again.
            report.otherDevices << shown;
            leave(shown, EXDEV);
            return;
        }
        UniqueFd folder(::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0 && errno == EACCES) {
            // A folder without read or search rights for its owner: give them
            // back, as removing it takes them.
            ::fchmodat(folderFd, name.constData(), (st.st_mode & 07777) | S_IRWXU, 0);
            folder.reset(::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        const int fd = folder.get();
        if (fd < 0) {
            leave(shown, errno);
            return;
        }
        struct stat opened;
        // The descriptor must be the entry examined above, or the device and mount checks would
        // have been made on a different folder.
        if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            // Swapped for something else between the two looks.
            folder.reset();
            leave(shown, EAGAIN);
            return;
        }
        // Removing children needs write and search rights on their folder. Mode 0555 becomes 0755;
        // the mask drops the file type bits, which are not part of the permissions.
        if ((opened.st_mode & S_IRWXU) != S_IRWXU)
            ::fchmod(fd, (opened.st_mode & 07777) | S_IRWXU);

        int readErr = 0;
        // The names are gathered in full before anything is removed, so the deletions cannot
        // disturb the listing.
        const std::vector<QByteArray> names = entryNames(fd, &readErr);
        const qint64 leftBefore = report.leftCount;
        for (const QByteArray& child : names)
            removeEntry(fd, child, shown + '/' + child, resolved.isEmpty() ? QByteArray() : resolved + '/' + child);
        folder.reset();
        // The names read so far have been handled, but others may remain unseen, so the folder is
        // reported and its own removal is not tried.
        if (readErr != 0) {
            leave(shown, readErr);
            return;
        }
        // ENOTEMPTY is passed over when a child was reported, for example when leftCount went from
        // 3 to 4. If it did not grow, something new appeared in the folder meanwhile, and the
        // folder itself is reported.
        if (::unlinkat(folderFd, name.constData(), AT_REMOVEDIR) == 0) {
            ++report.removed;
            return;
        }
        // A folder that keeps entries is named through them.
        if (errno != ENOENT && !(errno == ENOTEMPTY && report.leftCount > leftBefore))
            leave(shown, errno);
    }
};

QByteArray resolvedFolder(const QByteArray& folder)
{
    char buf[PATH_MAX];
    if (::realpath(folder.isEmpty() ? "/" : folder.constData(), buf) == nullptr)
        return {};
    return QByteArray(buf);
}

QByteArray joinBytes(const QByteArray& folder, const QByteArray& name)
{
    // Avoids "//a" for an entry of the root. Mount points are matched byte for byte, so a doubled
    // slash would miss one.
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

Walk startAt(int folderFd, const QByteArray& resolvedStart)
{
    Walk w;
    struct stat st;
    // The device comes from the folder holding the item, not from the item, so an item that is
    // itself a mounted drive is refused.
    if (::fstat(folderFd, &st) == 0)
        w.device = st.st_dev;
    if (!resolvedStart.isEmpty())
        for (const QByteArray& m : MountTable::mountPointsWithin(resolvedStart))
            w.mounts.insert(m);
    return w;
}

} // namespace

QString Report::describe(const QString& itemName) const
{
    if (gone())
        return {};
    QStringList shown;
    for (const QByteArray& p : left)
        shown << Paths::fromNative(p);
    // The list is capped, so the remainder is given as a number: 25 left with 20 named adds "5
    // more".
    if (leftCount > left.size())
        shown << QStringLiteral("%1 more").arg(leftCount - left.size());
    QString why;
    // Another drive takes precedence over the error code, which would otherwise show as a bare
    // cross-device message.
    if (!otherDevices.isEmpty())
        why = QStringLiteral(" Folders that belong to another drive are never deleted from here.");
    else if (firstError != 0)
        why = QStringLiteral(" (%1)").arg(sysError(firstError));
    return QStringLiteral("“%1” couldn’t be deleted completely; still there: %2.%3")
        .arg(itemName, shown.join(QStringLiteral(", ")), why);
}

// The path cap applies to the combined list, while the counts add up in full. The earlier report's
// error wins if it has one.
void Report::merge(const Report& other)
{
    removed += other.removed;
    leftCount += other.leftCount;
    for (const QByteArray& p : other.left)
        if (left.size() < kMaxListed)
            left << p;
    otherDevices += other.otherDevices;
    if (firstError == 0)
        firstError = other.firstError;
}

Report removeAt(int folderFd, const QByteArray& name, const QByteArray& shownPath)
{
    // The folder's resolved path lets bind mounts below it be recognised.
    QByteArray resolved;
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(folderFd);
        char buf[PATH_MAX];
        // readlink adds no terminating zero, so the length it returns bounds the bytes. On failure
        // the resolved path stays empty and the device check alone guards the walk.
        const ssize_t n = ::readlink(self.constData(), buf, sizeof buf - 1);
        if (n > 0)
            resolved = joinBytes(QByteArray(buf, int(n)), name);
    }
    Walk w = startAt(folderFd, resolved);
    w.removeEntry(folderFd, name, shownPath, resolved);
    return w.report;
}

Report remove(const QByteArray& path)
{
    QByteArray clean = path;
    // A trailing slash would leave no name to split off, so "/a/b/" is handled as "/a/b". The root
    // keeps its single slash.
    while (clean.size() > 1 && clean.endsWith('/'))
        clean.chop(1);
    const int slash = clean.lastIndexOf('/');
    // "/a/b" splits into "/a" and "b", "/b" into "/" and "b", and a bare "b" into "." and "b".
    const QByteArray folder = slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : clean.left(slash));
    const QByteArray name = slash < 0 ? clean : clean.mid(slash + 1);
    Report r;
    // The root, "." and ".." have no entry name that could be unlinked from a parent, so they are
    // reported as left with EINVAL.
    if (name.isEmpty() || name == "." || name == "..") {
        ++r.leftCount;
        r.left << path;
        r.firstError = EINVAL;
        return r;
    }
    const UniqueFd parent(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = parent.get();
    if (fd < 0) {
        // Without a parent folder the item cannot exist, so the empty report is returned and
        // gone() is true.
        if (errno == ENOENT)
            return r;
        ++r.leftCount;
        r.left << path;
        r.firstError = errno;
        return r;
    }
    const QByteArray resolvedParent = resolvedFolder(folder);
    Walk w = startAt(fd, resolvedParent.isEmpty() ? QByteArray() : joinBytes(resolvedParent, name));
    w.removeEntry(fd, name, clean, resolvedParent.isEmpty() ? QByteArray() : joinBytes(resolvedParent, name));
    return w.report;
}

Report remove(const QString& path) { return remove(Paths::toNative(path)); }

std::vector<QByteArray> entryNames(int folderFd, int* error)
{
    std::vector<QByteArray> names;
    // The listing reads through its own descriptor, so `folderFd` stays open.
    const int fd = ::dup(folderFd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    // When fdopendir fails, the duplicate still belongs to this function and must be closed here.
    // The error is stored first because close can change errno.
    if (!dir) {
        if (error)
            *error = errno;
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    // readdir returns null both at the end and on failure; errno tells them apart only if it was
    // zero beforehand. It is read before closedir, which could overwrite it, and a complete
    // listing stores 0.
    errno = 0;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    if (error)
        *error = errno;
    ::closedir(dir);
    return names;
}

} // namespace kv::PermanentDelete
