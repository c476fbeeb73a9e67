/*
 * Runs one duplicate scan at a time on a background worker and brings its progress and groups back
 * to the object's thread. start() stops the scan before, takes a new ticket and creates a State
 * that both threads share; the worker fills it through atomics and posts small updates. The ticket
 * guards what comes back: once end() supersedes it, late updates and results are dropped and the
 * engine is told to cancel. The scanning flag stays on after the groups are delivered, until the
 * caller calls finish().
 */
#include "Scanners/DuplicateScan.h"

#include "Demo/DemoDataService.h"
#include "Platform/Paths.h"
#include "Scanners/DuplicateEngine.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace kv {

// What a running scan shares with the worker that does it.
struct DuplicateScan::State {
    explicit State(bool demo) : demo(demo) {}
    const bool demo;   // started on demo data
    // Progress is handed to the main thread coalesced: while one update is
    // on its way, later ones only move the figure it will show.
    std::atomic<qint64> found{0};
    // True from the moment an update is posted until the main thread starts to run it.
    std::atomic<bool> foundPosted{false};
    std::atomic<int> bucketsDone{0};
    std::atomic<int> buckets{0};
    std::atomic<bool> progressPosted{false};
};

DuplicateScan::DuplicateScan(QObject* parent) : QObject(parent)
{
    // A scan still running would hold the quit until it ended.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DuplicateScan::stop);
}

// Superseding the ticket also sets the flag the engine polls as its cancel option.
DuplicateScan::~DuplicateScan() { m_scans.supersede(); }

void DuplicateScan::setIsScanning(bool on)
{
    if (m_isScanning == on)
        return;
    m_isScanning = on;
    emit isScanningChanged();
}

void DuplicateScan::setScanProgress(double p)
{
    // qFuzzyCompare scales its tolerance to the smaller value, which leaves none beside 0. Adding
    // 1 to both sides gives a usable tolerance over the range 0 to 1.
    if (qFuzzyCompare(m_scanProgress + 1, p + 1))
        return;
    m_scanProgress = p;
    emit scanProgressChanged();
}

void DuplicateScan::setStatusMessage(const QString& text)
{
    if (m_statusMessage == text)
        return;
    m_statusMessage = text;
    emit statusMessageChanged();
}

// Leaves m_isScanning alone: stop() clears it at once, while a completed scan keeps it until
// finish().
void DuplicateScan::end()
{
    // Whatever that scan still sends is dropped from now on.
    m_scans.supersede();
    m_state.reset();
}

void DuplicateScan::stop()
{
    // m_state is set only while a scan runs, so stopping twice, or after the groups have arrived,
    // does nothing.
    if (!m_state)
        return;
    end();
    setIsScanning(false);
}

void DuplicateScan::stopIfDataKindChanged()
{
    if (m_state && m_state->demo != DemoDataService::isDemoMode())
        stop();
}

void DuplicateScan::finish(const QString& status)
{
    setIsScanning(false);
    setStatusMessage(status);
}

void DuplicateScan::start(const Request& request, Found found)
{
    stop();
    const Latest::Ticket scan = m_scans.next();
    // The demo mode is read once and kept, so that stopIfDataKindChanged() can compare it with the
    // mode shown later.
    auto state = std::make_shared<State>(DemoDataService::isDemoMode());
    m_state = state;
    m_folderNotSearched = false;
    setIsScanning(true);
    setScanProgress(0);
    setStatusMessage(QStringLiteral("Finding files..."));

    if (state->demo) {
        QTimer::singleShot(request.demoPauseMs, this, [this, scan, found] {
            // The scan may have been stopped or replaced during the pause.
            if (!scan.isCurrent())
                return;
            // Must come before found(): if the callback starts another scan, a later end() would
            // supersede that new one.
            end();
            found(demoGroups(QDateTime::currentDateTime()), true);
        });
        return;
    }

    // Progress reaches this thread only while the scan is the current one.
    const Mailbox mailbox(this);
    auto post = [mailbox, scan](auto f) { mailbox.post(scan.ifCurrent(std::move(f))); };
    // The worker uses `this` only inside posted functions, which run on the object's thread; it
    // does not touch members directly.
    auto work = [this, post, scan, state, request] {
        DuplicateEngine::Options o;
        o.minSize = request.minSize;
        o.showDeveloperFiles = request.showDeveloperFiles;
        o.cancel = &scan.superseded();
        // Digests are worked out only when there is something to leave out;
        // a group ignored or skipped later gets its digest then.
        if (!request.leaveOut.isEmpty())
            o.leaveOut = [leaveOut = request.leaveOut](const QByteArray& digest) { return leaveOut.contains(digest); };
        // A raw pointer is enough: `work` holds the state while the engine runs, and a posted
        // update runs only while the scan is current, when m_state still holds it.
        State* s = state.get();
        o.filesFound = [this, post, s](qint64 n) {
            // Keeps the highest count, as worker threads can report out of order. With 300 stored,
            // a late 200 ends the loop at once; if another thread stores 400 while this one tries
            // 300, the exchange fails, reloads 400 into seen and the loop ends.
            qint64 seen = s->found.load();
            while (seen < n && !s->found.compare_exchange_weak(seen, n)) {
            }
            if (s->foundPosted.exchange(true))
                return;
            post([this, s] {
                // Cleared before the count is read. In the reverse order, a count stored between
                // the two steps would find the flag still set, post nothing and never be shown.
                s->foundPosted = false;
                setStatusMessage(QStringLiteral("Found %1 files...").arg(s->found.load()));
            });
        };
        o.comparing = [this, post, s](int buckets) {
            // Stored before any bucket is reported done, because the progress below divides by it.
            s->buckets = buckets;
            post([this] { setStatusMessage(QStringLiteral("Comparing files...")); });
        };
        o.bucketDone = [this, post, s](int done, int) {
            int seen = s->bucketsDone.load();
            while (seen < done && !s->bucketsDone.compare_exchange_weak(seen, done)) {
            }
            if (s->progressPosted.exchange(true))
                return;
            post([this, s] {
                s->progressPosted = false;
                // With 3 of 12 buckets done this gives 0.25. The max keeps the divisor from being
                // 0.
                setScanProgress(double(s->bucketsDone.load()) / std::max(1, s->buckets.load()));
            });
        };
        const DuplicateEngine::Result result = DuplicateEngine::find(request.folder, o);
        std::pair<QList<DuplicateGroup>, bool> out{{}, result.systemFolder};
        QList<DuplicateGroup>& groups = out.first;
        if (result.cancelled || result.systemFolder)
            return out;   // a superseded scan's result is dropped on arrival
        post([this] { setStatusMessage(QStringLiteral("Building results...")); });

        groups.reserve(qsizetype(result.groups.size()));
        for (const DuplicateEngine::Group& g : result.groups) {
            DuplicateGroup group;
            group.fileHash = QString::fromLatin1(DuplicateEngine::Result::hex(g));
            group.size = g.size;
            // A group is a slice of the shared copies array: first 5 and count 3 take entries 5, 6
            // and 7. The engine's order, newest first, carries over.
            for (quint32 i = g.first; i < g.first + g.count; ++i) {
                const DuplicateEngine::Copy& c = result.copies[i];
                DuplicateFile f;
                f.path = Paths::fromNative(result.path(c));
                f.size = g.size;
                // Nanoseconds to milliseconds by integer division: 1'500'999'999 becomes 1500, and
                // the rest is dropped.
                f.modificationDate = QDateTime::fromMSecsSinceEpoch(c.modifiedNs / 1'000'000);
                f.linkCount = c.linkCount;
                f.device = c.device;
                f.inode = c.inode;
                group.files << f;
            }
            groups << group;
        }
        return out;
    };
    runInBackground(this, std::move(work),
                    scan.ifCurrent([this, found](std::pair<QList<DuplicateGroup>, bool> result) {
                        end();
                        // Set before the callback, so that found() can already ask
                        // folderWasNotSearched().
                        m_folderNotSearched = result.second;
                        found(std::move(result.first), false);
                    }));
}

// The copies keep linkCount 1 and inode 0, so wastedSpace() counts each as a file of its own: the
// first group wastes 2'500'000 * (3 - 1) = 5'000'000 bytes.
QList<DuplicateGroup> DuplicateScan::demoGroups(const QDateTime& now)
{
    struct Row {
        const char* hash;
        qint64 size;
        QList<std::pair<const char*, int>> files;   // path, age in days
    };
    const QList<Row> rows = {
        {"abc123", 2'500'000,
         {{"/Users/creator/Documents/Resume_Final.pdf", 30},
          {"/Users/creator/Desktop/Resume_Final.pdf", 5},
          {"/Users/creator/Downloads/Resume_Final.pdf", 60}}},
        {"def456", 8'500'000,
         {{"/Users/creator/Pictures/Vacation_2024.jpg", 90}, {"/Users/creator/Desktop/Vacation_2024.jpg", 10}}},
        {"ghi789", 450'000'000,
         {{"/Users/creator/Downloads/Project_Backup.zip", 120},
          {"/Users/creator/Documents/Old/Project_Backup.zip", 200}}},
        {"jkl012", 85'000'000,
         {{"/Users/creator/Music/Podcast_Episode_12.mp3", 45}, {"/Users/creator/Downloads/Podcast_Episode_12.mp3", 50}}},
    };
    QList<DuplicateGroup> out;
    for (const Row& r : rows) {
        DuplicateGroup g;
        g.fileHash = QString::fromLatin1(r.hash);
        g.size = r.size;
        for (const auto& [path, days] : r.files) {
            DuplicateFile f;
            f.path = QString::fromUtf8(path);
            f.size = r.size;
            f.modificationDate = now.addSecs(-qint64(days) * 86'400);
            g.files << f;
        }
        out << g;
    }
    return out;
}

qint64 DuplicateGroup::wastedSpace() const
{
    // Without this, an empty group would yield minus one times its size.
    if (files.isEmpty())
        return 0;
    qsizetype distinct = files.size();
    // When no copy has a second link, no two paths can share a file and the plain count stands.
    // Otherwise distinct files are counted: three paths of 100 bytes, two of them links to one
    // inode, make 2 distinct files and 100 wasted bytes. If all are links to one file, the result
    // is 0.
    if (std::any_of(files.begin(), files.end(), [](const DuplicateFile& f) { return f.linkCount > 1; })) {
        // The device is part of the key because inode numbers are unique only within one file
        // system.
        QSet<QPair<quint64, quint64>> seen;
        distinct = 0;
        for (const DuplicateFile& f : files) {
            // An inode of 0 means unknown, so such a copy counts as distinct and is not recorded.
            if (f.inode == 0 || !seen.contains({f.device, f.inode}))
                ++distinct;
            if (f.inode != 0)
                seen.insert({f.device, f.inode});
        }
    }
    return size * (distinct - 1);
}

} // namespace kv
