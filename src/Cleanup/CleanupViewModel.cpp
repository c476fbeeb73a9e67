/*
 * Turns the cleanup service's list of junk into the rows a view draws, and turns the view's
 * commands into calls on that service. Data goes one way: a change of the service's list, the
 * filter or the sort order runs rebuild, which filters, sorts and sections the items and hands
 * them to the row model. Commands leave the rows alone and edit the service, whose itemsChanged
 * signal brings the result back through rebuild. Deleting and moving can take two steps: a request
 * stores the items and emits a signal, and a later call with the user's answer or folder carries
 * it out.
 */
#include "Cleanup/CleanupViewModel.h"
#include "Platform/SettingsKeys.h"

#include "Services/QuickLookPreview.h"
#include "Platform/Workspace.h"

#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Format/ByteFormat.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Format/DateText.h"
#include "Format/NameText.h"
#include "Platform/FileDates.h"
#include "Platform/NotificationCenter.h"
#include "Files/Trash.h"
#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace kv {

namespace {

// A missing or invalid date gives an empty text, so the row simply shows none.
QString junkDateText(const std::optional<QDateTime>& d)
{
    if (!d || !d->isValid())
        return {};
    return DateText::date(*d, DateText::DateStyle::Long);
}

} // namespace

// ---- rows -------------------------------------------------------------------

QHash<int, QByteArray> CleanupItemListModel::roleNames() const
{
    // Views look the roles up by these strings, so a renamed entry still compiles here but leaves
    // its users without data.
    return {
        {IdRole, "itemId"},         {NameRole, "name"},           {PathRole, "path"},
        {SizeRole, "size"},         {CategoryRole, "category"},   {IsSelectedRole, "isSelected"},
        {SectionRole, "section"},   {IsTrashRole, "isTrash"},     {IsFolderRole, "isFolder"},
        {IconRole, "icon"},         {IconColorRole, "iconColor"}, {IsExternalRole, "isExternal"},
        {IsBackedUpRole, "isBackedUp"}, {ModifiedRole, "modified"}, {CreatedRole, "created"}, {UrlRole, "fileUrl"},
        {PathTextRole, "pathText"},
    };
}

// An index that has no row, or a role not listed below, gives an empty QVariant.
QVariant CleanupItemListModel::data(const QModelIndex& index, int role) const
{
    const CleanableItem* row = rowAt(index);
    if (!row)
        return {};
    const CleanableItem& it = *row;
    const bool isFolder = isFolderType(it.fileType);
    switch (role) {
    case IdRole: return it.id.toString(QUuid::WithoutBraces);
    // The display texts go through NameText::oneLine, while PathRole keeps the path exactly as
    // found, because calls that reach the file need it unaltered.
    case NameRole: return NameText::oneLine(it.name);
    case PathRole: return it.path;
    case PathTextRole: return NameText::oneLine(it.path);
    // A double holds whole numbers exactly up to 2^53, far above the size of a file in bytes.
    case SizeRole: return double(it.size);
    case CategoryRole: return rawValue(it.category);
    case IsSelectedRole: return it.isSelected;
    case SectionRole:
        // Two sections only: whatever is not rated safe counts as review. rebuild splits the list
        // by the same test, which keeps each section in one unbroken run of rows.
        return safetyLevel(it.category) == SafetyLevel::safe ? QStringLiteral("safe") : QStringLiteral("review");
    case IsTrashRole: return it.category == CleanupCategory::trash;
    case IsFolderRole: return isFolder;
    case IconRole: return iconForFile(it.name, isFolder);
    case IconColorRole: return colorForFileType(it.name);
    // Compared with the drives remembered in m_volumes, which update reads again on insertions and
    // resets, so drawing a row does not list the mounted drives.
    case IsExternalRole: return isExternalDrive(it.path, m_volumes);
    case IsBackedUpRole: return m_backedUp.contains(it.id);
    case ModifiedRole: return junkDateText(it.modificationDate);
    // Read from the file each time a row is drawn, not from the scan.
    case CreatedRole: return junkDateText(FileDates::creationDate(it.path));
    // The encoded form keeps special characters intact in the text handed to the view; a space,
    // for one, is written as %20.
    case UrlRole: return QUrl(Paths::fileUrl(it.path)).toString(QUrl::FullyEncoded);
    }
    return {};
}

namespace {

// Whether `part` keeps its items, in order, within `whole` (by identity).
bool isSubsequence(const QList<CleanableItem>& part, const QList<CleanableItem>& whole)
{
    // One pass with two positions: i moves on only when its item turns up in `whole`. For part A,
    // C and whole A, B, C it goes 1, 1, 2 and matches; for part C, A it stops at 1 and fails. An
    // empty part always matches.
    qsizetype i = 0;
    for (qsizetype j = 0; j < whole.size() && i < part.size(); ++j)
        if (whole.at(j).id == part.at(i).id)
            ++i;
    return i == part.size();
}

} // namespace

// Picks the gentlest change that leads from the old rows to the new ones: a redraw for the same
// items, single inserts or single removals when one list is contained in the other, and otherwise
// a full reset, which makes the view build its rows anew.
void CleanupItemListModel::update(const QList<CleanableItem>& rows, const QSet<QUuid>& backedUp)
{
    // Stored before any signal goes out, because views answer those signals by calling data, which
    // reads this set.
    m_backedUp = backedUp;
    if (sameItems(rows)) {
        m_rows = rows;
        changedAll();
        return;
    }
    // Pure removals keep the list's scroll position.
    const bool onlyRemovals = rows.size() < m_rows.size() && isSubsequence(rows, m_rows);
    // Pure insertions (a scan handing over its next items) keep the rows
    // already drawn instead of rebuilding every one of them.
    if (rows.size() > m_rows.size() && isSubsequence(m_rows, rows)) {
        // New rows may lie on a drive mounted since the list was built.
        m_volumes = Volumes::mounted();
        // Row numbers noted here stay right until the end: rows up to j are already final, and
        // later inserts land below them.
        QList<int> changed;
        // After step j the first j + 1 rows equal the new list. Since the old rows are a
        // subsequence of the new ones, a mismatch can only mean a new item. Old A, C and new A, B,
        // C: A matches, B is inserted before C, then C matches.
        for (int j = 0; j < int(rows.size()); ++j) {
            const CleanableItem& now = rows.at(j);
            if (j < m_rows.size() && m_rows.at(j).id == now.id) {
                const CleanableItem& was = m_rows.at(j);
                // Only these three fields lead to a redraw of a kept row. The new item is stored
                // in either case, so a further field that can change while listed and is drawn
                // would have to be compared here too.
                if (was.isSelected != now.isSelected || was.size != now.size || was.name != now.name)
                    changed << j;
                m_rows[j] = now;
                continue;
            }
            // Qt requires the begin call before the rows change and the end call after it;
            // otherwise attached views lose track of their indexes.
            beginInsertRows({}, j, j);
            m_rows.insert(j, now);
            endInsertRows();
        }
        for (int row : changed)
            emit dataChanged(index(row), index(row));
        return;
    }
    if (onlyRemovals) {
        QSet<QUuid> keep;
        for (const CleanableItem& r : rows)
            keep.insert(r.id);
        // Runs from the end so that a removal does not shift the rows still to be checked.
        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            if (keep.contains(m_rows.at(i).id))
                continue;
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
        // What is left has the same items in the same order as the new list, so this assignment
        // moves no row. It brings in new flags and sizes, which changedAll then announces.
        m_rows = rows;
        changedAll();
        return;
    }
    // Reached when items changed order, or when some came while others went. Single steps cannot
    // describe that here, so the rows are replaced as a whole.
    m_volumes = Volumes::mounted();
    resetRows(rows);
}

// ---- view model ---------------------------------------------------------------

CleanupViewModel::CleanupViewModel(QObject* parent)
    : FilterBarViewModel(SettingsKeys::savedCleanupFilters, parent)
    , m_model(this)
    , m_filter([this] {
        emit filterChanged();
        rebuild();
    })
{
    bindFilter(m_filter);
}

void CleanupViewModel::setCleanupService(CleanupService* service)
{
    if (m_service == service)
        return;
    // Cuts only the link to the previous service; without this its changes would go on triggering
    // rebuilds. On the first call the handle is empty and nothing happens.
    disconnect(m_serviceConnection);
    m_service = service;
    if (m_service)
        m_serviceConnection = connect(m_service, &CleanupService::itemsChanged, this, &CleanupViewModel::rebuild);
    emit cleanupServiceChanged();
    // With a null service sortedItems is empty, so this also clears the rows.
    rebuild();
}

void CleanupViewModel::setSortOrder(CleanupSortOrder order)
{
    if (m_sortOrder == order)
        return;
    m_sortOrder = order;
    emit sortOrderChanged();
    rebuild();
}

int CleanupViewModel::sortOrderIndex() const { return orderIndex(allCleanupSortOrders, m_sortOrder); }

void CleanupViewModel::setSortOrderIndex(int index)
{
    // The index is a position in allCleanupSortOrders, the same list that the labels come from.
    // Values outside it, such as the -1 a combo box gives when nothing is chosen, are ignored.
    if (index >= 0 && index < int(allCleanupSortOrders.size()))
        setSortOrder(allCleanupSortOrders[size_t(index)]);
}

QStringList CleanupViewModel::sortOrderLabels() { return orderLabels(allCleanupSortOrders); }

// The items that pass the filter, in the chosen order but not yet split into sections. Both
// rebuild and the bulk selection use it, so "select all" covers the same items the screen shows.
QList<CleanableItem> CleanupViewModel::sortedItems() const
{
    QList<CleanableItem> visible;
    if (!m_service)
        return visible;
    for (const CleanableItem& item : m_service->cleanableItems())
        if (m_filter.value().passes(item))
            visible << item;
    return sortedCleanupItems(std::move(visible), m_sortOrder);
}

// Goes by the service's whole list, not by the filter: an item ticked earlier and hidden since is
// still included, and so is also cleaned. hiddenSelectedCount tells how many such items there are.
QList<CleanableItem> CleanupViewModel::selectedItems() const
{
    QList<CleanableItem> out;
    if (!m_service)
        return out;
    for (const CleanableItem& item : m_service->cleanableItems())
        if (item.isSelected)
            out << item;
    return out;
}

void CleanupViewModel::rebuild()
{
    // The screen shows the safe section first, then the review section, each
    // in the chosen order.
    QList<CleanableItem> safe, review;
    // Appending in sorted order keeps that order within each section. Sorted by size, review 9,
    // safe 5, safe 2 becomes safe 5, safe 2, review 9.
    for (const CleanableItem& item : sortedItems())
        (safetyLevel(item.category) == SafetyLevel::safe ? safe : review) << item;
    m_model.update(safe + review, m_backedUp);
    // Sent on every rebuild, even if the rows look the same, because the totals also depend on
    // selected items that the filter hides.
    emit summaryChanged();
}

// Counts shown rows only. As rebuild puts the safe rows first, the result is also the row number
// at which the review section starts.
int CleanupViewModel::safeCount() const
{
    int n = 0;
    for (const CleanableItem& item : m_model.rows())
        n += safetyLevel(item.category) == SafetyLevel::safe ? 1 : 0;
    return n;
}

qint64 CleanupViewModel::selectedSize() const
{
    qint64 total = 0;
    for (const CleanableItem& item : selectedItems())
        total += item.size;
    return total;
}

// Selected items without a row. With five selected and three of them passing the filter, the
// result is 2.
int CleanupViewModel::hiddenSelectedCount() const
{
    QSet<QUuid> visible;
    for (const CleanableItem& item : m_model.rows())
        visible.insert(item.id);
    int n = 0;
    for (const CleanableItem& item : selectedItems())
        n += visible.contains(item.id) ? 0 : 1;
    return n;
}

// Gives a copy, so the caller's item does not follow later changes of the list. A text that is no
// valid id turns into the null QUuid before the lookup.
std::optional<CleanableItem> CleanupViewModel::itemFor(const QString& id) const
{
    if (!m_service)
        return std::nullopt;
    return m_service->item(QUuid::fromString(id));
}

void CleanupViewModel::toggleSelection(const QString& id)
{
    // itemFor finds nothing without a service, so m_service needs no check of its own here.
    if (const auto item = itemFor(id))
        m_service->setSelected(item->id, !item->isSelected);
}

// Collects a flag for each visible item and hands them over in one call. Setting them one by one
// could bring a list change, and with it a rebuild, for each item. Items hidden by the filter get
// no entry.
void CleanupViewModel::walkVisible(const std::function<bool(const CleanableItem&)>& flagFor)
{
    if (!m_service)
        return;
    QHash<QUuid, bool> flags;
    for (const CleanableItem& item : sortedItems())
        flags.insert(item.id, flagFor(item));
    m_service->setSelectedMany(flags);
}

void CleanupViewModel::selectAll()
{
    walkVisible([](const CleanableItem&) { return true; });
}

void CleanupViewModel::selectNone()
{
    walkVisible([](const CleanableItem&) { return false; });
}

void CleanupViewModel::selectLowHangingFruit()
{
    // The answer is written for each visible item, so this also unticks downloads and developer
    // caches that were ticked before, rather than adding to the selection.
    walkVisible([](const CleanableItem& item) {
        return item.category != CleanupCategory::downloads && !isDeveloperToolCache(item.category);
    });
}

void CleanupViewModel::markBackedUp(const QString& id)
{
    const QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull() || m_backedUp.contains(uuid))
        return;
    m_backedUp.insert(uuid);
    // Passing the rows the model already has leads to a plain redraw, so the mark appears without
    // rows being rebuilt.
    m_model.update(m_model.rows(), m_backedUp);
}

bool CleanupViewModel::isSelected(const QString& id) const
{
    const auto item = itemFor(id);
    return item && item->isSelected;
}

// A menu acts on the whole selection only when it was opened on a selected row and more than one
// item is selected. With three items selected, a menu on a fourth, unselected row acts on that row
// alone.
bool CleanupViewModel::menuActsOnSelection(const QString& id) const
{
    const auto item = itemFor(id);
    return item && item->isSelected && selectedCount() > 1;
}

QString CleanupViewModel::moveMenuTitle(const QString& id) const
{
    // A count of 0 asks for the title that speaks of the clicked item alone.
    return RowMenu::moveTitle(menuActsOnSelection(id) ? selectedCount() : 0);
}

QString CleanupViewModel::deleteMenuTitle(const QString& id) const
{
    if (menuActsOnSelection(id))
        return RowMenu::trashTitle(selectedCount(), false);
    const auto item = itemFor(id);
    // The Trash cannot take the administrator's folders: they are emptied for good.
    if (item && (CleanupService::isInTrash(*item) || (m_service && m_service->needsAdministrator(*item))))
        return QStringLiteral("Delete Permanently...");
    return RowMenu::trashTitle(0, item && m_backedUp.contains(item->id));
}

QVariantMap CleanupViewModel::cleanupConfirmation() const
{
    const QList<CleanableItem> items = selectedItems();
    qint64 total = 0;
    bool developer = false;
    int inTrash = 0;
    for (const CleanableItem& item : items) {
        total += item.size;
        // Judged by the path, unlike selectLowHangingFruit, which goes by category. One such item
        // is enough to change the title, the message and the button for the whole selection.
        developer = developer || isDeveloperCache(item.path);
        inTrash += CleanupService::isInTrash(item) ? 1 : 0;
    }
    const QString n = QString::number(items.size());
    const QString s = ByteFormat::file(total);
    QString message;
    if (developer) {
        message = QStringLiteral(
                      "⚠️ Some items are Xcode caches that will REGENERATE immediately:\n• DerivedData rebuilds when "
                      "you compile\n• Simulator caches rebuild when you run simulator\n\nTo actually save space, "
                      "close Xcode first or delete old iOS Simulator versions in Xcode → Settings → Platforms.\n\n"
                      "Delete %1 items (%2) anyway?")
                      .arg(n, s);
    } else {
        message = QStringLiteral("This will permanently delete %1 items (%2). This action cannot be undone.").arg(n, s);
    }
    // Items already in the Trash are not moved again: they go for good.
    if (inTrash > 0)
        message += QStringLiteral("\n\n%1 of these items %2 already in the Trash and will be deleted for good.")
                       .arg(inTrash)
                       .arg(inTrash == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    return {
        {QStringLiteral("title"),
         developer ? QStringLiteral("⚠️ Includes Developer Caches!") : QStringLiteral("Confirm Cleanup")},
        {QStringLiteral("message"), message},
        {QStringLiteral("button"), developer ? QStringLiteral("Delete Anyway") : QStringLiteral("Clean")},
    };
}

void CleanupViewModel::requestCleanup()
{
    // While a measurement runs, further requests are dropped, so one round of measuring leads to
    // one question.
    if (!m_service || m_measuringSelection)
        return;
    const QList<CleanableItem> items = selectedItems();
    // Demo items name no real files: their sizes stand as the persona gives them.
    if (items.isEmpty() || DemoDataService::isDemoMode()) {
        emit cleanupConfirmationReady(cleanupConfirmation());
        return;
    }
    m_measuringSelection = true;
    emit measuringSelectionChanged();
    // Sizes are measured again because folders may have grown or shrunk since the scan. The first
    // function works on its own copy of the items and touches no member; the second one does all
    // changes to the service and this object.
    runInBackground(
        this,
        [items] {
            QHash<QUuid, qint64> sizes;
            for (const CleanableItem& item : items)
                sizes.insert(item.id, JunkScanner::calculateDirectorySize(item.path));
            return sizes;
        },
        [this](const QHash<QUuid, qint64>& sizes) {
            // The service may have been replaced or removed while measuring, hence the new check.
            // The sizes go in before cleanupConfirmation is built, as it adds up the listed sizes.
            // It also reads the selection afresh, so an item ticked meanwhile counts with its
            // listed size.
            if (m_service)
                m_service->updateSizes(sizes);
            m_measuringSelection = false;
            emit measuringSelectionChanged();
            emit cleanupConfirmationReady(cleanupConfirmation());
        });
}

void CleanupViewModel::performCleanup()
{
    if (!m_service)
        return;
    // The service knows the demo list and touches no file for it. Found
    // items still listed while demo data is shown are left alone.
    if (!m_service->listsDemoItems() && !DemoSafe::allowDestructiveAction(QStringLiteral("Clean Selected Items")))
        return;
    // What could not go (an item no longer the one listed is refused) is told.
    QPointer<CleanupViewModel> self(this);
    // The selection is read now, not taken from the time of the question. The service keeps the
    // callback until an item lands, perhaps after this view model is gone, hence the guarded
    // pointer; the console line is printed either way.
    m_service->deleteItems(selectedItems(), [self](const CleanableItem& item, const QString& error) {
        Console::line(QStringLiteral("Failed to delete: ") + error);
        if (self)
            emit self->deleteFailed(item.name,
                                    QStringLiteral("'%1' couldn't be deleted.\n\nReason: %2").arg(item.name, error));
    });
}

void CleanupViewModel::deleteItem(const QString& id)
{
    const auto item = itemFor(id);
    if (!item)
        return;
    // Items already in the Trash and developer caches wait in m_pendingDeletes for
    // confirmPendingDelete or cancelPendingDelete. Others go on without a question.
    if (CleanupService::isInTrash(*item) || isDeveloperCache(item->path))
        askBeforeDeleting({*item});
    else
        performDelete(*item);
}

void CleanupViewModel::deleteFromMenu(const QString& id)
{
    if (!menuActsOnSelection(id)) {
        deleteItem(id);
        return;
    }
    // The items that need a question wait for one answer about all of them;
    // the others go at once.
    QList<CleanableItem> held;
    // selectedItems returns a copy, so the loop is not disturbed when performDelete makes the
    // service's list shorter.
    for (const CleanableItem& item : selectedItems()) {
        if (CleanupService::isInTrash(item) || isDeveloperCache(item.path))
            held << item;
        else
            performDelete(item);
    }
    if (!held.isEmpty())
        askBeforeDeleting(held);
}

void CleanupViewModel::askBeforeDeleting(const QList<CleanableItem>& items)
{
    // Stored before the signals, since a directly connected receiver may answer at once. A new
    // question replaces the items of an unanswered one.
    m_pendingDeletes = items;
    const auto inTrash = std::count_if(items.begin(), items.end(), [](const CleanableItem& i) {
        return CleanupService::isInTrash(i);
    });
    // The callers hold back only Trash items and developer caches, so with none in the Trash all
    // of them are developer caches. As soon as one lies in the Trash, the permanent deletion is
    // what the question is about: with one of five it reads "1 of these 5 items is already in the
    // Trash".
    if (inTrash == 0) {
        emit developerCacheWarningRequested();
        return;
    }
    const QString forGood = QStringLiteral("This action cannot be undone.");
    if (items.size() == 1)
        emit permanentDeleteRequested(
            QStringLiteral("'%1' is already in the Trash. It will be deleted for good. ").arg(items.first().name) + forGood);
    else if (inTrash == items.size())
        emit permanentDeleteRequested(
            QStringLiteral("%1 items are already in the Trash. They will be deleted for good. ").arg(inTrash) + forGood);
    else
        emit permanentDeleteRequested(
            QStringLiteral("%1 of these %2 items %3 already in the Trash and will be deleted for good. ")
                .arg(inTrash)
                .arg(items.size())
                .arg(inTrash == 1 ? QStringLiteral("is") : QStringLiteral("are")) +
            forGood);
}

void CleanupViewModel::confirmPendingDelete()
{
    // Empties the member before deleting, so a second confirmation finds nothing to do. The items
    // are the ones the question was about, whatever is selected by now.
    const QList<CleanableItem> items = std::exchange(m_pendingDeletes, {});
    for (const CleanableItem& item : items)
        performDelete(item);
}

void CleanupViewModel::cancelPendingDelete()
{
    m_pendingDeletes.clear();
}

// The common end of single, menu and confirmed deletes. The demo check stands here, so it holds
// for each of them, also when demo data was switched on while a question was open.
void CleanupViewModel::performDelete(const CleanableItem& item)
{
    if (!DemoSafe::allowDestructiveAction(QStringLiteral("Delete Item")))
        return;
    if (m_service && m_service->needsAdministrator(item)) {
        // The command takes no item: one run empties all that it covers, and the service takes
        // those items off its list. Only the name is kept, for the failure message.
        QPointer<CleanupViewModel> self(this);
        const QString name = item.name;
        m_service->cleanWithAdministrator([self, name](const QString& error) {
            if (self && !error.isEmpty())
                emit self->deleteFailed(name, QStringLiteral("'%1' couldn't be deleted.\n\nReason: %2").arg(name, error));
        });
        return;
    }
    if (!m_service)
        return;
    QPointer<CleanupViewModel> self(this);
    m_service->deleteItems({item}, [self](const CleanableItem& item, const QString& error) {
        Console::line(QStringLiteral("Failed to delete: ") + error);
        if (self)
            emit self->deleteFailed(item.name,
                                    QStringLiteral("'%1' couldn't be deleted.\n\nReason: %2").arg(item.name, error));
    });
}

QString CleanupViewModel::movePanelMessage(int count) { return FolderMove::panelMessage(count); }

// First half of a move: holds the items and asks for a folder. moveTo does the rest once the
// folder is known.
void CleanupViewModel::requestMove(const QString& id)
{
    QList<CleanableItem> items;
    if (menuActsOnSelection(id)) {
        items = selectedItems();
    } else if (const auto item = itemFor(id)) {
        items << *item;
    }
    // An item on its way to the Trash is not also moved elsewhere.
    if (m_service)
        items.removeIf([this](const CleanableItem& item) { return m_service->isBeingDeleted(item.id); });
    if (items.isEmpty())
        return;
    if (!DemoSafe::allowDestructiveAction(QStringLiteral("Move Files")))
        return;
    // Held as they are now, so a selection changed while the folder panel is open does not alter
    // what is moved. If one of three selected items is already being deleted, two are held and the
    // panel speaks of two.
    m_move.hold(items);
    emit moveDestinationRequested(movePanelMessage(int(items.size())));
}

void CleanupViewModel::moveTo(const QUrl& folder)
{
    // A moved item leaves the list before moveFinished is sent, so receivers already see the list
    // without it. A failed one stays listed and sends moveFailed first, then moveFinished with
    // false. The id is written without braces, the same form IdRole gives, so the two can be
    // compared.
    m_move.moveTo(Paths::fromUrlOrPath(folder), this, [this](const QUuid& id, bool ok, const QString& error) {
        if (ok && m_service)
            m_service->removeItem(id);
        if (!ok)
            emit moveFailed(error);
        emit moveFinished(id.toString(QUuid::WithoutBraces), ok);
    });
}

void CleanupViewModel::removeItem(const QString& id)
{
    if (m_service)
        m_service->removeItem(QUuid::fromString(id));
}

void CleanupViewModel::openItem(const QString& path) const { Workspace::openFile(path); }

void CleanupViewModel::quickLook(const QString& path) const { QuickLookPreview::show(path); }

void CleanupViewModel::revealItem(const QString& path) const { Workspace::reveal(path); }

} // namespace kv
