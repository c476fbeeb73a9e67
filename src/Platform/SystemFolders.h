#pragma once

#include <array>
#include <string_view>

// The folders directly below "/" that hold the system itself. Nothing removes
// them with administrator rights: the application refuses them, and so does
// the root helper, which includes this header without Qt.
namespace kv::SystemFolders {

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

} // namespace kv::SystemFolders
