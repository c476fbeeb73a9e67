/*
 * Derives what a list shows for a found file from its stored fields: an address, one reason, a
 * line of media facts and a snippet. The methods are const and work each answer out anew, so a
 * changed field shows in the next call.
 */
#include "Hygiene/ScatteredFile.h"

#include "Platform/Paths.h"

#include <QStringList>
#include <cmath>

namespace kv {

QString ScatteredFile::url() const
{
    const QString url = Paths::fileUrl(path);
    return isFolder && !url.endsWith(QLatin1Char('/')) ? url + QLatin1Char('/') : url;
}

std::optional<QString> ScatteredFile::matchedReason() const
{
    if (matchedReasons.isEmpty())
        return std::nullopt;
    if (matchedReasons.size() == 1)
        return *matchedReasons.begin();
    std::optional<QString> best;
    // Set order is not stable, so the smallest text wins by comparison: "Contains Text",
    // "Important Document" and "Audio Stem" give "Audio Stem".
    for (const QString& r : matchedReasons)
        if (r != RavaVozuvReasons::containsText && (!best || r < *best))
            best = r;
    return best;
}

std::optional<QString> ScatteredFile::mediaInfo() const
{
    QStringList parts;
    if (width && height) {
        const int w = *width, h = *height;
        // One side reaching its bound is enough: 1920 by 800 is "1080p" by its width, while 640 by
        // 480 is written out.
        if (w >= 3840 || h >= 2160)
            parts << QStringLiteral("4K");
        else if (w >= 1920 || h >= 1080)
            parts << QStringLiteral("1080p");
        else if (w >= 1280 || h >= 720)
            parts << QStringLiteral("720p");
        else
            parts << QStringLiteral("%1x%2").arg(w).arg(h);
    }
    if (duration && *duration > 0) {
        // Rounding comes before the split, so 59.6 seconds read "01:00", not "00:60".
        const qint64 total = qint64(std::llround(*duration));
        const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (total >= 3600)
            parts << two(total / 3600) + ':' + two(total / 60 % 60) + ':' + two(total % 60);
        else
            parts << two(total / 60) + ':' + two(total % 60);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" • "));
}

std::optional<QString> ScatteredFile::firstSnippet() const
{
    if (matchSnippets.isEmpty())
        return std::nullopt;
    // Hash keys come in no fixed order; sorting makes the choice repeatable.
    QStringList keys = matchSnippets.keys();
    keys.sort();
    return matchSnippets.value(keys.first());
}

} // namespace kv
