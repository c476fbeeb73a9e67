/*
 * Scans for removable items, keeps the resulting list and removes what the user picks. Scanning
 * and removal run on background threads, but the list and flags change only in callbacks posted
 * back to the service; a ticket drops callbacks of a scan that has been replaced. Removals take
 * one of three ways: simulated for a demo list, a single administrator command for the package
 * cache, or a one-thread queue for the rest. After a scan or a removal, the next disk figures
 * become the baseline, and a later difference marks the list outdated.
 */
#include "Cleanup/CleanupService.h"

#include "Services/DiskService.h"
#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Files/FaultHook.h"
#include "Files/Trash.h"
#include "Platform/AdminRemoval.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

namespace kv {

namespace {
// Exclusive: largeFiles leaves out an item of exactly this size.
constexpr qint64 largeFileThreshold = 50'000'000;

// Where the scan thread leaves what it finds until the main thread takes it.
struct ScanInbox {
    // Guards both fields below, as the scan thread puts while the main thread takes.
    std::mutex mutex;
    QList<CleanableItem> items;
    // Set from the first put until the next take, so a burst of finds asks for one collection
    // only.
    bool collectionPending = false;

    // True when the caller must ask the main thread to collect.
    bool put(const CleanableItem& item)
    {
        std::lock_guard lock(mutex);
        items.append(item);
        // exchange returns the old value: the first put after a take gives true, the following
        // ones false.
        return !std::exchange(collectionPending, true);
    }
    QList<CleanableItem> take()
    {
        std::lock_guard lock(mutex);
        // Cleared under the same lock that empties the list, so an item arriving just afterwards
        // asks for a new collection instead of being left behind.
        collectionPending = false;
        return std::exchange(items, {});
    }
};

} // namespace

CleanupService::Services CleanupService::Services::shared() { return Services{&SessionStatsService::shared()}; }

CleanupService::CleanupService(QObject* parent) : CleanupService(Services::shared(), parent) {}

CleanupService::CleanupService(const Services& services, QObject* parent) : QObject(parent), m_services(services)
{
    // With a single thread, batches are disposed of one after another, in the order they were
    // queued.
    m_disposals.setMaxThreadCount(1);
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this,
                                                    [this](const QVariant&) { scanForCleanableItems(); });
    // The dashboard's figures follow what the list found.
    connect(this, &CleanupService::scanFinished, this, [this] { listMatchesNextFigures(true); });
}

DiskService* CleanupService::diskService() const { return m_disk; }

void CleanupService::setDiskService(DiskService* disk)
{
    if (m_disk == disk)
        return;
    disconnect(m_diskConnection);
    m_disk = disk;
    // Measurement numbers belong to one DiskService, so those noted for the previous one mean
    // nothing now. Zero means that no baseline is awaited, and diskFiguresLanded ignores what
    // arrives until listMatchesNextFigures sets it again.
    m_figuresFrom = 0;
    m_figuresOfList.reset();
    if (m_disk)
        m_diskConnection = connect(m_disk, &DiskService::fetchFinished, this, &CleanupService::diskFiguresLanded);
    emit diskServiceChanged();
}

// Declares the list up to date and lets the next measurement to start supply the figures it is
// compared with. With measure false, nothing is started here and the baseline waits for a
// measurement begun elsewhere.
void CleanupService::listMatchesNextFigures(bool measure)
{
    setOutdated(false);
    m_figuresOfList.reset();
    m_figuresFrom = 0;
    if (!m_disk)
        return;
    // A measurement already under way may have begun before the list was complete. If 4 have
    // started, only the 5th or a later one counts.
    m_figuresFrom = m_disk->startedMeasurements() + 1;
    if (measure)
        m_disk->fetchDiskInfo();
}

void CleanupService::diskFiguresLanded()
{
    // Measurements started before the list was complete say nothing of it.
    if (!m_disk || !m_disk->hasDiskInfo() || m_figuresFrom == 0 || m_isScanning
        || m_disk->publishedMeasurement() < m_figuresFrom)
        return;
    // The first figures that count become the baseline; later ones are compared with it. After
    // (2000, 500), another (2000, 500) changes nothing, while (2600, 500) marks the list outdated.
    const std::pair<qint64, qint64> figures{qint64(m_disk->trashSize()), qint64(m_disk->cacheSize())};
    if (!m_figuresOfList)
        m_figuresOfList = figures;
    else if (figures != *m_figuresOfList)
        setOutdated(true);
}

void CleanupService::removalsLanded()
{
    // The list already lacks what went: the figures measured next are its own.
    listMatchesNextFigures(false);
    // Posted after the baseline was reset, so a measurement that an observer starts in response
    // already counts as the new one.
    NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
}

void CleanupService::setOutdated(bool on)
{
    if (m_outdated == on)
        return;
    m_outdated = on;
    emit isOutdatedChanged();
}

void CleanupService::refreshIfOutdated()
{
    // A running scan replaces the list anyway, so it is not restarted.
    if (m_outdated && !m_isScanning)
        scanForCleanableItems();
}

CleanupService::~CleanupService()
{
    m_scans.supersede();   // a scan still running stops
}

void CleanupService::setScanning(bool on)
{
    if (m_isScanning == on)
        return;
    m_isScanning = on;
    emit isScanningChanged();
}

void CleanupService::setScanError(const std::optional<QString>& error)
{
    if (m_scanError == error)
        return;
    m_scanError = error;
    emit scanErrorChanged();
}

void CleanupService::setItems(QList<CleanableItem> items)
{
    m_items = std::move(items);
    emit itemsChanged();
}

CleanupCategory CleanupService::categoryForDemo(DemoFileCategory category)
{
    switch (category) {
    case DemoFileCategory::system: return CleanupCategory::systemJunk;
    case DemoFileCategory::bin: return CleanupCategory::trash;
    case DemoFileCategory::developer: return CleanupCategory::xcodeCache;
    case DemoFileCategory::logs: return CleanupCategory::logs;
    default: return CleanupCategory::cache;
    }
}

QList<CleanableItem> CleanupService::demoItems(const DemoProfile& profile)
{
    QList<CleanableItem> out;
    for (const DemoFile& f : profile.cleanupCandidates) {
        CleanableItem item;
        item.name = f.name;
        item.path = f.path;
        item.size = f.size;
        item.category = categoryForDemo(f.category);
        // Gives the same answer as initiallySelected, because categoryForDemo never yields
        // downloads, the other category that needs review.
        item.isSelected = item.category != CleanupCategory::systemJunk;
        out << item;
    }
    return out;
}

void CleanupService::scanForCleanableItems()
{
    // The scan before stops, and nothing it still sends lands.
    const Latest::Ticket scan = m_scans.next();

    setScanning(true);
    setItems({});
    // Remembered with the list, so deleteItems treats these items as demo items even if the mode
    // has changed since.
    m_listIsDemo = DemoDataService::isDemoMode();
    setOutdated(false);
    // Stops disk figures from being compared with a list that is still filling; scanFinished sets
    // a new baseline.
    m_figuresFrom = 0;

    if (m_listIsDemo) {
        QTimer::singleShot(demoDelayMs, this, [this, scan] {
            // Another scan may have begun during the delay, and its list must not be overwritten.
            if (!scan.isCurrent())
                return;
            setItems(demoItems(DemoDataService::shared().profile()));
            setScanning(false);
            emit scanFinished();
        });
        return;
    }

    setScanError(std::nullopt);
    const JunkLocations locations = m_locationsOverride ? *m_locationsOverride : JunkLocations::current();
    // Kept from the same locations the scanner uses, so needsAdministrator judges the items by the
    // rules they were found under.
    m_cleanedByAdministrator = locations.cleanedByAdministrator;
    // Every hop checks the ticket, so a superseded scan never touches the
    // list or the flags of the scan that replaced it.
    const Mailbox mailbox(this);
    // Hands fn to the service's own thread, where it may touch members; the scan thread itself
    // must not.
    auto post = [this, mailbox, scan](auto fn) { mailbox.post(scan.ifCurrent([this, fn] { fn(*this); })); };
    // Appends keep the order in which the scanners found the items, and all
    // of them land before the scan is marked finished.
    auto inbox = std::make_shared<ScanInbox>();
    auto collect = [inbox](CleanupService& s) {
        // Empty when the final collection has already taken what a delayed one was waiting for.
        const QList<CleanableItem> batch = inbox->take();
        if (batch.isEmpty())
            return;
        // The move-and-link sheet is handed only paths: it finds the
        // entries listed here through them.
        QList<ListedItem> listed;
        for (const CleanableItem& item : batch)
            listed << item.listed;
        // Comes before the signal, so whoever reacts to itemsChanged can already look the entries
        // up.
        Listed::remember(listed);
        // One append and one signal for the whole batch, instead of one per item found.
        s.m_items.append(batch);
        emit s.itemsChanged();
    };
    runInBackground(this, [locations, scan, post, inbox, collect] {
        JunkScanner scanner(
            locations,
            [post, inbox, collect, scan](const CleanableItem& item) {
                // A collection is already on its way and will take this item along.
                if (!inbox->put(item))
                    return;
                // The timer is started through the mailbox because it belongs to the service's
                // thread. Waiting scanBatchMs lets more finds gather: 200 items put in that time
                // reach the list with one itemsChanged.
                post([collect, scan](CleanupService& s) {
                    QTimer::singleShot(s.scanBatchMs, &s, [&s, collect, scan] {
                        // Checked again, as a new scan may have started while the timer ran.
                        if (scan.isCurrent())
                            collect(s);
                    });
                });
            },
            [post](const QString& error) { post([error](CleanupService& s) { s.setScanError(error); }); },
            &scan.superseded());
        scanner.run();
    }, scan.ifCurrent([this, collect] {
        // Fetches what still waits for a timer, so the list is complete before scanFinished is
        // emitted.
        collect(*this);
        if (!m_hasScanned) {
            m_hasScanned = true;
            emit hasScannedChanged();
        }
        // Must precede scanFinished: its handler asks for new disk figures, and diskFiguresLanded
        // discards them while a scan is marked as running.
        setScanning(false);
        emit scanFinished();
    }));
}

ListedItem CleanupService::listedOf(const CleanableItem& item)
{
    // The entry recorded by the scan comes first, so a removal acts on what was listed; only an
    // item without a known one is captured from its path now.
    return item.listed.isKnown() ? item.listed : ListedItem::capture(item.path);
}

bool CleanupService::isInTrash(const CleanableItem& item)
{
    return item.category == CleanupCategory::trash || Trash::isInTrash(item.path);
}

// Goes by the wording alone: "Access Denied" and "permission error" both match, a message in
// another language may not.
bool CleanupService::isPermissionError(const QString& text)
{
    return text.contains(QLatin1String("denied"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("permission"), Qt::CaseInsensitive);
}

// Runs on the disposal thread, so it must not touch the list or the counters. Returns the error's
// text, and an empty string means success.
QString CleanupService::disposeOf(const CleanableItem& item)
{
    if (isInTrash(item)) {
        // Moving it to the Trash again would free nothing; only deleting it
        // (and its Trash record) does. Refuses paths outside a Trash.
        const auto r = Trash::deleteFromTrash(listedOf(item));
        return r.ok() ? QString() : r.error();
    }
    const auto r = Trash::moveToTrash(listedOf(item));
    return r.ok() ? QString() : r.error();
}

// Sorts the items into the three ways of removal. Outside a demo it returns before anything is
// gone; results arrive one by one in disposed, and failed is called there for each item that could
// not be removed.
void CleanupService::deleteItems(const QList<CleanableItem>& items, DeleteFailed failed)
{
    if (m_listIsDemo) {
        bool removed = false;
        for (const CleanableItem& item : items) {
            // An item already gone, or passed twice, must not be counted as freed a second time.
            if (!this->item(item.id))
                continue;
            DemoDataService::shared().simulateAction(item.size, FlickdeckAction::trash);
            removeItem(item.id);
            removed = true;
        }
        if (removed)
            removalsLanded();
        return;
    }
    bool administrator = false;
    QList<CleanableItem> batch;
    for (const CleanableItem& item : items) {
        if (needsAdministrator(item)) {
            // Only noted here, since one command empties the whole cache: several such items lead
            // to a single password request.
            administrator = true;
            continue;
        }
        // Already on its way, from an earlier call or as a duplicate in this one; disposing of it
        // twice would report a false failure.
        if (m_deleting.contains(item.id))
            continue;
        m_deleting.insert(item.id);
        batch << item;
    }
    if (administrator)
        cleanWithAdministrator([](const QString& error) {
            if (!error.isEmpty())
                Console::line(QStringLiteral("Failed to clean the package cache: ") + error);
        });
    if (batch.isEmpty())
        return;
    // Added to, not replaced: with 3 items still counted and 2 more requested, progress runs to 5.
    m_deleteTotal += int(batch.size());
    emit deletingChanged();
    const Mailbox mailbox(this);
    runInBackground(m_disposals, [this, batch, mailbox, failed] {
        for (const CleanableItem& item : batch) {
            // The rest stays where it is when the application closes meanwhile.
            if (applicationGoing())
                return;
            FaultHook::hit(QStringLiteral("cleanup.disposing"), item.path);
            // Each item reports back on its own, so the list and the progress move on before the
            // batch is done.
            const QString error = disposeOf(item);
            // The mailbox delivers nothing once the service is gone.
            mailbox.post([this, item, error, failed] { disposed(item, error, failed); });
        }
    });
}

// Takes in one finished disposal. A failed item counts towards progress but stays in the list.
void CleanupService::disposed(const CleanableItem& item, const QString& error, const DeleteFailed& failed)
{
    m_deleting.remove(item.id);
    ++m_deletedCount;
    if (error.isEmpty()) {
        m_services.stats->recordFileTrashed(item.size);
        removeItem(item.id);
        m_deletesFreedSpace = true;
    } else if (failed) {
        failed(item, error);
    } else {
        Console::line(QStringLiteral("Failed to delete ") + item.name + QStringLiteral(": ") + error);
    }
    // Only when nothing is under way do the counters start again, so overlapping batches share one
    // progress run.
    if (m_deleting.isEmpty()) {
        m_deletedCount = m_deleteTotal = 0;
        // Announces the freed space once per run, and not at all if every disposal in it failed.
        if (std::exchange(m_deletesFreedSpace, false))
            removalsLanded();
    }
    // Emitted after the reset, so the last signal shows 0 of 0 rather than a finished count.
    emit deletingChanged();
}

namespace {

// Empties APT's package cache and its partial downloads as administrator
// ("apt-get clean" through pkexec); the error's text, or none on success.
// Synchronous: the password prompt may stay up for minutes.
QString emptyPackageCacheAsAdministrator()
{
    const QStringList args = AdminRemoval::packageCacheCleanArguments();
    Console::line(QStringLiteral("[CleanupService] Command: ") + AdminRemoval::program() + QLatin1Char(' ') +
                  args.join(QLatin1Char(' ')));
    const ProcessResult r = AdminRemoval::runAsAdministrator(AdminRemoval::program(), args);
    // The exit code says something only about a process that started and ended by itself, so those
    // two cases are ruled out first.
    if (!r.started)
        return QStringLiteral("Failed to start the administrator helper: ") + r.errorText;
    if (r.timedOut)
        return QStringLiteral("Cleaning the package cache took too long and was stopped.");
    if (const QString refusal = AdminRemoval::authorisationRefusal(r.exitCode); !refusal.isEmpty())
        return refusal;
    if (r.exitCode != 0) {
        const QString message = QString::fromLocal8Bit(r.standardError).trimmed();
        // Must not stay empty, because the caller reads an empty text as success.
        return message.isEmpty() ? QStringLiteral("Unknown error") : message;
    }
    return {};
}

} // namespace

bool CleanupService::needsAdministrator(const CleanableItem& item) const
{
    // Both must hold; the path is compared exactly with those the last scan's locations named.
    return item.category == CleanupCategory::systemJunk && m_cleanedByAdministrator.contains(item.path);
}

void CleanupService::cleanWithAdministrator(std::function<void(const QString&)> done)
{
    // One password request at a time; the running one empties everything.
    if (m_administratorCleanRunning)
        return;
    m_administratorCleanRunning = true;
    // A function set in administratorClean takes the place of the real command.
    std::function<QString()> clean = administratorClean;
    if (!clean)
        clean = emptyPackageCacheAsAdministrator;
    // The password prompt may stay up for minutes: the window stays free.
    runInBackground(this, clean, [this, done](const QString& error) {
        m_administratorCleanRunning = false;
        if (error.isEmpty()) {
            // A copy, because removeItem changes m_items during the loop.
            const QList<CleanableItem> items = m_items;
            for (const CleanableItem& item : items) {
                // The command emptied everything of this sort, so all such items go, not just the
                // ones that were asked for.
                if (!needsAdministrator(item))
                    continue;
                m_services.stats->recordFileTrashed(item.size);
                removeItem(item.id);
            }
            removalsLanded();
        }
        if (done)
            done(error);
    });
}

// Everything but downloads, so the Trash's contents and the tool caches are included.
QList<CleanableItem> CleanupService::systemJunkItems() const
{
    QList<CleanableItem> out;
    for (const CleanableItem& i : m_items)
        if (i.category != CleanupCategory::downloads)
            out << i;
    return out;
}

QList<CleanableItem> CleanupService::largeFiles() const
{
    QList<CleanableItem> out;
    // Size alone decides, so an item here can also appear in systemJunkItems or downloadsItems.
    for (const CleanableItem& i : m_items)
        if (i.size > largeFileThreshold)
            out << i;
    return out;
}

QList<CleanableItem> CleanupService::downloadsItems() const
{
    QList<CleanableItem> out;
    for (const CleanableItem& i : m_items)
        if (i.category == CleanupCategory::downloads)
            out << i;
    return out;
}

// Hands out a copy; changes to it do not reach the list, which is what setSelected is for.
std::optional<CleanableItem> CleanupService::item(const QUuid& id) const
{
    for (const CleanableItem& i : m_items)
        if (i.id == id)
            return i;
    return std::nullopt;
}

bool CleanupService::setSelected(const QUuid& id, bool selected)
{
    for (CleanableItem& i : m_items) {
        if (i.id != id)
            continue;
        if (i.isSelected != selected) {
            i.isSelected = selected;
            emit itemsChanged();
        }
        // Tells whether the id was found, not whether the selection changed.
        return true;
    }
    return false;
}

// Applies many changes with at most one itemsChanged; ids not in the list are ignored, and items
// without a flag keep theirs.
void CleanupService::setSelectedMany(const QHash<QUuid, bool>& flags)
{
    bool changed = false;
    for (CleanableItem& i : m_items) {
        const auto it = flags.constFind(i.id);
        if (it != flags.constEnd() && i.isSelected != *it) {
            i.isSelected = *it;
            changed = true;
        }
    }
    if (changed)
        emit itemsChanged();
}

// Corrects sizes in place, so order and selection stay as they are; equal sizes cause no signal.
void CleanupService::updateSizes(const QHash<QUuid, qint64>& sizes)
{
    bool changed = false;
    for (CleanableItem& item : m_items) {
        const auto it = sizes.constFind(item.id);
        if (it != sizes.constEnd() && *it != item.size) {
            item.size = *it;
            changed = true;
        }
    }
    if (changed)
        emit itemsChanged();
}

void CleanupService::removeItem(const QUuid& id)
{
    const auto n = m_items.removeIf([&](const CleanableItem& i) { return i.id == id; });
    // An id that is already gone is no error and stays silent.
    if (n > 0)
        emit itemsChanged();
}

} // namespace kv
