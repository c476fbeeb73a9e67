#pragma once

#include "Services/DiskService.h"

#include <QList>
#include <QString>
#include <optional>

// The dashboard's figures and texts, computed from what the services report.
namespace kv::Dashboard {

// Below this the caches alone do not count as something to clean.
inline constexpr qint64 cacheThreshold = 100'000'000;

// Used as a share of used + free, as df's Use% (0 before the first measurement).
double usedPercentage(const std::optional<DiskInfo>& info);
// "Loading..." until measured, then the verdict by the used share (strict > 90, > 75).
QString statusMessage(const std::optional<DiskInfo>& info);
// The integer part of the share, then "% Full".
QString percentFullText(double usedPercentage);
// Whole terabytes above 999,999,999,999 bytes ("1 TB"), else the size text.
QString totalText(qint64 totalSpace);
QString availableLine(qint64 freeSpace, qint64 totalSpace);

// Trash plus caches, the caches counting alone only from the threshold up; in
// demo mode the persona's cleanup candidates.
qint64 quickCleanFigure(const std::optional<DiskInfo>& info, bool demoMode, qint64 demoCandidatesSum);

// Whether the dashboard may call the disk clean. Until the figures have been
// measured it says nothing either way.
enum class CleanState { unknown, clean, needsCleaning };
CleanState cleanState(const std::optional<DiskInfo>& info, bool demoMode);

// One registry row as the link card reads it.
struct LinkRow {
    QString fileName;
    qint64 fileSize = 0;
    // The copy went to another file system: a copy on the same one left
    // the disk as full as before.
    bool freesSpace = true;
};
// What the links saved on this disk: the rows whose copies left it.
qint64 savedBytes(const QList<LinkRow>& rows);
// Rows whose name has no "." or ends with "/" count as folders.
bool countsAsFolder(const QString& fileName);
int linkedFoldersCount(const QList<LinkRow>& rows);
QString itemWord(int count);

// The fill of a drive's bar: used / (used + free), 0 when both are 0.
double usedShare(qint64 usedBytes, qint64 freeBytes);

} // namespace kv::Dashboard
