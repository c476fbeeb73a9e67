#pragma once

#include <array>
#include <string_view>

// The system's own folders. Plain C++ without Qt: the root helper includes
// this header as well.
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

// The trees no scan offers for removal: programs, libraries, kernels,
// settings, the kernel's own file systems, the package managers' and system
// services' state, and swap files. Each entry covers itself and what lies
// below it, compared by whole path components.
inline constexpr std::array<std::string_view, 18> protectedTrees = {
    "/bin",  "/boot", "/dev",  "/etc",  "/lib", "/lib32", "/lib64",   "/libx32",   "/proc",
    "/run",  "/sbin", "/snap", "/sys",  "/usr", "/var/lib", "/swapfile", "/swap.img", "/lost+found",
};

// Trees inside a protected one that hold what the administrator installed
// by hand rather than the system: they stay open to the scans.
inline constexpr std::array<std::string_view, 1> localTrees = {"/usr/local"};

// `path` is `tree` or lies below it ("/usr/libexec" is not below "/usr/lib").
inline bool isSameOrInside(std::string_view path, std::string_view tree)
{
    if (path.size() < tree.size() || path.substr(0, tree.size()) != tree)
        return false;
    return path.size() == tree.size() || path[tree.size()] == '/';
}

// True when the absolute, clean `path` lies in one of the protected trees
// and not in one of the local trees.
inline bool isSystemPath(std::string_view path)
{
    for (std::string_view local : localTrees)
        if (isSameOrInside(path, local))
            return false;
    for (std::string_view tree : protectedTrees)
        if (isSameOrInside(path, tree))
            return true;
    return false;
}

} // namespace kv::SystemFolders
