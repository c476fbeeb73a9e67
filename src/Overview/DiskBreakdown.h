#pragma once

#include "Demo/DemoProfile.h"
#include "Files/ListedItem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <deque>
#include <utility>
#include <optional>

namespace kv {

// One slice of the disk breakdown. The list always ends with "Free Space".
struct DiskCategory {
    QUuid id = QUuid::createUuid();
    QString name;
    QString icon;
    qint64 size = 0;
    QString color;          // a palette colour name: "blue", "orange" …
    QString path;           // the folder the drill-down lists; empty: cannot be opened
    QStringList folders;    // the folders measured for it (several for the mapped ones)
    bool complete = true;   // false when a folder could not be measured in time
    bool hasPath() const { return !path.isEmpty(); }
};

// One entry of a breakdown drill-down.
struct DrillDownItem {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    qint64 size = 0;
    bool isDirectory = false;
    bool complete = true;
    ListedItem listed;   // the entry listed: what Move to Trash takes
};

// The size of a folder tree as `du -sk` reports it, in bytes.
struct FolderSize {
    qint64 bytes = 0;
    bool complete = true;   // false when time ran out or the walk was cancelled
};

namespace DiskBreakdown {

inline constexpr std::chrono::milliseconds sizingTimeout{5000};
// Past the timeout a sizing goes on while it still counts at least this many
// entries a second: a big folder on a fast disk is finished, a stalled or
// crawling one (a dying disk, a hung network mount) is cut.
inline constexpr qint64 sizingMinEntriesPerSecond = 5000;
inline constexpr qint64 remainderThreshold = 1'000'000;

// Allocated size of everything under `path`, hard links counted once,
// rounded up to whole kibibytes, as `du -sk` does. Nothing at the path gives
// 0 (complete). When `cancel` is set, or the walk slows below
// sizingMinEntriesPerSecond after `timeout`, what was counted so far is
// returned, marked incomplete.
FolderSize getFolderSize(const QString& path, std::chrono::milliseconds timeout = sizingTimeout,
                         const std::atomic<bool>* cancel = nullptr);

// The rule that cuts a sizing, apart from any clock: fed the time and the
// entries counted so far at each poll, it says when a walk past its deadline
// counted fewer than sizingMinEntriesPerSecond over the last second.
class SizingPace {
public:
    using Clock = std::chrono::steady_clock;
    SizingPace(Clock::time_point start, std::chrono::milliseconds timeout);
    bool shouldStop(Clock::time_point now, qint64 counted);

private:
    Clock::time_point m_deadline;
    std::deque<std::pair<Clock::time_point, qint64>> m_samples;   // (time, count) over the last second
};

// The folders measured for the startup volume ("/"), in order. Several
// macOS folders have more than one Linux counterpart; folders that do not
// exist are measured as 0 and dropped later.
QList<DiskCategory> startupCandidates(const QString& home);
// Visible top-level folders of another volume, coloured in turn from the palette.
QList<DiskCategory> volumeCandidates(const QString& mountPath);
// The order of the palette used for volume candidates.
const QStringList& palette();

// Sizes each candidate in order and keeps those with a size above 0 (or that
// could not be measured in time). Candidate folders that lie on another file
// system than `volumePath`, or inside a folder measured before, are skipped
// so that no byte is counted twice.
QList<DiskCategory> measure(QList<DiskCategory> candidates, const QString& volumePath,
                            std::chrono::milliseconds timeout = sizingTimeout,
                            const std::atomic<bool>* cancel = nullptr);

// Adds "Other / System" for a remainder above 1,000,000 bytes, sorts by size
// (stable), keeps 100 (startup volume) or 8 slices and ends with "Free Space".
QList<DiskCategory> finish(QList<DiskCategory> measured, qint64 totalUsed, qint64 freeSpace, bool startupVolume);

// The demo breakdown from a persona's profile; sets the three figures.
QList<DiskCategory> demo(const DemoProfile& profile, qint64& totalSpace, qint64& freeSpace, qint64& totalUsed);

// Shares of the volume's whole capacity: "0%" without a capacity, "<0.1%"
// below a tenth of a percent, else one decimal.
QString percentageString(qint64 size, qint64 totalSpace);

// The system folders listed for "Other / System": (path, display name).
QList<QPair<QString, QString>> systemFolderTable();

// What a category's folder holds, largest first: at most 100 names are
// sized and 50 rows kept. "Other / System" lists the system folder table; a
// category measured over several folders lists those folders.
QList<DrillDownItem> drillDown(const DiskCategory& category, std::chrono::milliseconds timeout = sizingTimeout,
                               const std::atomic<bool>* cancel = nullptr);

} // namespace DiskBreakdown

} // namespace kv
