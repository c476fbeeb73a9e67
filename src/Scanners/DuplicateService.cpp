/*
 * Owns the published list of duplicate groups and coordinates the scan, the trash and the ignore
 * list around it. A scan empties the list and later fills it through scanFound(). A trash action
 * is started with a check on the copies and a callback that edits the list once the work lands,
 * while ignoring or dismissing removes a group at once. Every change goes through setGroups(), so
 * listeners hear of each one. Callbacks find their group by id, so the id of a group with an
 * action under way must not change before that action lands.
 */
#include "Scanners/DuplicateService.h"

#include "Services/SessionStatsService.h"

#include "Demo/DemoDataService.h"
#include "Format/ByteFormat.h"
#include "Format/NameText.h"
#include "Platform/NotificationCenter.h"

#include <QDir>
#include <QTimer>

#include <algorithm>

namespace kv {

DuplicateService& DuplicateService::shared()
{
    // Created on first use and never deleted, so the reference stays valid even while other static
    // objects are being destroyed at exit.
    static DuplicateService* instance = new DuplicateService;
    return *instance;
}

DuplicateService::Services DuplicateService::Services::shared() { return Services{&SessionStatsService::shared()}; }

DuplicateService::DuplicateService(QObject* parent) : DuplicateService(Services::shared(), parent) {}

// services.stats is dereferenced here and must not be null. The signals of the three pieces are
// passed on as the service's own, so screens need to connect to this object only.
DuplicateService::DuplicateService(const Services& services, QObject* parent)
    : QObject(parent), m_trash(*services.stats)
{
    connect(&m_scan, &DuplicateScan::isScanningChanged, this, &DuplicateService::isScanningChanged);
    connect(&m_scan, &DuplicateScan::scanProgressChanged, this, &DuplicateService::scanProgressChanged);
    connect(&m_scan, &DuplicateScan::statusMessageChanged, this, &DuplicateService::statusMessageChanged);
    connect(&m_trash, &DuplicateTrash::pendingChanged, this, &DuplicateService::pendingActionsChanged);
    connect(&m_ignore, &DuplicateIgnoreList::changed, this, &DuplicateService::ignoredHashesChanged);
    connect(&m_ignore, &DuplicateIgnoreList::warningChanged, this, &DuplicateService::ignoreListWarningChanged);
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        // The zero timer waits until control is back in the event loop, after observers called
        // during the notification have had their turn to start a scan.
        QTimer::singleShot(0, this, [this] {
            // A scan started before the switch answers for the other kind of
            // data; one the screens started after it stays.
            m_scan.stopIfDataKindChanged();
            setGroups({});
            m_scan.setStatusMessage(QString());
        });
    });
}

DuplicateService::~DuplicateService() = default;

void DuplicateService::setShowDeveloperFiles(bool on)
{
    if (m_showDeveloperFiles == on)
        return;
    // Only stored here: the next scan reads it when its request is built, and the groups already
    // shown stay as they are.
    m_showDeveloperFiles = on;
    emit showDeveloperFilesChanged();
}

// The one place that writes m_groups. The list comes by value, so callers can build it from
// m_groups and move it in. Directly connected slots run before this returns, so no reference into
// the old list may be used afterwards.
void DuplicateService::setGroups(QList<DuplicateGroup> groups)
{
    m_groups = std::move(groups);
    emit duplicateGroupsChanged();
}

// Scanning

void DuplicateService::scanForDuplicates(const QString& folder, qint64 minSize)
{
    DuplicateScan::Request request;
    request.folder = folder;
    // Kept for finalStatus() only; the scan gets the folder as given. Cleaning shortens
    // "/data//photos/" to "/data/photos".
    m_scannedFolder = NameText::oneLine(QDir::cleanPath(folder));
    request.minSize = minSize;
    request.leaveOut = m_ignore.leaveOut();
    request.showDeveloperFiles = m_showDeveloperFiles;
    request.demoPauseMs = demoPauseMs;
    // Emptied before the scan starts, so the old result does not stand beside the new search and
    // nothing the scan delivers can be wiped by this call.
    setGroups({});
    m_scan.start(request, [this](QList<DuplicateGroup> groups, bool demo) { scanFound(std::move(groups), demo); });
}

void DuplicateService::scanFound(QList<DuplicateGroup> groups, bool demo)
{
    // The groups go in before finish(), because both status texts count m_groups.
    setGroups(std::move(groups));
    if (demo) {
        m_scan.finish(QStringLiteral("Found %1 duplicate groups").arg(m_groups.size()));
    } else {
        // Skips are cleared only once a real scan has delivered its result; a demo answer leaves
        // them in place.
        m_ignore.clearSkipped();
        m_scan.finish(finalStatus());
    }
    emit scanFinished();
}

QString DuplicateService::finalStatus() const
{
    // "No duplicates found" would claim a search that never took place.
    if (m_scan.folderWasNotSearched())
        return QStringLiteral("%1 is a system folder, which is not searched for duplicates").arg(m_scannedFolder);
    QString text = m_groups.isEmpty() ? QStringLiteral("No duplicates found")
                                      : QStringLiteral("Found %1 duplicate groups").arg(m_groups.size());
    // The number is the size of the whole ignore list, not how many ignored groups this scan came
    // across. Three groups found with two entries on the list read "Found 3 duplicate groups (2
    // ignored)".
    if (const int ignored = ignoredCount(); ignored > 0)
        text += QStringLiteral(" (%1 ignored)").arg(ignored);
    return text;
}

// Trashing

void DuplicateService::dropTrashed(const DuplicateTrash::Work& work)
{
    // When nothing went, the list is not published again and all groups keep their ids.
    if (work.gone.isEmpty())
        return;
    // Groups that lost a copy are rebuilt (with a new id) without it; a
    // group left with fewer than two copies goes.
    QList<DuplicateGroup> next;
    for (const DuplicateGroup& g : std::as_const(m_groups)) {
        const bool touched =
            std::any_of(g.files.begin(), g.files.end(), [&](const DuplicateFile& f) { return work.gone.contains(f.id); });
        if (!touched) {
            // Untouched groups keep their id, so their open cards and pending actions still match.
            next << g;
            continue;
        }
        DuplicateGroup rebuilt;
        rebuilt.fileHash = g.fileHash;
        rebuilt.size = g.size;
        // The remaining files keep their order, so the first one is still the newest of those
        // left.
        for (const DuplicateFile& f : g.files) {
            if (!work.gone.contains(f.id))
                rebuilt.files << f;
        }
        // Of three copies, losing one leaves two and the group stays; of two copies, losing one
        // leaves a single file, which is no longer a duplicate.
        if (rebuilt.files.size() >= 2)
            next << rebuilt;
    }
    setGroups(std::move(next));
}

void DuplicateService::removeGroup(const QUuid& id)
{
    QList<DuplicateGroup> rest = m_groups;
    rest.removeIf([&](const DuplicateGroup& g) { return g.id == id; });
    setGroups(std::move(rest));
}

// Finds the file's group in the current list to learn its other copies, one of which has to back
// up the deletion. The action is registered under the group's id, so it also blocks Keep Newest
// and Delete All on that group until it lands. A file found in no group is registered under its
// own id, with its own size and no other copies.
bool DuplicateService::deleteFile(const DuplicateFile& file, QObject* context, TrashDone done)
{
    QList<DuplicateFile> others;
    qint64 size = file.size;
    QUuid group;
    for (const DuplicateGroup& g : std::as_const(m_groups)) {
        if (std::none_of(g.files.begin(), g.files.end(), [&](const DuplicateFile& f) { return f.id == file.id; }))
            continue;
        // The group's size replaces the one carried by the file handed in.
        size = g.size;
        group = g.id;
        for (const DuplicateFile& f : g.files)
            if (f.id != file.id)
                others << f;
    }
    return m_trash.start(group.isNull() ? file.id : group, {file}, QStringLiteral("Delete Duplicate"),
                         DuplicateTrash::anotherCopyLeft(others, size),
                         [this](const DuplicateTrash::Work& work) {
                             dropTrashed(work);
                             // With nothing trashed the ids stay. Otherwise the new ids below make
                             // the list model reset, and cards that were open close, since the
                             // screen remembers them by their old ids.
                             if (work.outcome.trashed == 0)
                                 return;
                             // Deleting one copy renews every group, as the card
                             // list expects; a group whose action is on its way
                             // keeps its id, by which that action lands.
                             QList<DuplicateGroup> renewed = m_groups;
                             for (DuplicateGroup& g : renewed)
                                 if (!m_trash.isPending(g.id))
                                     g.id = QUuid::createUuid();
                             setGroups(std::move(renewed));
                         },
                         context, std::move(done));
}

bool DuplicateService::keepNewest(const DuplicateGroup& group, QObject* context, TrashDone done)
{
    if (group.files.isEmpty())
        return false;
    // The first file is kept and is the one the others are compared with: for A, B, C, the copies
    // B and C are trashed, each checked against A. The empty check above protects the first()
    // call.
    return m_trash.start(group.id, group.files.mid(1), QStringLiteral("Delete Old Duplicates"),
                         DuplicateTrash::stillCopyOf(group.files.first(), group.size),
                         [this, id = group.id](const DuplicateTrash::Work& work) {
                             // A group that lost a copy is by now gone or carries a new id, so
                             // removing by the old id only affects a group dropTrashed() left
                             // untouched.
                             dropTrashed(work);
                             // A group whose copies all went as asked leaves the list.
                             if (work.outcome.failures.isEmpty())
                                 removeGroup(id);
                         },
                         context, std::move(done));
}

bool DuplicateService::deleteAll(const DuplicateGroup& group, QObject* context, TrashDone done)
{
    // No copy remains to compare with, so each file is checked against what the scan recorded. The
    // id is captured by value because the callback runs later, when `group` may no longer exist.
    return m_trash.start(group.id, group.files, QStringLiteral("Delete All Duplicates"),
                         DuplicateTrash::asScanned(group),
                         [this, id = group.id](const DuplicateTrash::Work& work) {
                             dropTrashed(work);
                             if (work.outcome.failures.isEmpty())
                                 removeGroup(id);
                         },
                         context, std::move(done));
}

// Ignore list and skips

void DuplicateService::ignoreGroup(const DuplicateGroup& group)
{
    // Copied first, so the removal does not depend on `group` still being valid after the ignore
    // list has handled it.
    const QUuid id = group.id;
    m_ignore.ignore(group);
    removeGroup(id);
}

void DuplicateService::dismissGroup(const DuplicateGroup& group)
{
    const QUuid id = group.id;
    // Unlike ignoring, this goes to the skips, which scanFound() clears after the next real scan.
    m_ignore.skip(group);
    removeGroup(id);
}

QVariantList DuplicateService::ignoredItemsVariant() const
{
    QVariantList out;
    for (const IgnoredItem& i : ignoredItems())
        // The name as the sheet shows it: one line, whatever the ignore file holds.
        out << QVariantMap{{QStringLiteral("hash"), i.hash}, {QStringLiteral("filename"), NameText::oneLine(i.filename)}};
    return out;
}

// Adds up every published group, including those a screen's name filter hides.
qint64 DuplicateService::totalWastedSpace() const
{
    qint64 total = 0;
    for (const DuplicateGroup& g : m_groups)
        total += g.wastedSpace();
    return total;
}

QString DuplicateService::totalWastedSpaceFormatted() const { return ByteFormat::file(totalWastedSpace()); }

} // namespace kv
