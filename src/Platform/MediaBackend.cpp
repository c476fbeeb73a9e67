#include "Platform/MediaBackend.h"

#include <cstring>
#include <link.h>
#include <string_view>

namespace kv::MediaBackend {

namespace {

struct Loaded {
    bool chosen = false;
    bool other = false;
};

int look(dl_phdr_info* info, size_t, void* data)
{
    auto* loaded = static_cast<Loaded*>(data);
    const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
    // Qt keeps its media backends in the "multimedia" plugin folder, one
    // library each (lib<backend>mediaplugin.so).
    const size_t folder = name.rfind("/multimedia/lib");
    if (folder == std::string_view::npos || name.find("mediaplugin", folder) == std::string_view::npos)
        return 0;
    const std::string_view file = name.substr(folder + std::strlen("/multimedia/lib"));
    if (file.substr(0, std::strlen(player)) == player && file.substr(std::strlen(player)).starts_with("mediaplugin"))
        loaded->chosen = true;
    else
        loaded->other = true;
    return 0;
}

} // namespace

bool playerInUse()
{
    // Qt 6.4 names its backend nowhere in its public interface, and falls
    // back to another one quietly when the chosen one will not load: the
    // loaded libraries tell.
    Loaded loaded;
    dl_iterate_phdr(look, &loaded);
    return loaded.chosen && !loaded.other;
}

} // namespace kv::MediaBackend
