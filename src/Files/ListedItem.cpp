/*
 * Checks that an item shown in a listing is still the same entry before anything acts on it.
 * capture() takes the device, inode and link-free folder at listing time; hold() later resolves
 * the path again, opens the folder without following links and compares the entry with what was
 * taken. The caller then acts through the held descriptor and name, and after a rename
 * confirmMoved() checks that the right entry arrived. A map guarded by a mutex keeps identities
 * for code that has just a path.
 */
#include "Files/ListedItem.h"

#include "Files/FaultHook.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QHash>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace kv {

namespace {

// An empty path stays empty; joined to the current folder it would turn into that folder. Cleaning
// works on the text alone, so from "/home" the path "a/../b" becomes "/home/b" without looking at
// links.
QString cleanAbsolute(const QString& path)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// "/a/b" gives "/a". For "/a" the slash is at 0, and cutting there would leave nothing, so the
// root is returned.
QString folderOf(const QString& clean)
{
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : clean.left(slash);
}

QString leafOf(const QString& clean) { return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1); }

// The folder with every link resolved, or empty when it cannot be reached.
QString resolvedFolder(const QString& folder)
{
    char buf[PATH_MAX];
    if (!::realpath(Paths::toNative(folder).constData(), buf))
        return {};
    return Paths::fromNative(QByteArray(buf));
}

// Opens `realFolder` (absolute, free of links) from "/" one folder at a time,
// following no link: a folder on the way that is a link now fails.
UniqueFd openWithoutLinks(const QString& realFolder)
{
    UniqueFd fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // The leading slash yields an empty part, which the loop skips; for "/" itself no part remains
    // and the root descriptor is returned.
    const QList<QByteArray> parts = Paths::toNative(realFolder).split('/');
    for (const QByteArray& part : parts) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == ".." || fd.get() < 0)
            return UniqueFd();
        UniqueFd next(::openat(fd.get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        // O_PATH with O_NOFOLLOW may hand back the link itself.
        if (next.get() < 0 || ::fstat(next.get(), &st) != 0 || !S_ISDIR(st.st_mode))
            return UniqueFd();
        fd = std::move(next);
    }
    return fd;
}

std::mutex rememberedMutex;
// Callers must hold rememberedMutex for as long as they use the returned reference.
QHash<QString, ListedItem>& rememberedItems()
{
    static QHash<QString, ListedItem> items;
    return items;
}

} // namespace

QString ListedItem::name() const { return leafOf(path); }

QString ListedItem::realPath() const { return Paths::join(realFolder, name()); }

ListedItem ListedItem::capture(const QString& path)
{
    ListedItem item;
    item.path = cleanAbsolute(path);
    struct stat st;
    // A failure here returns an item with its path but no real folder, so isKnown() is false and
    // knownOrNow() can try that path again later.
    if (item.path.isEmpty() || ::lstat(Paths::toNative(item.path).constData(), &st) != 0)
        return item;
    return capture(item.path, quint64(st.st_dev), quint64(st.st_ino));
}

ListedItem ListedItem::capture(const QString& path, quint64 device, quint64 inode)
{
    ListedItem item;
    item.path = cleanAbsolute(path);
    item.device = device;
    item.inode = inode;
    // The root has an empty leaf and ".." names no entry of its own, so neither gets a real folder
    // and both stay unknown.
    const QString leaf = leafOf(item.path);
    if (!item.path.isEmpty() && !leaf.isEmpty() && leaf != QLatin1String(".."))
        item.realFolder = resolvedFolder(folderOf(item.path));
    return item;
}

ListedItem ListedItem::knownOrNow(const ListedItem& item) { return item.isKnown() ? item : capture(item.path); }

namespace Listed {

QString goneMessage(const QString& name)
{
    return QStringLiteral("“%1” is no longer where it was listed, so nothing was done. Scan again to see what is there "
                          "now.")
        .arg(name);
}

QString replacedMessage(const QString& name)
{
    return QStringLiteral("“%1” was replaced by another item since it was listed, so nothing was touched. Scan again "
                          "to see what is there now.")
        .arg(name);
}

QString rerouteMessage(const QString& name)
{
    return QStringLiteral("The folder holding “%1” was moved or replaced by a link since it was listed, so nothing was "
                          "touched. Scan again to see what is there now.")
        .arg(name);
}

Result<HeldItem, QString> hold(const ListedItem& listed)
{
    using R = Result<HeldItem, QString>;
    const ListedItem item = ListedItem::knownOrNow(listed);
    const QString name = item.name();
    // For the root the name is empty, so the message shows the whole path instead.
    if (!item.isKnown())
        return R::failure(goneMessage(name.isEmpty() ? item.path : name));
    // The listed path must still lead where it led: no link put on its way.
    if (resolvedFolder(folderOf(item.path)) != item.realFolder)
        return R::failure(rerouteMessage(name));
    HeldItem held;
    // The comparison above worked on path text. This walk opens the stored folder itself, so a
    // link put in place since then makes it fail.
    held.folder = openWithoutLinks(item.realFolder);
    if (held.folder.get() < 0)
        return R::failure(rerouteMessage(name));
    held.name = Paths::toNative(name);
    held.realPath = item.realPath();
    if (::fstatat(held.folder.get(), held.name.constData(), &held.st, AT_SYMLINK_NOFOLLOW) != 0)
        return R::failure(goneMessage(name));
    // Inode numbers are unique just within one file system, so both must match: inode 12 on
    // another device is a different item.
    if (quint64(held.st.st_dev) != item.device || quint64(held.st.st_ino) != item.inode)
        return R::failure(replacedMessage(name));
    FaultHook::hit(QStringLiteral("listed.held"), item.path);
    return R::success(std::move(held));
}

std::optional<QString> refusal(const ListedItem& item)
{
    // The descriptor closes on return, so the answer holds for this moment; code that goes on to
    // act needs hold() itself.
    const auto held = hold(item);
    return held.ok() ? std::nullopt : std::optional<QString>(held.error());
}

std::optional<QString> confirmMoved(const HeldItem& held, const QString& to, const QString& displayName)
{
    struct stat st;
    const QByteArray target = Paths::toNative(to);
    // A rename within a file system keeps device and inode, so equality proves the listed entry
    // arrived. A failed lstat counts as a mismatch too.
    if (::lstat(target.constData(), &st) == 0 && st.st_dev == held.st.st_dev && st.st_ino == held.st.st_ino)
        return std::nullopt;
    ::renameat2(AT_FDCWD, target.constData(), held.folder.get(), held.name.constData(), RENAME_NOREPLACE);
    return replacedMessage(displayName);
}

void remember(const QList<ListedItem>& items)
{
    std::lock_guard lock(rememberedMutex);
    auto& all = rememberedItems();
    for (const ListedItem& i : items)
        if (i.isKnown())
            all.insert(i.path, i);
}

std::optional<ListedItem> remembered(const QString& path)
{
    std::lock_guard lock(rememberedMutex);
    const auto& all = rememberedItems();
    // The query is cleaned as capture() cleans its paths, so "/a/./b" finds "/a/b". The result is
    // a copy, usable after the lock is released.
    const auto it = all.constFind(cleanAbsolute(path));
    if (it == all.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace Listed

} // namespace kv
