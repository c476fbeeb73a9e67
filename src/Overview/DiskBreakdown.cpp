/*
 * Splits a volume's space into folder categories and sizes them for display. Candidates come from
 * startupCandidates() or volumeCandidates(), measure() sizes them through getFolderSize(), and
 * finish() adds the unexplained rest and the free space and puts the slices in order. drillDown()
 * sizes what lies inside one slice in the same way, while demo() builds finished slices from a
 * profile without touching the disk. A size cut short by time or cancellation is kept and marked
 * incomplete, so a partial figure can be told from a full one.
 */
#include "Overview/DiskBreakdown.h"

#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Files/FileWalker.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace kv::DiskBreakdown {

namespace {

bool largerFirst(qint64 a, qint64 b) { return a > b; }

// Tests the name itself: lstat succeeds on a link whose target is gone, where a test that follows
// links would fail.
bool existsNoFollow(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

// Starts with a sample of 0 entries at the start time, so shouldStop() has an earlier point to
// measure from even on its first call.
SizingPace::SizingPace(Clock::time_point start, std::chrono::milliseconds timeout)
    : m_deadline(start + timeout), m_samples{{start, 0}}
{
}

// Makes the timeout a soft one. Before the deadline it only records samples; after it, the walk
// may go on as long as the recent rate stays at or above sizingMinEntriesPerSecond. A large folder
// that is still being counted is thus finished, and a stalled one is given up.
bool SizingPace::shouldStop(Clock::time_point now, qint64 counted)
{
    constexpr auto window = std::chrono::seconds(1);
    m_samples.emplace_back(now, counted);
    // Drops the oldest sample only while the next one is itself at least a second old, so the
    // window does not shrink below a second once that much time has passed. With samples at 0, 0.4
    // and 1.3 s and now at 1.5 s, the one at 0 goes and 0.4 stays, a window of 1.1 s.
    while (m_samples.size() > 2 && now - m_samples[1].first >= window)
        m_samples.pop_front();
    if (now < m_deadline)
        return false;
    const double span = std::chrono::duration<double>(now - m_samples.front().first).count();
    const qint64 inWindow = counted - m_samples.front().second;
    // The required count grows with the span: 1.1 s needs 1.1 times the minimum rate. The test for
    // no progress also covers a span of 0, where the required count would be 0 and nothing could
    // fall below it.
    return inWindow <= 0 || double(inWindow) < double(sizingMinEntriesPerSecond) * span;
}

// Sizes a tree by allocated blocks, with the walk and a watchdog side by side. An empty or missing
// path returns a default FolderSize without a walk. The cancel flag may be null and is only read,
// since the walk polls the local stop flag instead.
FolderSize getFolderSize(const QString& path, std::chrono::milliseconds timeout, const std::atomic<bool>* cancel)
{
    if (path.isEmpty() || !existsNoFollow(path))
        return {};
    // A deadline already past, or a cancellation already asked for, holds
    // even when the walk would end before the watchdog first looks: with no
    // time at all there is no rate to go by.
    std::atomic<bool> stop{timeout <= std::chrono::milliseconds(0) || (cancel && cancel->load())};
    std::atomic<qint64> progress{0};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    WalkOptions options;
    // A file with several names in the tree occupies its blocks once, so counting each name would
    // overstate the space used.
    options.countHardLinksOnce = true;
    // du -sk does not follow a link given as its argument: a link at the
    // top of a drive is sized as the link, so its target is not counted twice.
    options.followRootLink = false;
    options.cancel = &stop;
    options.progress = &progress;
    WalkTotals totals;
    // The walk only polls a flag, so a small watchdog beside it turns the
    // caller's cancellation and a walk that stopped getting anywhere into
    // that flag.
    forkJoin(2, [&](int i) {
        // Branch 0 walks and branch 1 watches. Setting done under the mutex keeps it from slipping
        // in between the watchdog's check and its wait, which would cost another full pause. Both
        // branches use locals of this function, so they must have ended before it goes on to read
        // totals.
        if (i == 0) {
            totals = FileWalker::walk(path, options);
            {
                std::lock_guard lock(m);
                done = true;
            }
            cv.notify_all();
            return;
        }
        SizingPace pace(SizingPace::Clock::now(), timeout);
        std::unique_lock lock(m);
        while (!done) {
            // The watchdog sets stop and leaves; the walk notices the flag by itself and ends with
            // what it has counted so far.
            if (cancel && cancel->load()) {
                stop = true;
                return;
            }
            if (pace.shouldStop(SizingPace::Clock::now(), progress.load())) {
                stop = true;
                return;
            }
            // Waiting releases the mutex so the walk can report that it is done. The 20 ms limit
            // is also roughly how long a cancellation can go unnoticed here.
            cv.wait_for(lock, std::chrono::milliseconds(20));
        }
    });
    FolderSize out;
    // Rounds up to whole KiB: 1025 bytes become 2048, and 0 stays 0.
    out.bytes = (totals.allocatedBytes + 1023) / 1024 * 1024;
    // stop is checked besides totals.cancelled, so a request to stop marks the size as partial
    // even if the walk reached its end before seeing it.
    out.complete = !stop.load() && !totals.cancelled;
    return out;
}

const QStringList& palette()
{
    // Leaves out green, which finish() gives to the free space.
    static const QStringList colors = {
        QStringLiteral("blue"),   QStringLiteral("orange"), QStringLiteral("yellow"), QStringLiteral("mint"),
        QStringLiteral("purple"), QStringLiteral("pink"),   QStringLiteral("teal"),   QStringLiteral("indigo"),
    };
    return colors;
}

// Lists the categories of the startup volume with nothing measured yet. A category may gather
// several folders; its path is then just the first of them, and drillDown() lists the folders
// instead.
QList<DiskCategory> startupCandidates(const QString& home)
{
    auto make = [](const QString& name, const QString& icon, const QString& color, const QStringList& folders,
                   const QString& drillPath) {
        DiskCategory c;
        c.name = name;
        c.icon = icon;
        c.color = color;
        c.folders = folders;
        c.path = drillPath;
        return c;
    };
    auto inHome = [&home](const char* rel) { return Paths::join(home, QString::fromLatin1(rel)); };
    const QStringList apps = {QStringLiteral("/usr"), QStringLiteral("/opt"), QStringLiteral("/var/lib/flatpak"),
                              QStringLiteral("/var/lib/snapd/snaps"), inHome(".local/share/flatpak")};
    const QStringList developer = {inHome(".cargo"), inHome(".rustup"), inHome(".gradle"), inHome(".m2"),
                                   inHome(".npm"),   inHome(".android"), inHome("Android/Sdk")};
    // The order matters: measure() skips a folder that overlaps one already measured, so the
    // earlier category keeps the bytes. Trash is sized as a whole, but its path leads to the files
    // folder, so drilling down lists the discarded items themselves.
    return {
        make(QStringLiteral("Applications"), QStringLiteral("app.badge"), QStringLiteral("blue"), apps, apps.first()),
        make(QStringLiteral("Downloads"), QStringLiteral("arrow.down.circle.fill"), QStringLiteral("orange"),
             {Paths::downloads()}, Paths::downloads()),
        make(QStringLiteral("Desktop"), QStringLiteral("menubar.dock.rectangle"), QStringLiteral("yellow"),
             {Paths::desktop()}, Paths::desktop()),
        make(QStringLiteral("Developer"), QStringLiteral("hammer.fill"), QStringLiteral("mint"), developer,
             developer.first()),
        make(QStringLiteral("Caches"), QStringLiteral("archivebox.fill"), QStringLiteral("gray"),
             {Paths::userCaches()}, Paths::userCaches()),
        make(QStringLiteral("Trash"), QStringLiteral("trash.fill"), QStringLiteral("brown"), {Paths::homeTrash()},
             Paths::homeTrashFiles()),
    };
}

QList<DiskCategory> volumeCandidates(const QString& mountPath)
{
    QList<DiskCategory> out;
    for (const FolderEntry& e : FileWalker::list(mountPath, true).entries) {
        // A link to a folder counts as the folder it leads to.
        const QString joined = Paths::join(mountPath, e.fileName());
        // Loose files at the top of the volume get no category; their bytes can show up only in
        // the remainder that finish() works out.
        if (!e.isDir && !(e.isSymlink && QFileInfo(joined).isDir()))
            continue;
        DiskCategory c;
        c.name = e.fileName();
        c.icon = QStringLiteral("folder.fill");
        // The colours repeat after eight folders: the ninth, with index 8, is blue again.
        c.color = palette().at(out.size() % palette().size());
        c.path = joined;
        c.folders = {joined};
        out << c;
    }
    return out;
}

// Sizes the candidates in order and returns those worth showing. The timeout holds for each
// folder, not for the whole call. On cancellation the categories not yet reached are left out, and
// those already measured are returned.
QList<DiskCategory> measure(QList<DiskCategory> candidates, const QString& volumePath,
                            std::chrono::milliseconds timeout, const std::atomic<bool>* cancel)
{
    QList<DiskCategory> out;
    const std::optional<quint64> volumeDevice = Paths::deviceOf(volumePath);
    const QString home = Paths::home();
    QStringList measured;
    for (DiskCategory& c : candidates) {
        if (cancel && cancel->load())
            break;
        c.size = 0;
        c.complete = true;
        for (const QString& folder : c.folders) {
            // The root or the whole home folder would swallow the other categories, and every
            // later folder inside it would be skipped as an overlap.
            if (folder.isEmpty() || folder == QLatin1String("/") || folder == home)
                continue;
            // A user folder that points at the home folder, or at another
            // category's folder, would count the same bytes twice.
            const bool overlaps = std::any_of(measured.begin(), measured.end(), [&](const QString& m) {
                return Paths::isSameOrInside(folder, m) || Paths::isSameOrInside(m, folder);
            });
            if (overlaps || !existsNoFollow(folder))
                continue;
            // Bytes on another file system are not part of this volume's used space and would
            // distort the remainder. A folder whose device cannot be read is skipped as well; if
            // the volume's own device is unknown, the test is dropped.
            if (volumeDevice && Paths::deviceOf(folder) != volumeDevice)
                continue;
            measured << folder;
            const FolderSize size = getFolderSize(folder, timeout, cancel);
            c.size += size.bytes;
            c.complete = c.complete && size.complete;
        }
        // A zero that is incomplete is kept, because it means not counted yet rather than empty.
        if (c.size > 0 || !c.complete)
            out << c;
    }
    return out;
}

// Completes the measured categories so that the slices account for the volume's used and free
// space, then sorts and limits them.
QList<DiskCategory> finish(QList<DiskCategory> measured, qint64 totalUsed, qint64 freeSpace, bool startupVolume)
{
    qint64 known = 0;
    for (const DiskCategory& c : measured)
        known += c.size;
    // With 500 GB used and 320 GB measured, 180 GB remain for "Other / System". If more was
    // measured than the volume reports as used, this is negative and no slice is added.
    const qint64 remainder = totalUsed - known;
    if (remainder > remainderThreshold) {
        DiskCategory other;
        other.name = QStringLiteral("Other / System");
        other.icon = QStringLiteral("lock.shield.fill");
        other.color = QStringLiteral("purple");
        other.size = remainder;
        if (startupVolume)
            other.path = QStringLiteral("/");
        measured << other;
    }
    DiskCategory freeSlice;
    freeSlice.name = QStringLiteral("Free Space");
    freeSlice.icon = QStringLiteral("checkmark.circle.fill");
    freeSlice.color = QStringLiteral("green");
    freeSlice.size = freeSpace;

    QList<DiskCategory> others, frees;
    // Free space is set apart by name, so neither the sort nor the limit below can move it from
    // the end or drop it.
    for (const DiskCategory& c : measured)
        (c.name == QLatin1String("Free Space") ? frees : others) << c;
    frees << freeSlice;
    std::stable_sort(others.begin(), others.end(),
                     [](const DiskCategory& a, const DiskCategory& b) { return largerFirst(a.size, b.size); });
    // Runs after the sort, so the smallest slices are the ones to go. The remainder counts towards
    // the 8 or 100 as well.
    others = others.mid(0, startupVolume ? 100 : 8);
    return others + frees;
}

QList<DiskCategory> demo(const DemoProfile& profile, qint64& totalSpace, qint64& freeSpace, qint64& totalUsed)
{
    const qint64 total = profile.internalDrive.totalSpace;
    const qint64 used = profile.internalDrive.usedSpace;
    totalSpace = total;
    freeSpace = total - used;
    totalUsed = used;
    // Adds a file once for each prefix it starts with, so the prefixes within one call must not
    // overlap.
    auto sum = [&profile](std::initializer_list<const char*> prefixes) {
        qint64 s = 0;
        for (const DemoFile& f : profile.rootFileSystem) {
            for (const char* p : prefixes) {
                if (f.path.startsWith(QLatin1String(p)))
                    s += f.size;
            }
        }
        return s;
    };
    const qint64 apps = sum({"/Applications"});
    const qint64 docs = sum({"/Users/creator/Documents", "/Users/creator/Desktop"});
    const qint64 media = sum({"/Users/creator/Movies", "/Users/creator/Music", "/Users/creator/Pictures"});
    const qint64 downloads = sum({"/Users/creator/Downloads"});
    const qint64 developer = sum({"/Library/Developer"});
    const qint64 caches = sum({"/Library/Caches", "/Users/creator/Library/Caches"});
    // A category without any files in the profile shows the default instead of an empty slice.
    auto orDefault = [](qint64 v, qint64 d) { return v < 1 ? d : v; };
    const qint64 shownApps = orDefault(apps, 85'000'000'000), shownDeveloper = orDefault(developer, 15'000'000'000),
                 shownDocs = orDefault(docs, 45'000'000'000), shownDownloads = orDefault(downloads, 25'000'000'000),
                 shownMedia = orDefault(media, 120'000'000'000), shownCaches = orDefault(caches, 5'000'000'000);
    // The rest is what the persona's own files leave of the used space; a
    // default stands in only on its slice, it is not space the persona uses.
    qint64 system = used - apps - developer - docs - downloads - media - caches;
    // The persona's files may add up to more than the used space; the slice then shows 0 instead
    // of a negative size.
    if (system < 1)
        system = 0;
    auto make = [](const char* name, const char* icon, qint64 size, const char* color, const QString& path = {}) {
        DiskCategory c;
        c.name = QString::fromUtf8(name);
        c.icon = QString::fromLatin1(icon);
        c.size = size;
        c.color = QString::fromLatin1(color);
        c.path = path;
        return c;
    };
    return {
        make("Applications", "app.badge", shownApps, "blue", QStringLiteral("/Applications")),
        make("Developer", "hammer.fill", shownDeveloper, "mint"),
        make("Documents", "doc.fill", shownDocs, "purple"),
        make("Downloads", "arrow.down.circle.fill", shownDownloads, "orange"),
        make("Photos & Media", "photo.fill", shownMedia, "pink"),
        make("Caches", "archivebox.fill", shownCaches, "gray"),
        make("System", "lock.shield.fill", system, "indigo"),
        make("Free Space", "checkmark.circle.fill", total - used, "green"),
    };
}

// 50 of 200 gives "25.0%" and 1 of 2000 gives "<0.1%", as does a size of 0. An unknown total of 0
// gives "0%" and avoids the division.
QString percentageString(qint64 size, qint64 totalSpace)
{
    if (totalSpace <= 0)
        return QStringLiteral("0%");
    const double p = double(size) / double(totalSpace) * 100.0;
    if (p < 0.1)
        return QStringLiteral("<0.1%");
    return QString::asprintf("%.1f%%", p);
}

// Holds more paths than one system is likely to have, such as two swap file names; drillDown()
// skips those that do not exist.
QList<QPair<QString, QString>> systemFolderTable()
{
    return {
        {QStringLiteral("/boot"), QStringLiteral("Boot Files")},
        {QStringLiteral("/etc"), QStringLiteral("System Settings")},
        {QStringLiteral("/swapfile"), QStringLiteral("Virtual Memory / Swap")},
        {QStringLiteral("/swap.img"), QStringLiteral("Virtual Memory / Swap Image")},
        {QStringLiteral("/var/lib"), QStringLiteral("System Databases")},
        {QStringLiteral("/var/cache"), QStringLiteral("System Caches")},
        {QStringLiteral("/tmp"), QStringLiteral("Temporary Items")},
        {QStringLiteral("/var/tmp"), QStringLiteral("Temporary Items Kept Across Restarts")},
        {QStringLiteral("/var/log"), QStringLiteral("System Logs")},
    };
}

// Picks its items in one of three ways: the fixed system table for the remainder, the category's
// own folders if it has several, or else the entries of its single path. The remainder is
// recognised by the exact name finish() gives it, so the two texts must stay the same.
QList<DrillDownItem> drillDown(const DiskCategory& category, std::chrono::milliseconds timeout,
                               const std::atomic<bool>* cancel)
{
    QList<DrillDownItem> items;
    auto add = [&](const QString& name, const QString& path, bool keepEmpty) {
        // The timeout applies to each item, so a long list can take many times as long; cancel is
        // checked between items and ends the call early with what was gathered.
        const FolderSize size = getFolderSize(path, timeout, cancel);
        // An empty item is dropped only if its size is complete, since an unfinished zero says
        // nothing about what it holds.
        if (!keepEmpty && size.bytes <= 0 && size.complete)
            return;
        DrillDownItem item;
        item.name = name;
        item.path = path;
        item.size = size.bytes;
        item.isDirectory = QFileInfo(path).isDir();
        item.complete = size.complete;
        item.listed = ListedItem::capture(path);
        items << item;
    };
    if (category.name == QLatin1String("Other / System")) {
        for (const auto& [path, name] : systemFolderTable()) {
            if (cancel && cancel->load())
                break;
            if (existsNoFollow(path))
                add(name, path, false);
        }
    } else if (category.folders.size() > 1) {
        for (const QString& folder : category.folders) {
            if (cancel && cancel->load())
                break;
            if (existsNoFollow(folder))
                add(QFileInfo(folder).fileName(), folder, false);
        }
    } else if (category.hasPath()) {
        const FolderListing listing = FileWalker::list(category.path);
        if (!listing.ok())
            Console::line(QStringLiteral("Error reading directory: ") + listing.errorText());
        // At most 100 entries are sized, taken in the order of the listing, and the 50 returned
        // are the largest of those.
        const size_t first = std::min<size_t>(listing.entries.size(), 100);
        for (size_t i = 0; i < first; ++i) {
            if (cancel && cancel->load())
                break;
            const QString name = listing.entries[i].fileName();
            const QString path = Paths::join(category.path, name);
            // Unlike the two branches above, this test follows links, so an entry that is a broken
            // link is left out.
            if (QFileInfo::exists(path))
                add(name, path, true);
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const DrillDownItem& a, const DrillDownItem& b) { return largerFirst(a.size, b.size); });
    return items.mid(0, 50);
}

} // namespace kv::DiskBreakdown
