#include "Overview/DashboardFigures.h"

#include "Platform/ByteFormat.h"

#include <cmath>

namespace kv::Dashboard {

double usedPercentage(const std::optional<DiskInfo>& info)
{
    if (!info || info->totalSpace <= 0)
        return 0;
    return double(info->usedSpace) / double(info->totalSpace) * 100.0;
}

QString statusMessage(const std::optional<DiskInfo>& info)
{
    if (!info)
        return QStringLiteral("Loading...");
    const double used = usedPercentage(info);
    if (used > 90)
        return QStringLiteral("Your Mac is running low on space.");
    if (used > 75)
        return QStringLiteral("Consider freeing up some space.");
    return QStringLiteral("Your Mac has plenty of space available.");
}

QString percentFullText(double usedPercentage)
{
    return QString::number(static_cast<qint64>(std::trunc(usedPercentage))) + QStringLiteral("% Full");
}

QString totalText(qint64 totalSpace)
{
    if (totalSpace > 999'999'999'999)
        return QString::number(totalSpace / 1'000'000'000'000) + QStringLiteral(" TB");
    return ByteFormat::file(totalSpace);
}

QString availableLine(qint64 freeSpace, qint64 totalSpace)
{
    return QStringLiteral("Only ") + ByteFormat::file(freeSpace) + QStringLiteral(" available of ") +
           totalText(totalSpace);
}

qint64 quickCleanFigure(const std::optional<DiskInfo>& info, bool demoMode, qint64 demoCandidatesSum)
{
    if (demoMode)
        return demoCandidatesSum;
    const qint64 trash = info ? info->trashSize : 0;
    const qint64 caches = info ? info->cacheSize : 0;
    if (trash > 0)
        return trash + caches;
    if (caches >= cacheThreshold)
        return caches;
    return 0;
}

CleanState cleanState(const std::optional<DiskInfo>& info, bool demoMode)
{
    if (demoMode)
        return CleanState::needsCleaning;
    if (!info)
        return CleanState::unknown;
    return quickCleanFigure(info, false, 0) == 0 ? CleanState::clean : CleanState::needsCleaning;
}

int linkedFoldersCount(const QList<LinkRow>& rows)
{
    int n = 0;
    for (const LinkRow& r : rows) {
        if (!r.fileName.contains(QLatin1Char('.')) || r.fileName.endsWith(QLatin1Char('/')))
            ++n;
    }
    return n;
}

QString itemWord(int count) { return count == 1 ? QStringLiteral("Item") : QStringLiteral("Items"); }

double usedShare(qint64 freeBytes, qint64 totalBytes)
{
    if (totalBytes < 1)
        return 0;
    return double(totalBytes - freeBytes) / double(totalBytes);
}

} // namespace kv::Dashboard
