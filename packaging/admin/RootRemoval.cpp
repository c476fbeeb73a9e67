#include "RootRemoval.h"

#include "Platform/SystemFolders.h"
#include "Platform/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kv::RootRemoval {

namespace {

constexpr size_t kMaxListed = 20;

using Fd = kv::UniqueFd;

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

// True when the mount that `p` lies on shows a whole file system (a drive,
// a partition, a btrfs subvolume), not a folder taken from inside one by a
// bind mount. Unknown counts as a part.
bool showsWholeFileSystem(const Place& p)
{
    if (!p.hasMount)
        return false;
    std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (!table)
        return false;
    bool whole = false;
    char* line = nullptr;
    size_t capacity = 0;
    while (::getline(&line, &capacity, table) > 0) {
        // "<id> <parent> <major:minor> <root> <mount point> … - <type> …"
        char root[8] = {};
        unsigned long long id = 0;
        if (std::sscanf(line, "%llu %*u %*s %7s", &id, root) != 2 || id != p.mount)
            continue;
        const char* dash = std::strstr(line, " - ");
        const bool btrfs = dash && std::strncmp(dash + 3, "btrfs ", 6) == 0;
        // A btrfs subvolume's top folder is inode 256, whatever path its root is.
        whole = std::strcmp(root, "/") == 0 || (btrfs && p.inode == 256);
        break;
    }
    std::free(line);
    std::fclose(table);
    return whole;
}

// A folder on the way is one we may walk through when no one but root and
// the invoker can change what its entries are: theirs and written by no one
// else, or root's and sticky (as /tmp), where others cannot rename or remove
// what is not theirs.
bool trusted(const Place& folder, const Invoker& who)
{
    if ((folder.owner == 0 || folder.owner == who.uid) && (folder.mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    return folder.owner == 0 && (folder.mode & S_ISVTX) != 0;
}

// Long paths (deep trees) are shortened in messages to their two ends.
std::string shown(const std::string& path)
{
    constexpr size_t kEnd = 240;
    if (path.size() <= 2 * kEnd + 1)
        return path;
    return path.substr(0, kEnd) + "\u2026" + path.substr(path.size() - kEnd);
}

// Empties and removes a folder tree without recursion: one frame per level
// (a descriptor and where its listing stands), one path buffer for messages
// and one buffer for listings. Each level's descriptor stays open while it
// is below the window of open levels; further up they are closed and opened
// again through ".." on the way back, checked to be the same folder.
class Remover {
public:
    Place top;
    Outcome outcome;
    size_t leftCount = 0;

    void removeItem(int folderFd, const std::string& name, const std::string& path, const Place& seen);

private:
    static constexpr size_t kOpenWindow = 256;

    struct Frame {
        Fd fd;
        Place place;
        size_t nameStart = 0;    // where its name begins in m_path
        off_t resume = 0;        // where its listing goes on after a subfolder
        size_t leftBefore = 0;   // leftCount when it was entered
        bool removedInPass = false;
    };

    std::vector<Frame> m_frames;
    std::string m_path;
    std::vector<char> m_buf = std::vector<char>(32768);
    size_t m_bufFrame = SIZE_MAX;   // the frame whose listing the buffer holds
    size_t m_bufPos = 0;
    size_t m_bufLen = 0;

    void leave(const std::string& line)
    {
        ++leftCount;
        if (outcome.messages.size() < kMaxListed)
            outcome.messages.push_back(line);
    }
    void failed(int err) { leave("cannot remove " + quoted(shown(m_path)) + ": " + std::strerror(err)); }

    bool enter(int parentFd, const char* name, const Place& seen);
    bool reopenParent();
    int readNext(const char*& name, off_t& next, int& error);
};

bool Remover::enter(int parentFd, const char* name, const Place& seen)
{
    if (!seen.sameFileSystem(top) || seen.mountRoot) {
        leave(quoted(shown(m_path)) + " was left as it is: another drive is mounted there.");
        return false;
    }
    if (m_frames.size() >= maxDepth) {
        leave(quoted(shown(m_path)) + " was left as it is: its folders nest more than " + std::to_string(maxDepth) +
              " levels deep.");
        return false;
    }
    Fd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT)
            failed(errno);
        return false;
    }
    Place opened;
    if (!lookFd(fd.get(), opened) || !opened.sameEntry(seen) || !opened.sameFileSystem(top)) {
        leave(quoted(shown(m_path)) + " was left as it is: it changed while it was being removed.");
        return false;
    }
    if (m_frames.size() >= kOpenWindow)
        m_frames[m_frames.size() - kOpenWindow].fd.reset();
    Frame f;
    f.fd = std::move(fd);
    f.place = opened;
    f.nameStart = m_path.size() - std::strlen(name);
    f.leftBefore = leftCount;
    m_frames.push_back(std::move(f));
    return true;
}

// The frame above the last one was closed to bound the open descriptors:
// open it again as the last one's "..", and go on only if it is the folder
// that was entered there.
bool Remover::reopenParent()
{
    Frame& child = m_frames.back();
    Frame& parent = m_frames[m_frames.size() - 2];
    if (parent.fd.get() >= 0)
        return true;
    Fd fd(::openat(child.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Place opened;
    if (fd.get() < 0 || !lookFd(fd.get(), opened) || !opened.sameEntry(parent.place) ||
        ::lseek(fd.get(), parent.resume, SEEK_SET) == off_t(-1))
        return false;
    parent.fd = std::move(fd);
    return true;
}

// The next entry of the last frame's folder, "." and ".." skipped: 1 with
// its name and the listing's position after it, 0 at the end, -1 on error.
int Remover::readNext(const char*& name, off_t& next, int& error)
{
    const size_t level = m_frames.size() - 1;
    for (;;) {
        if (m_bufFrame != level || m_bufPos >= m_bufLen) {
            const ssize_t n = ::getdents64(m_frames.back().fd.get(), m_buf.data(), m_buf.size());
            if (n < 0) {
                error = errno;
                m_bufFrame = SIZE_MAX;
                return -1;
            }
            if (n == 0) {
                m_bufFrame = SIZE_MAX;
                return 0;
            }
            m_bufFrame = level;
            m_bufPos = 0;
            m_bufLen = size_t(n);
        }
        const auto* e = reinterpret_cast<const struct dirent64*>(m_buf.data() + m_bufPos);
        m_bufPos += e->d_reclen;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        name = e->d_name;
        next = e->d_off;
        return 1;
    }
}

void Remover::removeItem(int folderFd, const std::string& name, const std::string& path, const Place& seen)
{
    m_path = path;
    if (!S_ISDIR(seen.mode)) {
        if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
            failed(errno);
        return;
    }
    if (!enter(folderFd, name.c_str(), seen))
        return;
    while (!m_frames.empty()) {
        Frame& f = m_frames.back();
        const char* child = nullptr;
        off_t next = 0;
        int error = 0;
        const int got = readNext(child, next, error);
        if (got > 0) {
            const size_t length = m_path.size();
            m_path += '/';
            m_path += child;
            Place c;
            if (!lookAt(f.fd.get(), child, c)) {
                if (errno != ENOENT)
                    failed(errno);
            } else if (!S_ISDIR(c.mode)) {
                if (::unlinkat(f.fd.get(), child, 0) == 0)
                    f.removedInPass = true;
                else if (errno != ENOENT)
                    failed(errno);
            } else {
                // The buffer is the subfolder's from here on: this listing
                // goes on from the descriptor's position after the entry.
                f.resume = next;
                if (::lseek(f.fd.get(), next, SEEK_SET) == off_t(-1)) {
                    failed(errno);
                    m_path.resize(length);
                    m_bufFrame = SIZE_MAX;
                    continue;
                }
                m_bufFrame = SIZE_MAX;
                if (enter(f.fd.get(), child, c))
                    continue;
            }
            m_path.resize(length);
            continue;
        }
        if (got < 0)
            failed(error);
        // The folder is read to its end: remove it from its parent.
        const std::string childName = m_path.substr(f.nameStart);
        int parentFd = folderFd;
        if (m_frames.size() > 1) {
            if (!reopenParent()) {
                leave(quoted(shown(m_path.substr(0, f.nameStart - 1))) +
                      " was left as it is: it changed while it was being removed.");
                m_frames.clear();
                return;
            }
            parentFd = m_frames[m_frames.size() - 2].fd.get();
        }
        if (::unlinkat(parentFd, childName.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            const int err = errno;
            // A listing may pass over entries when others before them were
            // removed (on some file systems): read it again while that
            // finds more to remove.
            if (err == ENOTEMPTY && got == 0 && f.removedInPass && leftCount == f.leftBefore &&
                ::lseek(f.fd.get(), 0, SEEK_SET) == 0) {
                f.removedInPass = false;
                m_bufFrame = SIZE_MAX;
                continue;
            }
            // A folder that keeps entries is named through them.
            if (!(err == ENOTEMPTY && leftCount > f.leftBefore))
                failed(err);
        } else if (m_frames.size() > 1) {
            m_frames[m_frames.size() - 2].removedInPass = true;
        }
        const size_t parentLength = f.nameStart > 0 ? f.nameStart - 1 : 0;
        m_frames.pop_back();
        m_path.resize(parentLength);
    }
}

Outcome refusal(const std::string& path, const std::string& why)
{
    Outcome o;
    o.kind = Outcome::Kind::refused;
    o.messages.push_back(quoted(shown(path)) + " was not removed: " + why + ".");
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
    if (pkexecUid) {
        // Only a plain decimal id: strtoul would take "-1", " 7" or "+7".
        const std::string text(pkexecUid);
        const bool digits = !text.empty() && text.size() <= 10 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        const unsigned long long v = digits ? std::strtoull(text.c_str(), nullptr, 10) : 0;
        struct passwd pw {};
        struct passwd* found = nullptr;
        std::vector<char> buf(16384);
        if (!digits || v >= 0xFFFFFFFFull || ::getpwuid_r(uid_t(v), &pw, buf.data(), buf.size(), &found) != 0 ||
            !found) {
            who.uid = uid_t(-1);
            who.problem = "PKEXEC_UID \u201C" + text + "\u201D is not the id of an account on this computer";
            return who;
        }
        if (who.uid == 0)
            who.uid = uid_t(v);
    }
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(who.uid, &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
        who.home = pw.pw_dir;
    return who;
}

Places fixedPlaces(const std::string& prefix) { return SystemFolders::removalPlaces(prefix); }

Places systemPlaces(const Invoker& who)
{
    Places p = fixedPlaces("");
    p.otherHomes = SystemFolders::otherHomes(who.uid, who.home);
    return p;
}

std::string placeRefusal(const std::string& path, bool folder, const std::string& home, const Places& places)
{
    return SystemFolders::removalRefusal(path, folder, home, places);
}

Outcome remove(const std::string& path, const Invoker& who, const Places& places,
               const std::function<void()>& afterWalk)
{
    if (!who.problem.empty())
        return refusal(path, who.problem);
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

    // The places the rule names, by identity: a folder reached under
    // another name (a bind mount of /etc) counts as the place itself.
    // "/" itself too: a bind of the whole root file system starts the path
    // afresh. The file systems that hold a system tree or another account's
    // home are guarded: a mount on the way that shows a part of one of them
    // is not followed.
    std::vector<std::pair<Place, std::string>> named;
    std::vector<dev_t> guarded;
    {
        std::vector<std::string> all = places.systemTrees;
        all.insert(all.end(), places.otherHomes.begin(), places.otherHomes.end());
        const size_t guardedCount = all.size();
        all.insert(all.end(), places.openings.begin(), places.openings.end());
        all.push_back(places.applications);
        all.push_back(who.home);
        for (size_t i = 0; i < all.size(); ++i) {
            Place place;
            if (all[i].empty() || !look(AT_FDCWD, all[i].c_str(), place, 0))
                continue;
            if (S_ISDIR(place.mode))
                named.emplace_back(place, all[i]);
            if (i < guardedCount)
                guarded.push_back(place.device);
        }
        Place root;
        if (look(AT_FDCWD, "/", root, 0))
            named.emplace_back(root, std::string());
    }
    const auto isGuarded = [&guarded](const Place& p) {
        return std::find(guarded.begin(), guarded.end(), p.device) != guarded.end();
    };
    // A mount at the home folder or /opt, or above them, is the layout the
    // administrator chose (a /home partition, a bind-mounted /opt).
    const std::string realHome = realPath(who.home);
    const auto placeOwnMount = [&](const std::string& at) {
        return sameOrAbove(at, who.home) || sameOrAbove(at, realHome) || sameOrAbove(at, places.applications);
    };

    Fd folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return refusal(path, std::string("the root folder cannot be opened (") + std::strerror(errno) + ")");
    std::string walked;
    std::string placed;     // `walked`, with a named place's own path where one is reached
    std::string crossing;   // the first mount on the way that is not followed
    Place above;
    for (size_t i = 0;; ++i) {
        Place here;
        if (!lookFd(folder.get(), here))
            return refusal(path, std::strerror(errno));
        if (i > 0 && crossing.empty() && (here.mountRoot || !here.sameFileSystem(above)) && !placeOwnMount(walked) &&
            isGuarded(here) && !showsWholeFileSystem(here))
            crossing = walked;
        above = here;
        const std::string shownFolder = walked.empty() ? std::string("/") : walked;
        if (!trusted(here, who))
            return refusal(path, quoted(shown(shownFolder)) +
                                     " is on the way, and someone other than root and the asking account may "
                                     "change what is in it");
        for (const auto& [place, name] : named)
            if (!walked.empty() && place.sameEntry(here)) {
                placed = name;
                break;
            }
        if (i + 1 == parts.size())
            break;
        Fd next(::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        walked += "/" + parts[i];
        placed += "/" + parts[i];
        if (next.get() < 0) {
            if (errno == ENOENT)
                return absent();
            if (errno == ELOOP)
                return refusal(path, quoted(shown(walked)) +
                                         " is a link, and links on the way to an item are never followed");
            if (errno == ENOTDIR) {
                Place p;
                if (lookAt(folder.get(), parts[i], p) && S_ISLNK(p.mode))
                    return refusal(path, quoted(shown(walked)) +
                                             " is a link, and links on the way to an item are never followed");
                return refusal(path, quoted(shown(walked)) + " is not a folder");
            }
            return refusal(path, quoted(shown(walked)) + ": " + std::strerror(errno));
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
    const std::string why = placeRefusal(placed + "/" + name, S_ISDIR(item.mode), who.home, places);
    if (!why.empty())
        return refusal(path, why);
    if (!crossing.empty())
        return refusal(path, quoted(shown(crossing)) +
                                 " on the way is a mount of part of a file system that holds the system's or "
                                 "another account's folders (a bind mount), and such a mount is never followed");
    if (item.mountRoot || !item.sameFileSystem(above))
        return refusal(path, S_ISDIR(item.mode) ? "another drive is mounted there"
                                                : "another file is mounted over it");

    if (afterWalk)
        afterWalk();

    Remover r;
    r.top = item;
    r.removeItem(folder.get(), name, path, item);
    r.outcome.kind = r.leftCount == 0 ? Outcome::Kind::removed : Outcome::Kind::incomplete;
    if (r.leftCount > r.outcome.messages.size())
        r.outcome.messages.push_back("and " + std::to_string(r.leftCount - r.outcome.messages.size()) +
                                     " more entries were left.");
    return r.outcome;
}

} // namespace kv::RootRemoval
