/*
 * Decides from the name alone, without looking at the disk, whether a folder counts as a package.
 */
#include "Platform/PackageFolders.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace kv::PackageFolders {

namespace {

// The size must match the entries: a larger one would leave null pointers at the end, which
// strlen() cannot take.
constexpr std::array<const char*, 38> kExtensions = {
    "app",          "appex",       "bundle",       "framework",   "plugin",        "kext",      "xpc",
    "component",    "prefpane",    "qlgenerator",  "mdimporter",  "saver",         "wdgt",      "vst",
    "vst3",         "aaxplugin",   "photoslibrary", "photolibrary", "aplibrary",   "musiclibrary", "tvlibrary",
    "imovielibrary", "fcpbundle",  "logicx",       "band",        "rtfd",          "pages",     "numbers",
    "key",          "xcodeproj",   "xcworkspace",  "xcarchive",   "playground",    "dsym",      "sparsebundle",
    "pkg",          "mpkg",        "lbaction",
};

} // namespace

bool isPackageName(QByteArrayView folderName)
{
    const qsizetype dot = folderName.lastIndexOf('.');
    // Refuses a name without a dot (-1), a hidden folder such as ".app" (0) and a trailing dot.
    if (dot <= 0 || dot + 1 >= folderName.size())
        return false;
    const QByteArrayView ext = folderName.sliced(dot + 1);
    for (const char* e : kExtensions) {
        // Equal lengths are required first, since "app" would otherwise match the start of
        // "apple"; the view also need not end in a null byte.
        if (qsizetype(std::strlen(e)) == ext.size() && ::strncasecmp(e, ext.data(), size_t(ext.size())) == 0)
            return true;
    }
    return false;
}

} // namespace kv::PackageFolders
