#pragma once

#include "Platform/UniqueFd.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

// The system's own folders, and the rule of what may be removed with
// administrator rights. Plain C++ without Qt: the root helper is built with
// SystemFolders.cpp as well, so the application and the helper read the same
// table and the same rule.
namespace kv::SystemFolders {

// The folders directly below "/" that hold the system itself. Nothing removes
// them with administrator rights: the application refuses them, and so does
// the root helper.
inline constexpr std::array<std::string_view, 23> topLevel = {
    "bin",  "boot", "dev", "etc", "home", "lib",  "lib32", "lib64", "libx32", "lost+found", "media", "mnt",
    "opt",  "proc", "root", "run", "sbin", "snap", "srv",  "sys",   "tmp",    "usr",        "var",
};

inline bool isTopLevel(std::string_view name)
{
    for (std::string_view s : topLevel)
        if (s == name)
            return true;
    return false;
}

// The system's trees: programs, libraries, kernels, settings, the kernel's
// own file systems, the package managers' and system services' state and
// caches, root's home, and swap files. Nothing in them is removed with
// administrator rights and no scan offers them. Each entry covers itself and
// what lies below it, compared by whole path components. /bin, /sbin and
// /lib* are /usr's own, merged into it or not.
inline constexpr std::array<std::string_view, 20> systemTrees = {
    "/bin",  "/boot", "/dev",  "/etc",  "/lib",       "/lib32",    "/lib64",   "/libx32", "/lost+found", "/proc",
    "/root", "/run",  "/sbin", "/snap", "/sys",       "/usr",      "/var/cache", "/var/lib", "/swapfile", "/swap.img",
};

// Trees inside a system tree that hold what the administrator installed by
// hand rather than the system: open to the scans and to removal.
inline constexpr std::array<std::string_view, 1> localTrees = {"/usr/local"};

// Where an application folder may be removed with administrator rights:
// directly inside this folder (or anywhere inside the user's home).
inline constexpr std::string_view applications = "/opt";

// `path` is `tree` or lies below it ("/usr/libexec" is not below "/usr/lib").
inline bool isSameOrInside(std::string_view path, std::string_view tree)
{
    if (path.size() < tree.size() || path.substr(0, tree.size()) != tree)
        return false;
    return path.size() == tree.size() || path[tree.size()] == '/' || tree == "/";
}

// True when the absolute, clean `path` lies in one of the system trees and
// not in one of the local trees.
inline bool isSystemPath(std::string_view path)
{
    for (std::string_view local : localTrees)
        if (isSameOrInside(path, local))
            return false;
    for (std::string_view tree : systemTrees)
        if (isSameOrInside(path, tree))
            return true;
    return false;
}

// The places the removal rule names. removalPlaces("") holds the tables
// above; tests give the same layout under a fixture folder.
struct RemovalPlaces {
    std::vector<std::string> systemTrees;   // nothing inside them is removed ...
    std::vector<std::string> openings;      // ... except inside these (/usr/local)
    std::string applications;               // a folder directly inside may be removed (/opt)
    std::vector<std::string> otherHomes;    // the home folders of the other accounts
};

// The tables with `prefix` put before each path, and no other homes.
RemovalPlaces removalPlaces(const std::string& prefix);

// The home folders of every account but `self`, from the account database;
// never "/" nor a folder that holds `home` (an account whose home is /home).
std::vector<std::string> otherHomes(uid_t self, const std::string& home);

// Where an item may be removed with administrator rights, on the plain
// absolute `path` it is reached by: a file (anything but a folder) outside
// the system trees and the other accounts' homes, not directly inside "/";
// a folder directly inside the applications folder or inside `home`. Empty
// when it may be removed, else the rule that keeps it, as a clause
// ("nothing in “/etc”, the system's own, is removed …").
std::string removalRefusal(const std::string& path, bool folder, const std::string& home,
                           const RemovalPlaces& places);

// The home folder of the account `uid` in the account database, empty when
// it has none. The removal rule's home is this one, never $HOME: the helper
// runs without the user's environment, and the application judges as it does.
std::string accountHome(uid_t uid);

// removalPlaces("") with the other accounts' homes: the running system's.
RemovalPlaces systemPlaces(uid_t self, const std::string& home);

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

// The entry `name` in the folder `dirFd`, never following a link; and the
// entry an open descriptor stands for.
bool lookAt(int dirFd, const char* name, Place& p);
bool lookFd(int fd, Place& p);

// “path” for a message, a long one shortened to its two ends.
std::string quotedPath(const std::string& path);
// The line that says `path` is refused: “path” was not removed: why.
std::string refusalMessage(const std::string& path, const std::string& why);

// What the walk to an item found. The application runs it as the user before
// it asks for the password, the root helper again as root before it removes.
struct RemovalCheck {
    enum class Verdict {
        allowed,     // `folder` is the item's folder as walked, `item` the item in it
        absent,      // a component is missing: nothing to remove
        refused,     // `why` says which rule keeps it
        undecided,   // the walk could not look further (no right to search a
                     // folder); `why` says where. Only root can tell.
    };
    Verdict verdict = Verdict::refused;
    std::string why;
    UniqueFd folder;
    Place item;
};

// Walks the absolute `path` from "/" one component at a time, never
// following a link, for the account `uid` whose home is `home`, and applies
// every rule of an administrator removal: a plain path; not "/", a top-level
// system folder, `home` nor a folder above it; every folder on the way
// trusted (owned by root or `uid` and writable by no one else, or sticky and
// root's); no mount on the way that shows only part of a file system holding
// a system tree or another account's home (a mount at or above `home` or the
// applications folder is the administrator's layout and is followed); the
// item not a mount point itself nor a file mounted over another; and
// removalRefusal() on the path as reached (a folder on the way that is one of
// `places`, or "/", by identity counts as that place).
RemovalCheck checkRemoval(const std::string& path, uid_t uid, const std::string& home, const RemovalPlaces& places);

} // namespace kv::SystemFolders
