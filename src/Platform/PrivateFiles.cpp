#include "Platform/PrivateFiles.h"

#include "Platform/Paths.h"
#include "Platform/PrivateFolderNotice.h"
#include "Platform/RegularFile.h"
#include "Platform/SysError.h"
#include "Platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QtEndian>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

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

namespace {

bool trustedOwner(uid_t uid) { return uid == ::geteuid() || uid == 0; }

QMutex accountsLock;
AccountsInGroup accountsOverride;

// The accounts whose primary group is `gid`, from the system's account
// database (files, LDAP and the rest alike).
QList<QByteArray> systemAccountsInGroup(gid_t gid)
{
    // getpwent walks one cursor shared by the whole process.
    static QMutex cursor;
    const QMutexLocker locked(&cursor);
    QList<QByteArray> names;
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* entry = nullptr;
    ::setpwent();
    while (::getpwent_r(&pw, buffer.data(), buffer.size(), &entry) == 0 && entry)
        if (entry->pw_gid == gid)
            names.append(QByteArray(entry->pw_name));
    ::endpwent();
    return names;
}

QList<QByteArray> accountsInGroup(gid_t gid)
{
    AccountsInGroup lookup;
    {
        const QMutexLocker locked(&accountsLock);
        lookup = accountsOverride;
    }
    return lookup ? lookup(gid) : systemAccountsInGroup(gid);
}

// The user's private group (user-private groups, where the umask is 002):
// named as the user and holding no one else, whether as a listed member or
// as an account whose primary group it is, so its write bit gives no one
// else a say.
bool privateGroup(gid_t gid)
{
    if (gid != ::getegid())
        return false;
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* user = nullptr;
    struct group gr {};
    struct group* grp = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size() / 2, &user) != 0 || !user ||
        ::getgrgid_r(gid, &gr, buffer.data() + buffer.size() / 2, buffer.size() / 2, &grp) != 0 || !grp)
        return false;
    if (std::strcmp(user->pw_name, grp->gr_name) != 0)
        return false;
    for (char** member = grp->gr_mem; member && *member; ++member)
        if (std::strcmp(*member, user->pw_name) != 0)
            return false;
    const QByteArray self(user->pw_name);
    for (const QByteArray& account : accountsInGroup(gid))
        if (account != self)
            return false;
    return true;
}

// The folder's access ACL as the kernel stores it (system.posix_acl_access):
// a version word, then entries of tag, permissions and id, little-endian.
enum AclTag : quint16 { aclUser = 0x02, aclGroup = 0x08, aclMask = 0x10 };
constexpr quint16 aclWrite = 0x02;

// Whether a named user or group other than the user's own may write to the
// folder through its ACL. With an ACL the mode's group bits are its mask, so
// those entries do not show there. When the ACL cannot be read, assume they
// may.
bool aclLetsOthersWrite(int fd)
{
    // An O_PATH descriptor has no xattr calls of its own; its /proc name does.
    const QByteArray at = QByteArray("/proc/self/fd/") + QByteArray::number(fd);
    unsigned char acl[4 + 8 * 128];
    const ssize_t n = ::getxattr(at.constData(), "system.posix_acl_access", acl, sizeof acl);
    if (n < 0)
        return !(errno == ENODATA || errno == EOPNOTSUPP);
    if (n < 4 || (n - 4) % 8 != 0 || qFromLittleEndian<quint32>(acl) != 2)
        return true;
    quint16 mask = 07;
    bool others = false;
    for (ssize_t i = 4; i < n; i += 8) {
        const quint16 tag = qFromLittleEndian<quint16>(acl + i);
        const quint16 perm = qFromLittleEndian<quint16>(acl + i + 2);
        const quint32 id = qFromLittleEndian<quint32>(acl + i + 4);
        if (tag == aclMask)
            mask = perm;
        else if ((perm & aclWrite) &&
                 ((tag == aclUser && !trustedOwner(uid_t(id))) || (tag == aclGroup && !privateGroup(gid_t(id)))))
            others = true;
    }
    return others && (mask & aclWrite);
}

// `fd` is the folder `st` describes.
bool othersMayWriteTo(int fd, const struct stat& st)
{
    if (st.st_mode & S_IWOTH)
        return true;
    // Without the group's write bit (or, with an ACL, the mask's) no group
    // or named entry may write.
    if (!(st.st_mode & S_IWGRP))
        return false;
    return !privateGroup(st.st_gid) || aclLetsOthersWrite(fd);
}

// The sentence for a folder the walk refuses: `at` is where it failed (links
// resolved); `link` the last link followed to get there, if any.
QString refused(const QString& at, const QString& link, const QString& what, const QString& advice)
{
    const QString subject = link.isEmpty()
                                ? Paths::withTilde(at)
                                : QStringLiteral("The link %1 leads to %2, which").arg(Paths::withTilde(link), Paths::withTilde(at));
    return QStringLiteral("%1 %2. %3").arg(subject, what, advice);
}

QString notAFolder(const QString& at, const QString& link)
{
    return refused(at, link, QStringLiteral("is not a folder"),
                   QStringLiteral("Kestrelvault keeps its files in a folder of that name; move it away and open "
                                  "Kestrelvault again."));
}

QString notAFile(const QString& at)
{
    return QStringLiteral("%1 is not a file. Kestrelvault keeps its settings in a file of that name; move it "
                          "away and open Kestrelvault again.")
        .arg(Paths::withTilde(at));
}

QString anotherUsers(const QString& at, const QString& link)
{
    return refused(at, link, QStringLiteral("belongs to another user"),
                   QStringLiteral("Kestrelvault keeps its files only in a folder you own, and reads nothing from "
                                  "another user's; remove it and open Kestrelvault again."));
}

QString othersMayWrite(const QString& at, const QString& link)
{
    return refused(at, link, QStringLiteral("may be changed by other users"),
                   QStringLiteral("Kestrelvault keeps its files only in folders no one else may write to, and "
                                  "reads nothing from others'; take their permission to write away (chmod go-w) "
                                  "and open Kestrelvault again."));
}

// A settings file of the user's or root's that the system will not let us
// read: nothing of it is used, and it is left as it is for the user to mend.
QString unreadable(const QString& at, uid_t owner)
{
    if (owner == ::geteuid())
        return QStringLiteral("%1 may not be read. Kestrelvault keeps its settings in that file and leaves it as "
                              "it is; allow yourself to read and change it (chmod u+rw) or move it away, and open "
                              "Kestrelvault again.")
            .arg(Paths::withTilde(at));
    return QStringLiteral("%1 belongs to root and may not be read. Kestrelvault keeps its settings in that file and "
                          "leaves it as it is; make it yours again (sudo chown) or move it away, and open "
                          "Kestrelvault again.")
        .arg(Paths::withTilde(at));
}

QString circle(const QString& at)
{
    return QStringLiteral("The links at %1 lead round in a circle. Kestrelvault keeps its files only in a real "
                          "folder; remove the link and open Kestrelvault again.")
        .arg(Paths::withTilde(at));
}

// How deep the walk is into one of ownFolders(): components of `folder` from
// this index on are ours.
int ownFrom(const QStringList& parts)
{
    const QString joined = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    for (const QString& own : ownFolders())
        if (Paths::isSameOrInside(joined, own))
            return int(own.split(QLatin1Char('/'), Qt::SkipEmptyParts).size()) - 1;
    return int(parts.size());
}

constexpr int kMaxLinks = 40;

} // namespace

void useAccountsInGroup(AccountsInGroup lookup)
{
    const QMutexLocker locked(&accountsLock);
    accountsOverride = std::move(lookup);
}

QString TrustedFolder::viaDescriptor() const
{
    return m_fd.get() < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_fd.get());
}

TrustedFolder openTrusted(const QString& folder, bool make)
{
    TrustedFolder out;
    const QString clean = QDir::cleanPath(folder);
    auto fail = [&out](TrustedFolder::State state, const QString& problem) {
        out.m_state = state;
        out.m_problem = problem;
        return std::move(out);
    };
    if (!QDir::isAbsolutePath(clean))
        return fail(TrustedFolder::State::failed, QStringLiteral("not an absolute path"));

    // Each step is an O_PATH descriptor opened from the one before with
    // O_NOFOLLOW: what was checked is what the next step starts from. A link
    // is read and its components put in front of those still to walk; the
    // last of them stands for the link's own place (ours when the link is).
    struct Step {
        QString name;
        int index;   // position in `folder`, -1 for a link's inner components
    };
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const int ours = ownFrom(parts);
    QList<Step> todo;
    for (int i = 0; i < parts.size(); ++i)
        todo.append({parts.at(i), i});

    std::vector<UniqueFd> stack;
    QStringList names;   // the resolved path, one name per stack entry below "/"
    auto resolved = [&names] { return QLatin1Char('/') + names.join(QLatin1Char('/')); };
    QString link;
    bool shared = false;   // the folder on top is sticky and others may write to it

    stack.emplace_back(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (stack.back().get() < 0 || ::fstat(stack.back().get(), &st) != 0)
        return fail(TrustedFolder::State::failed, sysError(errno));
    if (!trustedOwner(st.st_uid))
        return fail(TrustedFolder::State::refused, anotherUsers(QStringLiteral("/"), link));
    if (othersMayWriteTo(stack.back().get(), st) && !(st.st_mode & S_ISVTX))
        return fail(TrustedFolder::State::refused, othersMayWrite(QStringLiteral("/"), link));
    shared = othersMayWriteTo(stack.back().get(), st);

    int links = 0;
    int retries = 0;
    while (!todo.isEmpty()) {
        const Step step = todo.takeFirst();
        if (step.name == QLatin1String("."))
            continue;
        if (step.name == QLatin1String("..")) {
            if (stack.size() > 1) {
                stack.pop_back();
                names.removeLast();
                struct stat up {};
                shared = ::fstat(stack.back().get(), &up) == 0 && othersMayWriteTo(stack.back().get(), up);
            }
            continue;
        }
        const int parent = stack.back().get();
        const QByteArray native = Paths::toNative(step.name);
        const QString here = Paths::join(resolved(), step.name);
        if (::fstatat(parent, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return fail(TrustedFolder::State::failed, sysError(errno));
            if (!make)
                return fail(TrustedFolder::State::missing, {});
            if (::mkdirat(parent, native.constData(), 0700) == 0)
                ::fchmodat(parent, native.constData(), 0700, 0);   // whatever the umask took away
            else if (errno != EEXIST)
                return fail(TrustedFolder::State::failed, sysError(errno));
            todo.prepend(step);   // looked at again, whoever made it
            if (++retries > 8)
                return fail(TrustedFolder::State::failed, sysError(EAGAIN));
            continue;
        }
        // In a sticky shared folder only the entry's owner may rename it.
        if (shared && !trustedOwner(st.st_uid))
            return fail(TrustedFolder::State::refused, anotherUsers(here, link));
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks)
                return fail(TrustedFolder::State::refused, circle(here));
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(parent, native.constData(), target.data(), size_t(target.size()));
            if (n <= 0 || n >= target.size())
                return fail(TrustedFolder::State::failed, sysError(n < 0 ? errno : ENAMETOOLONG));
            target.truncate(n);
            const QString to = Paths::fromNative(target);
            QStringList inner = to.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (inner.isEmpty())
                inner << QStringLiteral(".");
            for (qsizetype k = inner.size() - 1; k >= 0; --k)
                todo.prepend({inner.at(k), k == inner.size() - 1 ? step.index : -1});
            if (to.startsWith(QLatin1Char('/'))) {
                stack.resize(1);
                names.clear();
                struct stat root {};
                shared = ::fstat(stack.back().get(), &root) == 0 && othersMayWriteTo(stack.back().get(), root);
            }
            link = here;
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            return fail(TrustedFolder::State::refused, notAFolder(here, link));
        UniqueFd next(::openat(parent, native.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0 || ::fstat(next.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            // Swapped between the look and the open: look again.
            if (++retries > 8)
                return fail(TrustedFolder::State::failed, sysError(EAGAIN));
            todo.prepend(step);
            continue;
        }
        if (!trustedOwner(st.st_uid))
            return fail(TrustedFolder::State::refused, anotherUsers(here, link));
        const bool ownFolder = step.index >= ours && st.st_uid == ::geteuid();
        const bool othersWrite = othersMayWriteTo(next.get(), st);
        if (othersWrite && !(st.st_mode & S_ISVTX))
            return fail(TrustedFolder::State::refused, othersMayWrite(here, link));
        if (make && ownFolder && (st.st_mode & 07777) != 0700) {
            const UniqueFd writable(::openat(next.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (writable.get() >= 0)
                ::fchmod(writable.get(), 0700);
        }
        shared = othersWrite;
        stack.push_back(std::move(next));
        names.append(step.name);
    }
    // The folder itself is opened for reading: listing, fsync and fdopendir
    // need more than O_PATH gives.
    UniqueFd top(::openat(stack.back().get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.get() < 0)
        return fail(TrustedFolder::State::failed, sysError(errno));
    out.m_state = TrustedFolder::State::open;
    out.m_fd = std::move(top);
    out.m_path = resolved();
    out.m_shared = shared;
    return out;
}

TrustedPlace placeOf(const QString& path, bool make)
{
    TrustedPlace place;
    QString current = QDir::cleanPath(path);
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const int slash = current.lastIndexOf(QLatin1Char('/'));
        if (slash < 0 || slash == current.size() - 1) {
            place.problem = sysError(EINVAL);
            return place;
        }
        place.folder = openTrusted(slash == 0 ? QStringLiteral("/") : current.left(slash), make && hop == 0);
        place.name = Paths::toNative(current.mid(slash + 1));
        switch (place.folder.state()) {
        case TrustedFolder::State::open:
            break;
        case TrustedFolder::State::missing:
            place.problem = sysError(ENOENT);
            return place;
        case TrustedFolder::State::refused:
            PrivateFolderNotice::shared().tell(place.folder.problem());
            [[fallthrough]];
        case TrustedFolder::State::failed:
            place.problem = place.folder.problem();
            return place;
        }
        struct stat st {};
        if (::fstatat(place.folder.fd(), place.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return place;   // missing: the caller makes it or finds nothing
        if (place.folder.isShared() && !trustedOwner(st.st_uid)) {
            place.problem = anotherUsers(Paths::join(place.folder.path(), current.mid(slash + 1)), {});
            PrivateFolderNotice::shared().tell(place.problem);
            return place;
        }
        if (!S_ISLNK(st.st_mode))
            return place;
        // A file the user keeps elsewhere behind a link (a synced folder):
        // followed, into a trusted folder only.
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlinkat(place.folder.fd(), place.name.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size()) {
            place.problem = sysError(n < 0 ? errno : ENAMETOOLONG);
            return place;
        }
        target.truncate(n);
        const QString next = Paths::fromNative(target);
        current = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : Paths::join(place.folder.path(), next));
    }
    place.problem = circle(path);
    return place;
}

int openForReading(const QString& path, QString* error)
{
    const TrustedPlace place = placeOf(path);
    auto fail = [error](int err, const QString& why) {
        if (error)
            *error = why;
        errno = err;
        return -1;
    };
    if (!place.ok())
        return fail(place.folder.state() == TrustedFolder::State::refused ? EACCES : ENOENT, place.problem);
    const int fd = ::openat(place.folder.fd(), place.name.constData(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(errno, sysError(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(ENODEV, QStringLiteral("Not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

UniqueFd openOwnFile(const QString& path, bool make, TrustedPlace& place)
{
    place = placeOf(path, make);
    if (!place.ok())
        return UniqueFd();   // a refusal was told by placeOf
    const int folder = place.folder.fd();
    const char* name = place.name.constData();
    const QString where = Paths::join(place.folder.path(), Paths::fromNative(place.name));
    auto refuse = [&place](const QString& why) {
        place.problem = why;
        PrivateFolderNotice::shared().tell(why);
        return UniqueFd();
    };
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !make) {
            place.problem = sysError(errno);
            return UniqueFd();
        }
        const UniqueFd made(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if ((made.get() < 0 && errno != EEXIST) || ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            place.problem = sysError(errno);
            return UniqueFd();
        }
    }
    // Judged before it is opened: a pipe is never opened at all, and the
    // name of another user's file is all we learn of it.
    if (!S_ISREG(st.st_mode))
        return refuse(notAFile(where));
    if (!trustedOwner(st.st_uid))
        return refuse(anotherUsers(where, {}));
    UniqueFd fd(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0 && (errno == EACCES || errno == EPERM))
        return refuse(unreadable(where, st.st_uid));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0) {
        place.problem = sysError(errno);
        return UniqueFd();
    }
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return refuse(notAFile(where));   // swapped since it was judged
    if (make && opened.st_uid == ::geteuid() && (opened.st_mode & 07777) != 0600)
        ::fchmod(fd.get(), 0600);
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool openForReading(QFile& file, const QString& path, QString* error)
{
    return RegularFile::adopt(file, UniqueFd(openForReading(path, error)), error);
}

QString refusal(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (!isOurs(clean))
        return {};
    const TrustedFolder walked = openTrusted(clean);
    return walked.state() == TrustedFolder::State::refused ? walked.problem() : QString();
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
    const TrustedFolder made = openTrusted(clean, true);
    if (made.state() == TrustedFolder::State::refused)
        PrivateFolderNotice::shared().tell(made.problem());
    return made.isOpen();
}

bool ensureFile(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    const TrustedFolder folder = openTrusted(slash == 0 ? QStringLiteral("/") : clean.left(slash), true);
    if (folder.state() == TrustedFolder::State::refused)
        PrivateFolderNotice::shared().tell(folder.problem());
    if (!folder.isOpen())
        return false;
    return ensureFileIn(folder, Paths::toNative(clean.mid(slash + 1)));
}

bool ensureFileIn(const TrustedFolder& folder, const QByteArray& name)
{
    const UniqueFd fd(::openat(folder.fd(), name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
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
        const TrustedFolder folder = openTrusted(own);
        if (folder.state() == TrustedFolder::State::refused)
            PrivateFolderNotice::shared().tell(folder.problem());
        if (!folder.isOpen())
            continue;
        struct stat st {};
        if (::fstat(folder.fd(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700)
            ::fchmod(folder.fd(), 0700);
        tightenTree(folder.fd(), 0);
    }
}

} // namespace kv::PrivateFiles
