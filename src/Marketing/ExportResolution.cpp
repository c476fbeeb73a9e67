/*
 * Keeps one table row per ExportResolution, in the enum's order, and answers by using the enum
 * value as the row index; the reverse lookup turns a matching row's index back into the enum.
 */
#include "Marketing/ExportResolution.h"

namespace kv {

namespace {
struct ResolutionInfo {
    const char* raw;
    const char* display;
    // 0 means no limit; maxWidth() turns it into nullopt.
    int maxWidth;
};
const ResolutionInfo kResolutions[] = {
    {"Original", "Original (Retina 2x)", 0},     {"720p HD", "720p (1280×720)", 1280},
    {"1080p Full HD", "1080p (1920×1080)", 1920}, {"2K QHD", "2K (2560×1440)", 2560},
    {"4K UHD", "4K (3840×2160)", 3840},
};
} // namespace

QString rawValue(ExportResolution r) { return QString::fromUtf8(kResolutions[int(r)].raw); }
QString displayName(ExportResolution r) { return QString::fromUtf8(kResolutions[int(r)].display); }
std::optional<int> maxWidth(ExportResolution r)
{
    const int w = kResolutions[int(r)].maxWidth;
    return w > 0 ? std::optional<int>(w) : std::nullopt;
}
QString fileSuffix(ExportResolution r)
{
    if (r == ExportResolution::original)
        return {};
    // Every space goes, not just the first: "1080p Full HD" gives "_1080pFullHD".
    return QLatin1Char('_') + rawValue(r).remove(QLatin1Char(' '));
}
std::optional<ExportResolution> exportResolutionFromRaw(const QString& raw)
{
    for (int i = 0; i < 5; ++i)
        if (raw == QString::fromUtf8(kResolutions[i].raw))
            return ExportResolution(i);
    return std::nullopt;
}

} // namespace kv
