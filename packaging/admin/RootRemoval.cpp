#include "RootRemoval.h"

#include "Platform/SystemFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kv::RootRemoval {

namespace {

constexpr size_t kMaxListed = 20;

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : m_fd(std::exchange(o.m_fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            reset();
            m_fd = std::exchange(o.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Where an entry lives: its file system (the mount as well as the device, so
// that a bind mount from the same device counts as another place) and inode.
struct Place {
    bool hasMount = false;
    unsigned long long mount = 0;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    bool mountRoot = false;

    bool sameFileSystem(const Place& o) const
    {
        return device == o.device && (!hasMount || !o.hasMount || mount == o.mount);
    }
    bool sameEntry(const Place& o) const { return device == o.device && inode == o.inode; }
};

bool look(int dirFd, const char* name, Place& p, int flags)
{
    struct statx sx {};
    if (::statx(dirFd, name, flags | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MNT_ID,
                &sx) != 0)
        return false;
    p.hasMount = (sx.stx_mask & STATX_MNT_ID) != 0;
    p.mount = sx.stx_mnt_id;
    p.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    p.inode = sx.stx_ino;
    p.mode = sx.stx_mode;
    p.owner = sx.stx_uid;
    p.mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
}

bool lookAt(int dirFd, const std::string& name, Place& p) { return look(dirFd, name.c_str(), p, AT_SYMLINK_NOFOLLOW); }
bool lookFd(int fd, Place& p) { return look(fd, "", p, AT_EMPTY_PATH); }

std::string quoted(const std::string& path) { return "\u201C" + path + "\u201D"; }

std::vector<std::string> components(const std::string& path, std::string& problem)
{
    std::vector<std::string> parts;
    if (path.empty() || path[0] != '/') {
        problem = "the path must be absolute";
        return {};
    }
    size_t start = 1;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty()) {
            problem = path == "/" ? "the root folder can never be removed" : "the path must be written plainly";
            return {};
        }
        if (part == "." || part == "..") {
            problem = "a path with \u201C.\u201D or \u201C..\u201D in it is never followed";
            return {};
        }
        parts.push_back(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

std::string realPath(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool sameOrAbove(const std::string& folder, const std::string& inner)
{
    if (folder.empty())
        return false;
    if (folder == inner || folder == "/")
        return true;
    return inner.size() > folder.size() && inner.compare(0, folder.size(), folder) == 0 && inner[folder.size()] == '/';
}

// The entries that are never removed, by identity: whatever path reaches them.
std::vector<Place> protectedPlaces(const Invoker& who)
{
    std::vector<std::string> paths{"/"};
    for (std::string_view s : SystemFolders::topLevel)
        paths.push_back("/" + std::string(s));
    for (const std::string& home : {who.home, realPath(who.home)}) {
        for (std::string p = home; !p.empty() && p != "/"; p = p.substr(0, std::max<size_t>(p.rfind('/'), 1)))
            paths.push_back(p);
    }
    std::vector<Place> places;
    for (const std::string& p : paths) {
        Place place;
        if (look(AT_FDCWD, p.c_str(), place, 0))
            places.push_back(place);
    }
    return places;
}

// A folder on the way is one we may walk through when no one but root and
// the invoker can change what its entries are.
bool trusted(const Place& folder, const Invoker& who)
{
    if (folder.owner == 0 || folder.owner == who.uid)
        return true;
    return (folder.mode & (S_IWGRP | S_IWOTH)) == 0;
}

struct Remover {
    Place top;
    Outcome outcome;
    size_t leftCount = 0;

    void leave(const std::string& line)
    {
        ++leftCount;
        if (outcome.messages.size() < kMaxListed)
            outcome.messages.push_back(line);
    }
    void failed(const std::string& path, int err)
    {
        leave("cannot remove " + quoted(path) + ": " + std::strerror(err));
    }

    void removeEntry(int folderFd, const std::string& name, const std::string& shown, const Place& seen)
    {
        if (!S_ISDIR(seen.mode)) {
            if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
                failed(shown, errno);
            return;
        }
        if (!seen.sameFileSystem(top) || seen.mountRoot) {
            leave(quoted(shown) + " was left as it is: another drive is mounted there.");
            return;
        }
        Fd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) {
            if (errno != ENOENT)
                failed(shown, errno);
            return;
        }
        Place opened;
        if (!lookFd(fd.get(), opened) || !opened.sameEntry(seen) || !opened.sameFileSystem(top)) {
            leave(quoted(shown) + " was left as it is: it changed while it was being removed.");
            return;
        }
        const size_t leftBefore = leftCount;
        int readError = 0;
        for (const std::string& child : names(fd.get(), readError)) {
            Place c;
            if (!lookAt(fd.get(), child, c)) {
                if (errno != ENOENT)
                    failed(shown + "/" + child, errno);
                continue;
            }
            removeEntry(fd.get(), child, shown + "/" + child, c);
        }
        fd.reset();
        if (readError != 0) {
            failed(shown, readError);
            return;
        }
        if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return;
        // A folder that keeps entries is named through them.
        if (!(errno == ENOTEMPTY && leftCount > leftBefore))
            failed(shown, errno);
    }

    static std::vector<std::string> names(int folderFd, int& error)
    {
        std::vector<std::string> out;
        const int fd = ::dup(folderFd);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            error = errno;
            if (fd >= 0)
                ::close(fd);
            return out;
        }
        errno = 0;
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                out.emplace_back(e->d_name);
            errno = 0;
        }
        error = errno;
        ::closedir(dir);
        return out;
    }
};

Outcome refusal(const std::string& path, const std::string& why)
{
    Outcome o;
    o.kind = Outcome::Kind::refused;
    o.messages.push_back(quoted(path) + " was not removed: " + why + ".");
    return o;
}

Outcome absent()
{
    Outcome o;
    o.kind = Outcome::Kind::absent;
    return o;
}

} // namespace

int Outcome::exitCode() const
{
    switch (kind) {
    case Kind::removed:
    case Kind::absent:
        return 0;
    case Kind::incomplete:
        return 1;
    case Kind::refused:
        break;
    }
    return 2;
}

Invoker invoker(const char* pkexecUid)
{
    Invoker who;
    who.uid = ::getuid();
    if (who.uid == 0 && pkexecUid && *pkexecUid) {
        char* end = nullptr;
        errno = 0;
        const unsigned long v = std::strtoul(pkexecUid, &end, 10);
        if (errno == 0 && end && *end == '\0' && pkexecUid[0] >= '0' && pkexecUid[0] <= '9' && v < UINT_MAX)
            who.uid = uid_t(v);
    }
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(who.uid, &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
        who.home = pw.pw_dir;
    return who;
}

Outcome remove(const std::string& path, const Invoker& who, const std::function<void()>& afterWalk)
{
    std::string problem;
    const std::vector<std::string> parts = components(path, problem);
    if (parts.empty())
        return refusal(path, problem.empty() ? "the root folder can never be removed" : problem);
    if (who.home.empty() || who.home[0] != '/')
        return refusal(path, "the account that asked for it is not known");
    if (parts.size() == 1 && SystemFolders::isTopLevel(parts[0]))
        return refusal(path, "it is a system folder");
    if (sameOrAbove(path, who.home) || sameOrAbove(path, realPath(who.home)))
        return refusal(path, "the home folder and the folders that hold it can never be removed");

    Fd folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return refusal(path, std::string("the root folder cannot be opened (") + std::strerror(errno) + ")");
    std::string walked;
    for (size_t i = 0;; ++i) {
        Place here;
        if (!lookFd(folder.get(), here))
            return refusal(path, std::strerror(errno));
        const std::string shown = walked.empty() ? std::string("/") : walked;
        if (!trusted(here, who))
            return refusal(path, quoted(shown) + " belongs to another user and others may write to it");
        if (i + 1 == parts.size())
            break;
        Fd next(::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        walked += "/" + parts[i];
        if (next.get() < 0) {
            if (errno == ENOENT)
                return absent();
            if (errno == ELOOP)
                return refusal(path, quoted(walked) + " is a link, and links on the way to an item are never followed");
            if (errno == ENOTDIR) {
                Place p;
                if (lookAt(folder.get(), parts[i], p) && S_ISLNK(p.mode))
                    return refusal(path, quoted(walked) + " is a link, and links on the way to an item are never followed");
                return refusal(path, quoted(walked) + " is not a folder");
            }
            return refusal(path, quoted(walked) + ": " + std::strerror(errno));
        }
        folder = std::move(next);
    }

    const std::string& name = parts.back();
    Place item;
    if (!lookAt(folder.get(), name, item))
        return errno == ENOENT ? absent() : refusal(path, std::strerror(errno));
    for (const Place& p : protectedPlaces(who))
        if (p.sameEntry(item))
            return refusal(path, "it is a system folder, the home folder or a folder that holds it");
    Place parent;
    if (!lookFd(folder.get(), parent))
        return refusal(path, std::strerror(errno));
    if (S_ISDIR(item.mode) && (item.mountRoot || !item.sameFileSystem(parent)))
        return refusal(path, "another drive is mounted there");

    if (afterWalk)
        afterWalk();

    Remover r;
    r.top = item;
    r.removeEntry(folder.get(), name, path, item);
    r.outcome.kind = r.leftCount == 0 ? Outcome::Kind::removed : Outcome::Kind::incomplete;
    if (r.leftCount > r.outcome.messages.size())
        r.outcome.messages.push_back("and " + std::to_string(r.leftCount - r.outcome.messages.size()) +
                                     " more entries were left.");
    return r.outcome;
}

} // namespace kv::RootRemoval
