/*
 * Turns raw disk, link and drive numbers into the texts, shares and verdicts shown to the user.
 * The functions keep no state, so equal input gives equal output. An empty DiskInfo means nothing
 * has been measured yet and yields 0, "Loading..." or unknown. cleanState() builds on
 * quickCleanFigure(), so outside demo mode the verdict and the amount follow the same rule.
 */
#include "Overview/DashboardFigures.h"

#include "Format/ByteFormat.h"
#include "Platform/Volumes.h"

#include <cmath>

namespace kv::Dashboard {

double usedPercentage(const std::optional<DiskInfo>& info)
{
    if (!info)
        return 0;
    return Volumes::Space{info->totalSpace, info->usedSpace, info->freeSpace}.usedPercent();
}

QString statusMessage(const std::optional<DiskInfo>& info)
{
    if (!info)
        return QStringLiteral("Loading...");
    // Both limits are strict: exactly 90 still gets the milder advice, and exactly 75 reads as
    // plenty.
    const double used = usedPercentage(info);
    if (used > 90)
        return QStringLiteral("Your computer is running low on space.");
    if (used > 75)
        return QStringLiteral("Consider freeing up some space.");
    return QStringLiteral("Your computer has plenty of space available.");
}

QString percentFullText(double usedPercentage)
{
    // Cuts instead of rounding, so 99.96 reads "99% Full" and not 100.
    return QString::number(static_cast<qint64>(std::trunc(usedPercentage))) + QStringLiteral("% Full");
}

QString totalText(qint64 totalSpace)
{
    // Integer division drops the fraction: 1,999,999,999,999 bytes read "1 TB".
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
    // Any trash brings the caches in, however small: 1 byte of trash and 50,000,000 of caches give
    // 50,000,001, while the same caches without trash give 0.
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

bool countsAsFolder(const QString& fileName)
{
    // Judged by the text alone, with no look at the disk: "Makefile" counts as a folder,
    // "Photos.old" as a file, "Photos.old/" as a folder.
    return !fileName.contains(QLatin1Char('.')) || fileName.endsWith(QLatin1Char('/'));
}

int linkedFoldersCount(const QList<LinkRow>& rows)
{
    int n = 0;
    for (const LinkRow& r : rows)
        n += countsAsFolder(r.fileName) ? 1 : 0;
    return n;
}

qint64 savedBytes(const QList<LinkRow>& rows)
{
    qint64 total = 0;
    for (const LinkRow& r : rows)
        if (r.freesSpace)
            total += r.fileSize;
    return total;
}

QString itemWord(int count) { return count == 1 ? QStringLiteral("Item") : QStringLiteral("Items"); }

double usedShare(qint64 usedBytes, qint64 freeBytes)
{
    return Volumes::Space{0, usedBytes, freeBytes}.usedPercent() / 100.0;
}

} // namespace kv::Dashboard
