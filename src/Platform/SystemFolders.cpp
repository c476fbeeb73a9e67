#include "Platform/SystemFolders.h"
#include "Platform/SysError.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace kv::SystemFolders {

namespace {

std::string quoted(const std::string& path) { return "\u201C" + path + "\u201D"; }

// Long paths (deep trees) are shortened in messages to their two ends.
std::string shown(const std::string& path)
{
    constexpr size_t kEnd = 240;
    if (path.size() <= 2 * kEnd + 1)
        return path;
    return path.substr(0, kEnd) + "\u2026" + path.substr(path.size() - kEnd);
}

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

// The components of a plain absolute path; empty, with `problem` set, for
// any other.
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

// `inner` is `folder` or lies below it; "/" holds everything.
bool sameOrAbove(const std::string& folder, const std::string& inner)
{
    return !folder.empty() && isSameOrInside(inner, folder);
}

// The entries that are never removed, by identity: whatever path reaches them.
std::vector<Place> protectedPlaces(const std::string& home)
{
    std::vector<std::string> paths{"/"};
    for (std::string_view s : topLevel)
        paths.push_back("/" + std::string(s));
    for (const std::string& h : {home, realPath(home)}) {
        for (std::string p = h; !p.empty() && p != "/"; p = p.substr(0, std::max<size_t>(p.rfind('/'), 1)))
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
// the account can change what its entries are: theirs and written by no one
// else, or root's and sticky (as /tmp), where others cannot rename or remove
// what is not theirs.
bool trusted(const Place& folder, uid_t uid)
{
    if ((folder.owner == 0 || folder.owner == uid) && (folder.mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    return folder.owner == 0 && (folder.mode & S_ISVTX) != 0;
}

RemovalCheck verdict(RemovalCheck::Verdict v, std::string why = {})
{
    RemovalCheck c;
    c.verdict = v;
    c.why = std::move(why);
    return c;
}

RemovalCheck refused(std::string why) { return verdict(RemovalCheck::Verdict::refused, std::move(why)); }

std::string linkOnTheWay(const std::string& walked)
{
    return quoted(shown(walked)) + " is a link, and links on the way to an item are never followed";
}

} // namespace

bool lookAt(int dirFd, const char* name, Place& p) { return look(dirFd, name, p, AT_SYMLINK_NOFOLLOW); }
bool lookFd(int fd, Place& p) { return look(fd, "", p, AT_EMPTY_PATH); }

std::string quotedPath(const std::string& path) { return quoted(shown(path)); }

std::string refusalMessage(const std::string& path, const std::string& why)
{
    return quotedPath(path) + " was not removed: " + why + ".";
}

std::string accountHome(uid_t uid)
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
        return pw.pw_dir;
    return {};
}

RemovalPlaces systemPlaces(uid_t self, const std::string& home)
{
    RemovalPlaces p = removalPlaces("");
    p.otherHomes = otherHomes(self, home);
    return p;
}

RemovalCheck checkRemoval(const std::string& path, uid_t uid, const std::string& home, const RemovalPlaces& places)
{
    using Verdict = RemovalCheck::Verdict;
    std::string problem;
    const std::vector<std::string> parts = components(path, problem);
    if (parts.empty())
        return refused(problem.empty() ? "the root folder can never be removed" : problem);
    if (home.empty() || home[0] != '/')
        return refused("the account that asked for it is not known");
    if (parts.size() == 1 && isTopLevel(parts[0]))
        return refused("it is a system folder");
    const std::string realHome = realPath(home);
    if (sameOrAbove(path, home) || sameOrAbove(path, realHome))
        return refused("the home folder and the folders that hold it can never be removed");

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
        all.push_back(home);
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
    const auto placeOwnMount = [&](const std::string& at) {
        return sameOrAbove(at, home) || sameOrAbove(at, realHome) || sameOrAbove(at, places.applications);
    };

    // Folders are opened only to be walked through (O_PATH): the account
    // needs the right to search them, not to list them.
    UniqueFd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return refused(std::string("the root folder cannot be opened (") + sysErrorText(errno) + ")");
    std::string walked;
    std::string placed;     // `walked`, with a named place's own path where one is reached
    std::string crossing;   // the first mount on the way that is not followed
    Place above;
    for (size_t i = 0;; ++i) {
        Place here;
        if (!lookFd(folder.get(), here))
            return refused(sysErrorText(errno));
        if (i > 0 && crossing.empty() && (here.mountRoot || !here.sameFileSystem(above)) && !placeOwnMount(walked) &&
            isGuarded(here) && !showsWholeFileSystem(here))
            crossing = walked;
        above = here;
        const std::string shownFolder = walked.empty() ? std::string("/") : walked;
        if (!trusted(here, uid))
            return refused(quoted(shown(shownFolder)) +
                           " is on the way, and someone other than root and the asking account may change what is "
                           "in it");
        for (const auto& [place, name] : named)
            if (!walked.empty() && place.sameEntry(here)) {
                placed = name;
                break;
            }
        if (i + 1 == parts.size())
            break;
        UniqueFd next(::openat(folder.get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        walked += "/" + parts[i];
        placed += "/" + parts[i];
        if (next.get() < 0) {
            const int err = errno;
            if (err == ENOENT)
                return verdict(Verdict::absent);
            if (err == ELOOP)
                return refused(linkOnTheWay(walked));
            if (err == ENOTDIR) {
                Place p;
                if (lookAt(folder.get(), parts[i].c_str(), p) && S_ISLNK(p.mode))
                    return refused(linkOnTheWay(walked));
                return refused(quoted(shown(walked)) + " is not a folder");
            }
            if (err == EACCES)
                return verdict(Verdict::undecided, quoted(shown(walked)) + ": " + sysErrorText(err));
            return refused(quoted(shown(walked)) + ": " + sysErrorText(err));
        }
        folder = std::move(next);
    }

    const std::string& name = parts.back();
    Place item;
    if (!lookAt(folder.get(), name.c_str(), item)) {
        const int err = errno;
        if (err == ENOENT)
            return verdict(Verdict::absent);
        return verdict(err == EACCES ? Verdict::undecided : Verdict::refused, sysErrorText(err));
    }
    for (const Place& p : protectedPlaces(home))
        if (p.sameEntry(item))
            return refused("it is a system folder, the home folder or a folder that holds it");
    const std::string why = removalRefusal(placed + "/" + name, S_ISDIR(item.mode), home, places);
    if (!why.empty())
        return refused(why);
    if (!crossing.empty())
        return refused(quoted(shown(crossing)) +
                       " on the way is a mount of part of a file system that holds the system's or another "
                       "account's folders (a bind mount), and such a mount is never followed");
    if (item.mountRoot || !item.sameFileSystem(above))
        return refused(S_ISDIR(item.mode) ? "another drive is mounted there" : "another file is mounted over it");
    RemovalCheck ok = verdict(Verdict::allowed);
    ok.folder = std::move(folder);
    ok.item = item;
    return ok;
}

RemovalPlaces removalPlaces(const std::string& prefix)
{
    RemovalPlaces p;
    for (std::string_view tree : systemTrees)
        p.systemTrees.push_back(prefix + std::string(tree));
    for (std::string_view local : localTrees)
        p.openings.push_back(prefix + std::string(local));
    p.applications = prefix + std::string(applications);
    return p;
}

std::vector<std::string> otherHomes(uid_t self, const std::string& home)
{
    // getpwent walks one database position for the whole process.
    static std::mutex walking;
    const std::lock_guard<std::mutex> lock(walking);
    std::vector<std::string> homes;
    ::setpwent();
    while (const struct passwd* pw = ::getpwent()) {
        if (pw->pw_uid == self || !pw->pw_dir || pw->pw_dir[0] != '/')
            continue;
        const std::string other = pw->pw_dir;
        if (other == "/" || sameOrAbove(other, home) || std::find(homes.begin(), homes.end(), other) != homes.end())
            continue;
        homes.push_back(other);
    }
    ::endpwent();
    return homes;
}

std::string removalRefusal(const std::string& path, bool folder, const std::string& home,
                           const RemovalPlaces& places)
{
    for (const std::string& tree : places.systemTrees) {
        if (!sameOrAbove(tree, path))
            continue;
        const bool opened = std::any_of(places.openings.begin(), places.openings.end(),
                                        [&](const std::string& o) { return sameOrAbove(o, path); });
        if (!opened)
            return "nothing in " + quoted(tree) + ", the system's own, is removed with administrator rights";
    }
    const bool ownHome = !home.empty() && home != "/" && home != path && sameOrAbove(home, path);
    for (const std::string& other : places.otherHomes)
        if (!ownHome && sameOrAbove(other, path))
            return "nothing in " + quoted(other) + ", another account's home folder, is removed";
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (folder) {
        if (parent == places.applications || ownHome)
            return {};
        return "a folder is removed with administrator rights only directly inside " + quoted(places.applications) +
               " or inside the home folder; elsewhere only single files are";
    }
    if (parent == "/")
        return "the items directly inside the root folder are the system's own";
    return {};
}

} // namespace kv::SystemFolders
