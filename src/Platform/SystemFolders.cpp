#include "Platform/SystemFolders.h"

#include <pwd.h>

#include <algorithm>
#include <mutex>

namespace kv::SystemFolders {

namespace {

std::string quoted(const std::string& path) { return "\u201C" + path + "\u201D"; }

// `inner` is `folder` or lies below it; "/" holds everything.
bool sameOrAbove(const std::string& folder, const std::string& inner)
{
    return !folder.empty() && isSameOrInside(inner, folder);
}

} // namespace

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
