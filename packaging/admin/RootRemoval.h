#pragma once

#include "Platform/SystemFolders.h"

#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

// What kestrelvault-rm does as root. The application checks the path before
// it asks for the password, but a folder on the way may be swapped for a link
// by then; so the helper checks again on what it removes: it opens the path
// from "/" one component at a time, never following a link, and removes
// through those descriptors, never crossing into another mounted file system.
// Plain C++ and Linux calls only: the helper runs as root and stays small.
namespace kv::RootRemoval {

// The account that asked for the removal.
struct Invoker {
    uid_t uid = 0;
    std::string home;      // from the account database, never from the environment
    std::string problem;   // why the asking account is not known; nothing is removed then
};

// The account pkexec ran us for: PKEXEC_UID (set by pkexec itself) when we
// run as root, else our own. A PKEXEC_UID that is present but not the
// decimal id of an existing account leaves `problem` set (never read as root).
Invoker invoker(const char* pkexecUid);

// The places the removal rule names (Platform/SystemFolders.h, which the
// application reads as well). The system's own in the installed program;
// tests give the same layout under a fixture folder.
using Places = SystemFolders::RemovalPlaces;

// The system's trees with `prefix` put before each ("" for the real ones),
// and no other homes.
Places fixedPlaces(const std::string& prefix);
// fixedPlaces("") with the other accounts' homes from the account database.
Places systemPlaces(const Invoker& who);

// SystemFolders::removalRefusal: the rule on where an item may be removed,
// on the plain absolute `path` it is reached by (no links on the way).
std::string placeRefusal(const std::string& path, bool folder, const std::string& home, const Places& places);

// Folders nested deeper than this below the item are left where they are.
inline constexpr size_t maxDepth = 8192;

struct Outcome {
    enum class Kind { removed, absent, refused, incomplete };
    Kind kind = Kind::removed;
    std::vector<std::string> messages;   // lines for standard error

    // 0 when the item is gone (or never was), 1 when part of it is left,
    // 2 when nothing was touched because the path is refused.
    int exitCode() const;
};

// Removes the item at the absolute `path` for `who`, after the walk and the
// checks of SystemFolders::checkRemoval (which the application runs too,
// before it asks for the password). Refused: a path that is
// not plain (relative, "/", empty, "." or ".." components), a link on the
// way, a folder on the way that is not trusted (trusted: owned by root or
// `who` and writable by no one else, or sticky and owned by root), "/", the
// top-level system folders, `who`'s home folder and every folder above it,
// an item on which another file system is mounted, a mount on the way that
// shows only part of a file system holding a system tree or another
// account's home (a bind mount of /etc/x onto /opt/b; a mount at or above the
// home folder or the applications folder is the administrator's layout and
// is followed), and whatever placeRefusal() keeps (a folder reached on the
// way that is one of `places`, or "/", by identity counts as that place). A link as the last component is
// removed, never followed. `afterWalk` runs once the item's folder is open
// and every check has passed, before anything is removed (tests swap
// folders there).
Outcome remove(const std::string& path, const Invoker& who, const Places& places,
               const std::function<void()>& afterWalk = {});

} // namespace kv::RootRemoval
