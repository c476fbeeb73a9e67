/*
 * Feeds the duplicate service's groups to the screen as cards and sends card clicks back to the
 * service. Whatever changes the picture (a published result, a pending action, the filter, the
 * order, an opened card) ends in rebuild(), which filters and sorts a fresh copy of the groups and
 * hands it to the list model. Ids tie the two sides together: a card passes its group id as text,
 * groupFor() finds the group in the service's current list, and open and pending cards are
 * remembered by id. An id that has left the service's list therefore makes an action do nothing.
 */
#include "Scanners/DuplicateScannerViewModel.h"

#include "Scanners/ScanFolder.h"
#include "Services/QuickLookPreview.h"
#include "Demo/DemoDataService.h"
#include "Format/ByteFormat.h"
#include "Format/DateText.h"
#include "Format/NameText.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Workspace.h"
#include "Scanners/FileTypes.h"

#include <QUrl>

#include <algorithm>

namespace kv {

namespace {

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

// A group without files gives nullopt, so the type lookups in data() are still called and no first
// element is read from an empty list.
std::optional<QString> firstPath(const DuplicateGroup& g)
{
    return g.files.isEmpty() ? std::nullopt : std::optional<QString>(g.files.first().path);
}

} // namespace

// Cards

int DuplicateGroupListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DuplicateGroupListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DuplicateGroup& g = m_rows[index.row()];
    switch (role) {
    case IdRole: return uuidText(g.id);
    case TypeIconRole: return DuplicateFileTypes::iconForFileType(firstPath(g));
    case TypeLabelRole: return DuplicateFileTypes::fileTypeLabel(firstPath(g));
    case TypeColorRole: return DuplicateFileTypes::colorForFileType(firstPath(g));
    case CopiesTextRole: return QStringLiteral("%1 copies").arg(g.files.size());
    case WastedTextRole: return ByteFormat::file(g.wastedSpace());
    case GroupNameRole:
        return g.files.isEmpty() ? QStringLiteral("Unknown") : NameText::oneLine(Paths::fileName(g.files.first().path));
    case IsExpandedRole: return m_expanded.contains(g.id);
    case IsPendingRole: return m_pending.contains(g.id);
    // A group that is not pending reads as 0.0, so IsPendingRole has to tell "not started" from
    // "no action at all".
    case PendingProgressRole: return m_pending.value(g.id, 0.0);
    case FilesRole: {
        QVariantList files;
        for (qsizetype i = 0; i < g.files.size(); ++i) {
            const DuplicateFile& f = g.files[i];
            const bool audio = DuplicateFileTypes::fileTypeLabel(f.path) == QLatin1String("Audio");
            files << QVariantMap{
                {QStringLiteral("fileId"), uuidText(f.id)},
                {QStringLiteral("path"), f.path},
                {QStringLiteral("pathText"), NameText::oneLine(f.path)},
                {QStringLiteral("nameText"), NameText::oneLine(Paths::fileName(f.path))},
                {QStringLiteral("isNewest"), i == 0},
                {QStringLiteral("isHardLinked"), f.linkCount >= 2},
                {QStringLiteral("quickLookIcon"), audio ? QStringLiteral("ear") : QStringLiteral("eye")},
                {QStringLiteral("quickLookColor"), audio ? QStringLiteral("pink") : QStringLiteral("blue")},
                {QStringLiteral("dateText"),
                 f.modificationDate ? DateText::date(*f.modificationDate, DateText::DateStyle::Long) : QString()},
            };
        }
        return files;
    }
    default: return {};
    }
}

QHash<int, QByteArray> DuplicateGroupListModel::roleNames() const
{
    return {{IdRole, "groupId"},         {TypeIconRole, "typeIcon"},     {TypeLabelRole, "typeLabel"},
            {TypeColorRole, "typeColor"}, {CopiesTextRole, "copiesText"}, {WastedTextRole, "wastedText"},
            {GroupNameRole, "groupName"}, {IsExpandedRole, "isExpanded"}, {FilesRole, "files"},
            {IsPendingRole, "isPending"}, {PendingProgressRole, "pendingProgress"}};
}

// Chooses between a light refresh and a full reset. Progress ticks arrive here often through
// rebuild(), and resetting on each one would make the view recreate its cards.
void DuplicateGroupListModel::update(const QList<DuplicateGroup>& rows, const QSet<QUuid>& expanded,
                                     const QHash<QUuid, double>& pending)
{
    // Only ids are compared, in order: A, B, C against A, C, B counts as different and resets.
    // Equal ids are taken to mean equal files, which holds because the service gives a group that
    // lost a copy a new id. A change to a group's files under the same id would not reach the
    // cards.
    const bool sameRows = rows.size() == m_rows.size() &&
                          std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.id == b.id; });
    // Stored before dataChanged goes out, because views read data() again while that signal is
    // being delivered.
    m_expanded = expanded;
    m_pending = pending;
    if (sameRows) {
        // With no rows the last index would be row -1, which is not a valid range to announce.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1),
                             {IsExpandedRole, IsPendingRole, PendingProgressRole});
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// The screen

DuplicateScannerViewModel::DuplicateScannerViewModel(QObject* parent)
    : FilterBarViewModel(savedFiltersKey, parent)
    , m_scanPath(Paths::home())
    , m_filter([this] {
        emit filterChanged();
        rebuild();
    })
{
    bindFilter(m_filter);
    // Connects to the shared service and fills the model with any groups it already holds, so a
    // screen created after a scan shows that scan's result.
    setService(&DuplicateService::shared());
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        if (DemoDataService::isDemoMode())
            startScan();
    });
}

// Swaps the service the screen listens to; null is allowed and leaves an empty list with the
// default prompt. The old connections are cut first, so a replaced service can no longer trigger a
// rebuild here.
void DuplicateScannerViewModel::setService(DuplicateService* service)
{
    if (m_service == service)
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_serviceConnections))
        disconnect(c);
    m_serviceConnections.clear();
    m_service = service;
    if (m_service) {
        m_serviceConnections = {
            connect(m_service, &DuplicateService::duplicateGroupsChanged, this,
                    &DuplicateScannerViewModel::groupsPublished),
            connect(m_service, &DuplicateService::statusMessageChanged, this, &DuplicateScannerViewModel::idleTextChanged),
            connect(m_service, &DuplicateService::pendingActionsChanged, this, &DuplicateScannerViewModel::rebuild),
        };
    }
    // Groups the new service already holds count as seen, so groupsPublished() does not take them
    // for a fresh result.
    m_lastGroupCount = m_service ? m_service->duplicateGroups().size() : 0;
    emit idleTextChanged();
    rebuild();
}

QString DuplicateScannerViewModel::scanPathDisplay() const { return NameText::oneLine(Paths::withTilde(m_scanPath)); }

void DuplicateScannerViewModel::setMinSizeMB(int mb)
{
    // Clamped before the comparison, so a value out of range that lands on the current one emits
    // nothing: with 100 set, 250 becomes 100 and returns early.
    mb = std::clamp(mb, 1, 100);
    if (m_minSizeMB == mb)
        return;
    m_minSizeMB = mb;
    emit minSizeChanged();
}

void DuplicateScannerViewModel::setSortOrderIndex(int index)
{
    // Checked before the cast below, because only 0 (size) and 1 (type) are values of
    // DupSortOrder.
    if (index < 0 || index > 1 || index == int(m_sortOrder))
        return;
    m_sortOrder = DupSortOrder(index);
    emit sortOrderChanged();
    rebuild();
}

QString DuplicateScannerViewModel::idleText() const
{
    const QString status = m_service ? m_service->statusMessage() : QString();
    return status.isEmpty() ? QStringLiteral("Select a folder and scan for duplicates") : status;
}

// Works on copies and leaves the service's own list and order alone. An empty filter text keeps
// every group, whatever the exclude flag says.
QList<DuplicateGroup> DuplicateScannerViewModel::sortedGroups() const
{
    QList<DuplicateGroup> kept;
    if (!m_service)
        return kept;
    const DuplicateNameFilter& filter = m_filter.value();
    for (const DuplicateGroup& g : m_service->duplicateGroups()) {
        if (!filter.text.isEmpty()) {
            // Only file names are searched, not the folders above them.
            const bool matches = std::any_of(g.files.begin(), g.files.end(), [&](const DuplicateFile& f) {
                return Paths::fileName(f.path).contains(filter.text, Qt::CaseInsensitive);
            });
            // One test serves both modes. Without exclude, a group with no match (false == false)
            // is dropped; with exclude, a group with a match (true == true) is dropped.
            if (matches == filter.exclude)
                continue;
        }
        kept << g;
    }
    if (m_sortOrder == DupSortOrder::size) {
        // The stable sort keeps groups with equal wasted space in the service's order, so they do
        // not swap places between rebuilds.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.wastedSpace() > b.wastedSpace(); });
    } else {
        // Each label is looked up once and carried along with its group, rather than again in
        // every comparison. Groups of the same type then follow by wasted space, largest first.
        QList<std::pair<QString, DuplicateGroup>> labelled;
        for (const DuplicateGroup& g : kept)
            labelled.append({DuplicateFileTypes::fileTypeLabel(firstPath(g)), g});
        std::stable_sort(labelled.begin(), labelled.end(), [](const auto& a, const auto& b) {
            if (a.first == b.first)
                return a.second.wastedSpace() > b.second.wastedSpace();
            return a.first < b.first;
        });
        kept.clear();
        for (auto& [label, g] : labelled)
            kept << std::move(g);
    }
    return kept;
}

// Pending groups are collected from the whole service list, not just those passing the filter.
// groupsChanged goes out even when the rows stay the same; hasGroups reads the service's list, so
// it stays true when the filter hides every group.
void DuplicateScannerViewModel::rebuild()
{
    QHash<QUuid, double> pending;
    if (m_service)
        for (const DuplicateGroup& g : m_service->duplicateGroups())
            if (m_service->isPending(g.id))
                pending.insert(g.id, m_service->pendingProgress(g.id));
    m_model.update(sortedGroups(), m_expanded, pending);
    emit groupsChanged();
}

void DuplicateScannerViewModel::groupsPublished()
{
    // The first demo result is shown open.
    const qsizetype count = m_service->duplicateGroups().size();
    // A new scan first publishes an empty list, which resets the remembered count to 0. A result
    // of 4 groups then differs from 0 even if the previous scan also found 4. The id goes in
    // before rebuild(), so the card is already open when it first appears.
    if (count != m_lastGroupCount && count >= 1 && DemoDataService::isDemoMode() && m_expanded.isEmpty())
        m_expanded.insert(m_service->duplicateGroups().first().id);
    m_lastGroupCount = count;
    rebuild();
}

// Returns a copy, so the caller's group stays intact if the service replaces its list during the
// action. The search covers the service's full list, including groups the filter hides.
std::optional<DuplicateGroup> DuplicateScannerViewModel::groupFor(const QString& id) const
{
    if (!m_service)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(id);
    for (const DuplicateGroup& g : m_service->duplicateGroups()) {
        if (g.id == uuid)
            return g;
    }
    return std::nullopt;
}

// Actions

void DuplicateScannerViewModel::chooseFolder(const QString& pathOrUrl)
{
    if (takeChosenFolder(m_scanPath, pathOrUrl))
        emit scanPathChanged();
}

void DuplicateScannerViewModel::startScan()
{
    // A megabyte is 1,000,000 bytes here, not 1,048,576: a setting of 5 asks for files of at least
    // 5,000,000 bytes.
    if (m_service)
        m_service->scanForDuplicates(m_scanPath, qint64(m_minSizeMB) * 1'000'000);
}

// Starts a scan only for demo data, and only when there is nothing to show and no scan running, so
// returning to the screen does not restart one.
void DuplicateScannerViewModel::appear()
{
    if (m_service && DemoDataService::isDemoMode() && m_service->duplicateGroups().isEmpty() && !m_service->isScanning())
        startScan();
}

void DuplicateScannerViewModel::toggleExpanded(const QString& groupId)
{
    const QUuid id = QUuid::fromString(groupId);
    // remove() returns false when the id was not in the set, meaning the card was closed and now
    // opens.
    if (!m_expanded.remove(id))
        m_expanded.insert(id);
    rebuild();
}

// Both parts can apply to one outcome: with two copies trashed and one failed, the disk usage
// notice goes out and the alert is considered as well.
void DuplicateScannerViewModel::afterTrash(const TrashOutcome& outcome)
{
    if (outcome.trashed > 0)
        NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
    if (const auto alert = trashAlert(outcome))
        emit trashFailed(alert->title, alert->message);
}

void DuplicateScannerViewModel::keepNewest(const QString& groupId)
{
    // A group can only be found through a live service, so m_service needs no check of its own
    // inside this branch. Passing `this` as context drops the callback if the view model is gone
    // when the work lands.
    if (const auto g = groupFor(groupId))
        m_service->keepNewest(*g, this, [this](const TrashOutcome& outcome) { afterTrash(outcome); });
}

void DuplicateScannerViewModel::deleteAll(const QString& groupId)
{
    if (const auto g = groupFor(groupId))
        m_service->deleteAll(*g, this, [this](const TrashOutcome& outcome) { afterTrash(outcome); });
}

void DuplicateScannerViewModel::deleteFile(const QString& groupId, const QString& fileId)
{
    const auto g = groupFor(groupId);
    if (!g)
        return;
    const QUuid id = QUuid::fromString(fileId);
    // The file is looked up inside its own group, so a file id paired with the wrong group deletes
    // nothing.
    for (const DuplicateFile& f : g->files) {
        if (f.id == id) {
            m_service->deleteFile(f, this, [this](const TrashOutcome& outcome) { afterTrash(outcome); });
            return;
        }
    }
}

void DuplicateScannerViewModel::ignoreGroup(const QString& groupId)
{
    if (const auto g = groupFor(groupId))
        m_service->ignoreGroup(*g);
}

void DuplicateScannerViewModel::dismissGroup(const QString& groupId)
{
    if (const auto g = groupFor(groupId))
        m_service->dismissGroup(*g);
}

void DuplicateScannerViewModel::quickLook(const QString& path) const { QuickLookPreview::show(path); }
void DuplicateScannerViewModel::reveal(const QString& path) const { Workspace::reveal(path); }

} // namespace kv
