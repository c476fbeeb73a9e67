#include "Platform/PrivateFiles.h"

#include "Platform/Paths.h"
#include "Platform/PrivateFolderNotice.h"
#include "Platform/UniqueFd.h"

#include <QDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kv::PrivateFiles {

namespace {

const QString kName = QStringLiteral("Kestrelvault");

bool isOurs(const QString& path)
{
    for (const QString& own : ownFolders())
        if (Paths::isSameOrInside(path, own))
            return true;
    return false;
}

// Sets the mode of a folder or file below an open folder, never following a
// link, and only for what the user owns.
void tightenAt(int dirFd, const char* name, mode_t mode)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid())
        return;
    if ((S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) && (st.st_mode & 07777) != mode)
        ::fchmodat(dirFd, name, mode, 0);
}

void tightenTree(int dirFd, int depth)
{
    if (depth > 64)
        return;
    UniqueFd listFd(::dup(dirFd));
    if (listFd.get() < 0)
        return;
    DIR* dir = ::fdopendir(listFd.get());
    if (!dir)
        return;
    listFd.release();   // closedir closes it
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            tightenAt(dirFd, name, 0700);
            const UniqueFd sub(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.get() >= 0)
                tightenTree(sub.get(), depth + 1);
        } else if (S_ISREG(st.st_mode)) {
            tightenAt(dirFd, name, 0600);
        }
    }
    ::closedir(dir);
}

} // namespace

QString refusal(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    const QString home = Paths::home();
    for (const QString& own : ownFolders()) {
        if (!Paths::isSameOrInside(clean, own))
            continue;
        // Every folder below the home is looked at (~/.local, ~/.local/share,
        // ~/.local/share/Kestrelvault, …): a link or another user's folder
        // anywhere on the way would lead our files elsewhere. A base folder
        // set outside the home is looked at from itself down.
        const QString base = own.left(own.lastIndexOf(QLatin1Char('/')));
        QString path = Paths::isSameOrInside(base, home) ? home : base.left(base.lastIndexOf(QLatin1Char('/')));
        if (path.isEmpty())
            path = QStringLiteral("/");
        const QStringList below = clean.mid(path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& part : below) {
            path = Paths::join(path, part);
            struct stat st {};
            if (::lstat(Paths::toNative(path).constData(), &st) != 0)
                return {};
            const QString shown = Paths::withTilde(path);
            if (S_ISLNK(st.st_mode))
                return QStringLiteral("%1 is a symbolic link. Kestrelvault keeps its files only in a folder of its "
                                      "own and never writes through a link; remove the link and open Kestrelvault "
                                      "again.")
                    .arg(shown);
            if (!S_ISDIR(st.st_mode))
                return QStringLiteral("%1 is not a folder. Kestrelvault keeps its files in a folder of that name; "
                                      "move it away and open Kestrelvault again.")
                    .arg(shown);
            if (st.st_uid != ::geteuid())
                return QStringLiteral("%1 belongs to another user. Kestrelvault keeps its files only in a folder "
                                      "you own; remove it and open Kestrelvault again.")
                    .arg(shown);
        }
        return {};
    }
    return {};
}

QString refusalToWrite(const QString& folder)
{
    QString why = refusal(folder);
    if (!why.isEmpty())
        PrivateFolderNotice::shared().tell(why);
    return why;
}

QStringList ownFolders()
{
    return {Paths::join(Paths::dataHome(), kName), Paths::join(Paths::cacheHome(), kName),
            Paths::join(Paths::configHome(), kName), Paths::join(Paths::stateHome(), kName)};
}

bool ensureFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty() || !QDir::isAbsolutePath(clean))
        return false;
    if (!refusalToWrite(clean).isEmpty())
        return false;
    // Top-down: each missing folder is made 0700 (mkdir never adds bits the
    // umask takes away, and chmod puts back what it took).
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray native = Paths::toNative(path);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            if (isOurs(path) && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700) {
                struct stat lst {};
                if (::lstat(native.constData(), &lst) == 0 && S_ISDIR(lst.st_mode))
                    ::chmod(native.constData(), 0700);
            }
            continue;
        }
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        ::chmod(native.constData(), 0700);
    }
    return true;
}

bool ensureFile(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || !ensureFolder(slash == 0 ? QStringLiteral("/") : clean.left(slash)))
        return false;
    const QByteArray native = Paths::toNative(clean);
    const UniqueFd fd(::open(native.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (fd.get() < 0)
        return errno == ELOOP;  // a link the user put there is left as it is
    struct stat st {};
    bool ok = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0600)
        ok = ::fchmod(fd.get(), 0600) == 0;
    return ok;
}

void tightenAll()
{
    for (const QString& own : ownFolders()) {
        // A refused folder is not ours to change; the user hears of it now.
        if (!refusalToWrite(own).isEmpty())
            continue;
        const QByteArray native = Paths::toNative(own);
        const UniqueFd fd(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0)
            continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700)
            ::fchmod(fd.get(), 0700);
        tightenTree(fd.get(), 0);
    }
}

} // namespace kv::PrivateFiles
