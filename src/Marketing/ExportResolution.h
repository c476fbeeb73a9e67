#pragma once

#include <QString>
#include <optional>

namespace kv {

// The sizes of the kit's saved files.
enum class ExportResolution { original, hd720p, fullHD1080p, qhd2k, uhd4k };
QString rawValue(ExportResolution r);
QString displayName(ExportResolution r);
std::optional<int> maxWidth(ExportResolution r);
// "" for original, else "_" + the raw value without spaces.
QString fileSuffix(ExportResolution r);
std::optional<ExportResolution> exportResolutionFromRaw(const QString& raw);

} // namespace kv
