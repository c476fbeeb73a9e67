#pragma once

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
    std::string home;   // from the account database, never from the environment
};

// The account pkexec ran us for: PKEXEC_UID (set by pkexec itself) when we run
// as root, else our own. Empty home when the account is unknown.
Invoker invoker(const char* pkexecUid);

struct Outcome {
    enum class Kind { removed, absent, refused, incomplete };
    Kind kind = Kind::removed;
    std::vector<std::string> messages;   // lines for standard error

    // 0 when the item is gone (or never was), 1 when part of it is left,
    // 2 when nothing was touched because the path is refused.
    int exitCode() const;
};

// Removes the item at the absolute `path` for `who`. Refused: a path that is
// not plain (relative, "/", empty, "." or ".." components), a link on the
// way, a folder on the way that neither root nor `who` owns and that others
// may write to (sticky or not), "/", the top-level system folders, `who`'s
// home folder and every folder above it, and an item on which another file
// system is mounted. A link as the last component is removed, never
// followed. `afterWalk` runs once the item's folder is open and every check
// has passed, before anything is removed (tests swap folders there).
Outcome remove(const std::string& path, const Invoker& who, const std::function<void()>& afterWalk = {});

} // namespace kv::RootRemoval
