/*
 * Turns disk measurements into what the breakdown screen binds to: slices with angles,
 * percentages, a hover state and a drill-down whose cache entries can be trashed. A scan or
 * listing is computed in the background on copied inputs and comes back through a callback tied to
 * a ticket, so a newer request makes older answers void. Slices are found by id rather than by
 * position, because a scan replaces the whole list. Demo figures take the same route as real ones,
 * with the user's own result set aside until demo mode ends. Deletions run as one batch and end in
 * a new scan of the shown volume.
 */
#include "Overview/DiskBreakdownViewModel.h"

#include "Format/NameText.h"
#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Overview/OverviewSources.h"
#include "Format/ByteFormat.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"
#include "Platform/Volumes.h"

#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace kv {

namespace {

QString sizeText(qint64 bytes, bool complete)
{
    // A folder that could not be measured in time shows what was counted,
    // never a figure that looks final.
    return complete ? ByteFormat::file(bytes) : QStringLiteral("at least ") + ByteFormat::file(bytes);
}

} // namespace

DiskBreakdownViewModel::Services DiskBreakdownViewModel::Services::shared()
{
    return Services{&OverviewSources::shared(), &SessionStatsService::shared()};
}

DiskBreakdownViewModel::DiskBreakdownViewModel(QObject* parent) : DiskBreakdownViewModel(Services::shared(), parent) {}

DiskBreakdownViewModel::DiskBreakdownViewModel(const Services& services, QObject* parent)
    : QObject(parent), m_services(services)
{
    // Switching demo data on goes through scanDisk(), which first sets the user's own result
    // aside; switching it off restores that result without measuring again.
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        if (DemoDataService::isDemoMode())
            scanDisk(QStringLiteral("/"));
        else
            dropDemoFigures();
    });
}

// scanDisk() sets m_categoriesAreDemo before its delayed answer lands, so the test below also lets
// through a demo scan that has shown nothing yet. When no own result was kept, the screen is left
// empty and the next appear() loads volumes and scans afresh.
void DiskBreakdownViewModel::dropDemoFigures()
{
    // A demo answer still on its way is dropped with them.
    if (!m_categoriesAreDemo)
        return;
    // Makes the ticket held by the pending demo timer out of date, so the timer returns without
    // publishing the persona's figures over the restored ones.
    m_scans.supersede();
    m_categoriesAreDemo = false;
    m_categories.clear();
    m_totalSpace = m_freeSpace = m_totalUsed = 0;
    m_hovered.clear();
    m_isScanning = false;
    m_drills.supersede();
    m_selectedCategory.reset();
    m_showDrillDown = false;
    m_isDrillingDown = false;
    m_drillDownItems.clear();
    m_itemToDelete.reset();
    m_deleteError.clear();
    // The user's own results come back as they were before demo data.
    if (const std::optional<OwnResult> own = std::exchange(m_ownResult, std::nullopt)) {
        // The exchange above emptied m_ownResult, so a later demo session starts with nothing kept
        // from this one.
        m_shownPath = own->path;
        m_totalSpace = own->totalSpace;
        m_freeSpace = own->freeSpace;
        m_totalUsed = own->totalUsed;
        m_categories = own->categories;
    }
    emit scanChanged();
    emit hoverChanged();
    emit drillDownChanged();
}

DiskBreakdownViewModel::~DiskBreakdownViewModel()
{
    // A running scan watches this flag through its own shared pointer, so the flag outlives the
    // view model for as long as the worker reads it. Listings watch their ticket instead and are
    // stopped separately below.
    if (m_cancel)
        m_cancel->store(true);
    m_drills.supersede();   // a listing still running stops
}

void DiskBreakdownViewModel::setDiskService(QObject* service)
{
    // The cast gives null for an object of another type, which clears the stored service just as
    // passing null does.
    auto* disk = qobject_cast<DiskService*>(service);
    if (disk == m_diskService)
        return;
    m_diskService = disk;
    emit diskServiceChanged();
}

// Rows keep the order of m_volumes, so a row's position is the index selectVolume() expects.
QVariantList DiskBreakdownViewModel::availableVolumes() const
{
    QVariantList list;
    for (const VolumeInfo& v : m_volumes)
        list << QVariantMap{{QStringLiteral("name"), v.name}, {QStringLiteral("icon"), v.icon},
                            {QStringLiteral("path"), v.url}};
    return list;
}

QString DiskBreakdownViewModel::title() const
{
    if (m_selectedVolume >= 0 && m_selectedVolume < m_volumes.size())
        return m_volumes[m_selectedVolume].name;
    return m_services.sources->startupDisk();
}

QString DiskBreakdownViewModel::usedText() const { return ByteFormat::file(m_totalUsed); }
QString DiskBreakdownViewModel::freeText() const { return ByteFormat::file(m_freeSpace); }
QString DiskBreakdownViewModel::totalText() const { return ByteFormat::file(m_totalSpace); }

// Slices of 300 and 500 in a capacity of 1000 give 1000, leaving a fifth of the ring empty; slices
// of 600 and 500 give 1100, so the ring does not run past a full turn. With a capacity of 0 the
// result is the plain sum.
qint64 DiskBreakdownViewModel::chartBase(const QList<DiskCategory>& categories, qint64 totalSpace)
{
    qint64 sum = 0;
    for (const DiskCategory& c : categories)
        sum += c.size;
    return std::max(sum, totalSpace);
}

QVariantList DiskBreakdownViewModel::categoryList() const
{
    // The ring, its hole and the legend all measure against the capacity:
    // what the file system keeps for root, neither used nor free, is the
    // part of the ring no slice covers.
    const qint64 base = chartBase(m_categories, m_totalSpace);
    QVariantList list;
    qint64 before = 0;
    for (const DiskCategory& c : m_categories) {
        // Angles run clockwise from three o'clock, so -90 puts the first slice at twelve. With a
        // base of 1000, sizes 250 and 750 span -90 to 0 and 0 to 270. Both ends come from the same
        // running byte count, so neighbouring slices meet exactly and rounding errors do not add
        // up.
        const double start = base > 0 ? double(before) / double(base) * 360.0 - 90.0 : -90.0;
        before += c.size;
        const double end = base > 0 ? double(before) / double(base) * 360.0 - 90.0 : -90.0;
        list << QVariantMap{{QStringLiteral("id"), c.id.toString(QUuid::WithoutBraces)},
                            {QStringLiteral("name"), NameText::oneLine(c.name)},
                            {QStringLiteral("icon"), c.icon},
                            {QStringLiteral("color"), c.color},
                            {QStringLiteral("sizeText"), sizeText(c.size, c.complete)},
                            {QStringLiteral("percentText"), DiskBreakdown::percentageString(c.size, m_totalSpace)},
                            {QStringLiteral("hasPath"), c.hasPath()},
                            {QStringLiteral("startAngle"), start},
                            {QStringLiteral("endAngle"), end}};
    }
    return list;
}

// Free space is recognised by its slice name, so renaming that slice would count it as used.
// Slices of 300 used and 500 free in a capacity of 1000 give "30%", not the 38% that their sum
// alone would suggest.
QString DiskBreakdownViewModel::chartUsedPercentage(const QList<DiskCategory>& categories, qint64 totalSpace)
{
    qint64 used = 0;
    for (const DiskCategory& c : categories) {
        if (c.name != QLatin1String("Free Space"))
            used += c.size;
    }
    const qint64 base = chartBase(categories, totalSpace);
    if (base <= 0)
        return QStringLiteral("0%");
    return QString::asprintf("%.0f%%", double(used) / double(base) * 100.0);
}

QString DiskBreakdownViewModel::usedPercentageText() const { return chartUsedPercentage(m_categories, m_totalSpace); }

int DiskBreakdownViewModel::categoryIndexAtAngle(const QList<DiskCategory>& categories, double degrees,
                                                qint64 totalSpace)
{
    // The fallback after the loop calls chartBase() with capacity 0 to get the bare sum of the
    // slices. It equals this total only when the slices fill the ring, so a pointer past 359
    // degrees over an uncovered gap still gives -1.
    const qint64 total = chartBase(categories, totalSpace);
    if (total > 0) {
        double start = 0;
        for (int i = 0; i < categories.size(); ++i) {
            const double end = start + double(categories[i].size) / double(total) * 360.0;
            // The range includes its start and excludes its end: with sizes 250 and 750 of 1000,
            // 89.9 degrees hits the first slice and 90 the second. A slice of size 0 has an empty
            // range and cannot be hit.
            if (start <= degrees && degrees < end)
                return i;
            start = end;
        }
    }
    // Rounding can leave the last sliver of the circle unclaimed, where the
    // slices fill it.
    if (!categories.isEmpty() && degrees > 359 && chartBase(categories, 0) == total)
        return int(categories.size()) - 1;
    return -1;
}

// The pointer leads into m_categories and dangles once that list is replaced or cleared, so use it
// at once or copy what it points to, as drillDownInto() does.
const DiskCategory* DiskBreakdownViewModel::categoryById(const QString& id) const
{
    for (const DiskCategory& c : m_categories) {
        if (c.id.toString(QUuid::WithoutBraces) == id)
            return &c;
    }
    return nullptr;
}

void DiskBreakdownViewModel::setHoveredCategory(const QString& id)
{
    // Pointer moves within one slice end here, so the view is not told to redraw for each of them.
    if (m_hovered == id)
        return;
    m_hovered = id;
    emit hoverChanged();
}

void DiskBreakdownViewModel::leaveCategory(const QString& id)
{
    // When the pointer's arrival on the next row is reported first, m_hovered already holds that
    // row's id and the late leave changes nothing.
    if (m_hovered == id)
        setHoveredCategory({});
}

QVariantMap DiskBreakdownViewModel::hoveredInfo() const
{
    const DiskCategory* c = categoryById(m_hovered);
    if (!c)
        return {};
    return {{QStringLiteral("name"), NameText::oneLine(c->name)},
            {QStringLiteral("icon"), c->icon},
            {QStringLiteral("color"), c->color},
            {QStringLiteral("sizeText"), sizeText(c->size, c->complete)},
            // The same share as the slice's row in the legend.
            {QStringLiteral("percentText"), DiskBreakdown::percentageString(c->size, m_totalSpace)}};
}

void DiskBreakdownViewModel::hoverChartAt(double x, double y, double radius)
{
    // Screen y grows downwards, so atan2 already turns clockwise, and adding 90 moves zero from
    // three o'clock to twelve. With radius 100, the point (100, 0) gives 0, (200, 100) gives 90
    // and (0, 100) gives 270. The upper left quarter comes out negative and is wrapped below: (50,
    // 0) gives about -26.6, then 333.4. Distance from the centre plays no part.
    double a = std::atan2(y - radius, x - radius) * 180.0 / M_PI + 90.0;
    if (a < 0)
        a += 360.0;
    const int index = categoryIndexAtAngle(m_categories, a, m_totalSpace);
    setHoveredCategory(index < 0 ? QString() : m_categories[index].id.toString(QUuid::WithoutBraces));
}

void DiskBreakdownViewModel::tapChart()
{
    // A tap carries no position and acts on the slice last hovered. With nothing hovered it does
    // nothing, and drillDownInto() ignores a slice without a path.
    if (categoryById(m_hovered))
        drillDownInto(m_hovered);
}

void DiskBreakdownViewModel::appear()
{
    if (!m_categories.isEmpty())
        return;
    // The volume list is read here and nowhere else in this class; refresh() measures again but
    // keeps the list.
    m_volumes = DiskService::fetchMountedVolumes();
    m_selectedVolume = -1;
    for (int i = 0; i < m_volumes.size(); ++i) {
        if (m_volumes[i].isInternal) {
            m_selectedVolume = i;
            break;
        }
    }
    // Without an internal volume the first one listed is taken. With no volumes at all the index
    // stays -1, nothing is scanned here, and refresh() falls back to "/".
    if (m_selectedVolume < 0 && !m_volumes.isEmpty())
        m_selectedVolume = 0;
    emit volumesChanged();
    if (m_selectedVolume >= 0)
        scanDisk(m_volumes[m_selectedVolume].url);
}

void DiskBreakdownViewModel::selectVolume(int index)
{
    // Picking the volume already selected does not measure it again; that is what refresh() is
    // for.
    if (index < 0 || index >= m_volumes.size() || index == m_selectedVolume)
        return;
    m_selectedVolume = index;
    emit volumesChanged();
    scanDisk(m_volumes[index].url);
}

void DiskBreakdownViewModel::refresh()
{
    if (m_selectedVolume >= 0 && m_selectedVolume < m_volumes.size())
        scanDisk(m_volumes[m_selectedVolume].url);
    else
        scanDisk(QStringLiteral("/"));
}

void DiskBreakdownViewModel::setScanning(bool on)
{
    if (m_isScanning == on)
        return;
    m_isScanning = on;
    emit scanChanged();
}

void DiskBreakdownViewModel::publishCategories(QList<DiskCategory> categories)
{
    // The new list must be in place before the hover is checked, since categoryById() searches it:
    // a hovered id that is not among the new slices is dropped.
    m_categories = std::move(categories);
    if (!categoryById(m_hovered))
        m_hovered.clear();
    m_isScanning = false;
    emit scanChanged();
    emit hoverChanged();
}

void DiskBreakdownViewModel::publishScanResult(const QString& path, QList<DiskCategory> categories,
                                               qint64 totalSpace, qint64 freeSpace, std::optional<qint64> usedSpace)
{
    // Comes first so that a scan still running cannot later replace the result stored here.
    m_scans.supersede();
    m_categoriesAreDemo = false;
    m_shownPath = path;
    m_totalSpace = totalSpace;
    m_freeSpace = freeSpace;
    // Without a used figure, total 1000 and free 300 give 700 used. A caller passes its own figure
    // when part of the capacity is neither used nor free.
    m_totalUsed = usedSpace.value_or(totalSpace - freeSpace);
    publishCategories(std::move(categories));
}

void DiskBreakdownViewModel::scanDisk(const QString& path)
{
    // Only the newest scan may publish; an older one still running is
    // stopped and its late results dropped.
    const Latest::Ticket scan = m_scans.next();
    // Must run before the figures are cleared below. Once demo figures are shown the flag is true,
    // so a repeated demo scan does not overwrite the kept result with the persona's.
    if (DemoDataService::isDemoMode() && !m_categoriesAreDemo && !m_categories.isEmpty())
        m_ownResult = OwnResult{m_shownPath, m_totalSpace, m_freeSpace, m_totalUsed, m_categories};
    if (m_cancel)
        m_cancel->store(true);
    // A new flag is made instead of resetting the old one, because the previous worker still has
    // to see its own flag set.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    if (path != m_shownPath) {
        // Another volume's figures must not stay on screen under this title.
        m_categories.clear();
        m_totalSpace = m_freeSpace = m_totalUsed = 0;
        m_hovered.clear();
        emit hoverChanged();
    }
    m_shownPath = path;
    m_isScanning = true;
    emit scanChanged();

    if (DemoDataService::isDemoMode()) {
        m_categoriesAreDemo = true;   // what lands here is the persona's
        QTimer::singleShot(500, this, [this, scan] {
            if (!scan.isCurrent())
                return;
            const DemoProfile profile = DemoDataService::shared().profile();
            // Writes the three space figures straight into the members, so they are in place
            // before publishCategories() signals the change.
            QList<DiskCategory> cats = DiskBreakdown::demo(profile, m_totalSpace, m_freeSpace, m_totalUsed);
            publishCategories(std::move(cats));
            m_categoriesAreDemo = true;
        });
        return;
    }
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    const QString home = Paths::home();
    const bool startup = path == QLatin1String("/");
    const Mailbox mailbox(this);
    runInBackground(
        this,
        [this, mailbox, scan, path, home, cancel, startup] {
            const std::optional<Volumes::Space> capacity = Volumes::spaceOf(path);
            if (capacity) {
                // Posted ahead of the slow measuring so that the totals appear early. The final
                // callback hands m_totalUsed and m_freeSpace to finish(), so these values have to
                // be stored before it runs.
                mailbox.post(scan.ifCurrent([this, capacity] {
                    m_totalSpace = capacity->total;
                    m_freeSpace = capacity->available;
                    m_totalUsed = capacity->used;
                    emit scanChanged();
                }));
            }
            const QList<DiskCategory> candidates =
                startup ? DiskBreakdown::startupCandidates(home) : DiskBreakdown::volumeCandidates(path);
            return DiskBreakdown::measure(candidates, path, DiskBreakdown::sizingTimeout, cancel.get());
        },
        scan.ifCurrent([this, startup](const QList<DiskCategory>& measured) {
            m_categoriesAreDemo = false;
            publishCategories(DiskBreakdown::finish(measured, m_totalUsed, m_freeSpace, startup));
        }));
}

// Drill-down

bool DiskBreakdownViewModel::isDeletableCacheCategory(const DiskCategory& category, const QString& volumePath)
{
    // The name alone is not enough: the volume must be "/" and the folder the user's own cache
    // folder. Paths are compared as absolute text, without resolving symbolic links.
    return category.name == QLatin1String("Caches") && volumePath == QLatin1String("/") &&
           QFileInfo(category.path).absoluteFilePath() == QFileInfo(Paths::userCaches()).absoluteFilePath();
}

bool DiskBreakdownViewModel::canDeleteItems() const
{
    // Judged against the volume shown at the moment of the call, so moving to another volume while
    // the sheet is open turns deletion off.
    return m_selectedCategory && isDeletableCacheCategory(*m_selectedCategory, m_shownPath);
}

void DiskBreakdownViewModel::setShowDrillDown(bool on)
{
    if (m_showDrillDown == on)
        return;
    // Closing the sheet changes just this flag; the selected category, its rows and a listing
    // under way stay as they are.
    m_showDrillDown = on;
    emit drillDownChanged();
}

QString DiskBreakdownViewModel::drillDownTitle() const
{
    return m_selectedCategory ? m_selectedCategory->name : QStringLiteral("Details");
}

QString DiskBreakdownViewModel::drillDownSizeText() const
{
    return m_selectedCategory ? sizeText(m_selectedCategory->size, m_selectedCategory->complete) : QString();
}

// Names and paths here are prepared for display. Deletion finds its entry by id and uses the
// stored item, so it does not depend on this text.
QVariantList DiskBreakdownViewModel::drillDownItemList() const
{
    QVariantList list;
    for (const DrillDownItem& i : m_drillDownItems)
        list << QVariantMap{{QStringLiteral("id"), i.id.toString(QUuid::WithoutBraces)},
                            {QStringLiteral("name"), NameText::oneLine(i.name)},
                            {QStringLiteral("path"), NameText::oneLine(i.path)},
                            {QStringLiteral("sizeText"), sizeText(i.size, i.complete)},
                            {QStringLiteral("isDirectory"), i.isDirectory}};
    return list;
}

void DiskBreakdownViewModel::drillDownInto(const QString& categoryId)
{
    const DiskCategory* found = categoryById(categoryId);
    if (!found || !found->hasPath())
        return;
    // Copied because a scan may replace m_categories while the listing runs in the background.
    const DiskCategory category = *found;
    // A slower listing of an earlier category stops and must not replace this one's rows.
    const Latest::Ticket drill = m_drills.next();
    m_selectedCategory = category;
    m_drillDownItems.clear();
    m_deleteError.clear();
    m_isDrillingDown = true;
    m_showDrillDown = true;
    emit drillDownChanged();

    runInBackground(
        this,
        [category, drill] {
            // The ticket's own flag serves as the cancel flag, so opening another category stops
            // this walk early.
            return DiskBreakdown::drillDown(category, DiskBreakdown::sizingTimeout, &drill.superseded());
        },
        drill.ifCurrent([this](const QList<DrillDownItem>& items) {
            m_drillDownItems = items;
            m_isDrillingDown = false;
            emit drillDownChanged();
        }));
}

QString DiskBreakdownViewModel::deleteConfirmMessage() const
{
    const QString name = m_itemToDelete ? NameText::oneLine(m_itemToDelete->name) : QString();
    const QString size = m_itemToDelete ? ByteFormat::file(m_itemToDelete->size) : QString();
    return QStringLiteral("Move '") + name + QStringLiteral("' (") + size +
           QStringLiteral(") to Trash?\n\nThis cache will be regenerated if the app needs it.");
}

void DiskBreakdownViewModel::requestDelete(const QString& itemId)
{
    if (!canDeleteItems())
        return;
    for (const DrillDownItem& i : m_drillDownItems) {
        if (i.id.toString(QUuid::WithoutBraces) == itemId) {
            // Keeps a copy, so the entry to confirm does not change with the rows. The change
            // signal goes out before the request, so the view already has the new message when it
            // asks.
            m_itemToDelete = i;
            emit drillDownChanged();
            emit deleteConfirmationRequested();
            return;
        }
    }
}

// Works on path text: for a cache folder /c, the entry /c/a has parent /c and passes, while /c/a/b
// has parent /c/a and is refused.
bool DiskBreakdownViewModel::mayDelete(const DrillDownItem& item) const
{
    if (!DemoSafe::allowDestructiveAction(QStringLiteral("Delete Cache Item")))
        return false;
    // Only direct entries of the cache folder the sheet lists may go.
    return m_selectedCategory && QFileInfo(item.path).absolutePath() == QFileInfo(m_selectedCategory->path).absoluteFilePath();
}

void DiskBreakdownViewModel::startDeleting(const QList<DrillDownItem>& items)
{
    if (items.isEmpty())
        return;
    // Set before the work is handed over, so a second confirmDelete() or clearAll() is turned away
    // until the batch ends.
    m_deleting = true;
    emit drillDownChanged();
    const Mailbox mailbox(this);
    runInBackground(
        m_deletes, this,
        [this, items, mailbox] {
            // Runs on the worker over its own copy of the entries, so rows can leave
            // m_drillDownItems meanwhile. A failed move does not stop the loop. An entry whose
            // listing record is not known is passed by path alone.
            for (const DrillDownItem& item : items) {
                // Only the entry listed goes.
                const Result<QString, QString> moved =
                    Trash::moveToTrash(item.listed.isKnown() ? item.listed : ListedItem{item.path, {}, 0, 0});
                // The mailbox delivers nothing once the screen is gone.
                mailbox.post([this, item, error = moved.ok() ? QString() : moved.error()] { deleted(item, error); });
            }
        },
        [this] {
            // The test below relies on the posted deleted() calls having run, since they set
            // m_deletesFreedSpace; the exchange also resets it for the next batch.
            m_deleting = false;
            emit drillDownChanged();
            // One refresh of the disk figures, and one measuring, for the lot.
            if (std::exchange(m_deletesFreedSpace, false)) {
                NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
                // m_selectedCategory is a copy, so the open sheet keeps its title and rows while
                // the slices behind it are replaced.
                rescanShownVolume();
            }
            emit deleteFinished();
        });
}

void DiskBreakdownViewModel::deleted(const DrillDownItem& item, const QString& error)
{
    if (!error.isEmpty()) {
        Console::line(QStringLiteral("Failed to delete: ") + error);
        // Holds one message: in a batch with several failures, the last one remains. The failed
        // entry stays in the list.
        m_deleteError = QStringLiteral("Could not move '") + NameText::oneLine(item.name) + QStringLiteral("' to the Trash: ") + error;
        emit drillDownChanged();
        return;
    }
    // Matched by id, so nothing is removed if the sheet has moved on to another category's rows in
    // the meantime.
    m_drillDownItems.removeIf([&item](const DrillDownItem& i) { return i.id == item.id; });
    m_services.stats->recordFileTrashed(item.size);
    m_deletesFreedSpace = true;
    emit drillDownChanged();
}

void DiskBreakdownViewModel::confirmDelete()
{
    // Checked again because the volume, the category or a running batch may have changed since
    // requestDelete().
    if (!m_itemToDelete || !canDeleteItems() || m_deleting)
        return;
    m_deleteError.clear();
    if (mayDelete(*m_itemToDelete))
        startDeleting({*m_itemToDelete});
}

void DiskBreakdownViewModel::clearAll()
{
    if (!canDeleteItems() || m_deleting || !DemoSafe::allowDestructiveAction(QStringLiteral("Clear All Caches")))
        return;
    m_deleteError.clear();
    QList<DrillDownItem> items;
    // Entries that may not go are left out one by one; if none remain, startDeleting() returns
    // without starting a batch.
    for (const DrillDownItem& item : std::as_const(m_drillDownItems))
        if (mayDelete(item))
            items << item;
    startDeleting(items);
}

void DiskBreakdownViewModel::rescanShownVolume()
{
    // Uses the path on screen rather than the picker's selection, which may differ after a direct
    // scanDisk() call. As the path is unchanged, the old slices stay visible until the new ones
    // arrive.
    scanDisk(m_shownPath.isEmpty() ? QStringLiteral("/") : m_shownPath);
}

} // namespace kv
