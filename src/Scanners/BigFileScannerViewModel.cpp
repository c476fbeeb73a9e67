/*
 * Keeps the state behind a screen of large files and carries out what the user does to them. A
 * scan, a demo answer or restored state fills m_bigFiles, and rebuild() derives the shown rows
 * from it with the filter, the order, the selection and the backed-up marks, so a change to any of
 * these has to end in a rebuild. Slow disk work runs on workers that get copies of what they need,
 * and their results come back as callbacks that change the lists and emit signals. Files are
 * addressed by id, because a path may come to hold another file.
 */
#include "Scanners/BigFileScannerViewModel.h"

#include "Scanners/ScanFolder.h"
#include "Services/PermissionService.h"
#include "Services/QuickLookPreview.h"
#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Linking/LinkService.h"
#include "Format/ByteFormat.h"
#include "Platform/Console.h"
#include "Format/DateText.h"
#include "Format/NameText.h"
#include "Platform/Background.h"
#include "Platform/FileDates.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"
#include "Platform/Workspace.h"
#include "Scanners/DuplicateService.h"
#include "Scanners/FileTypes.h"
#include "Scanners/ScanRules.h"

#include <QTimer>

#include <sys/stat.h>

namespace kv {

namespace {

// An invalid date gives an empty text, which is also what a file without a known creation date
// shows.
QString dateText(const QDateTime& d) { return d.isValid() ? DateText::pattern(d, QStringLiteral("MMM d, yyyy")) : QString(); }

// Text that is no UUID gives the null id. Records get theirs from createUuid(), so a malformed id
// matches no file instead of failing.
QUuid uuidOf(const QString& id) { return QUuid::fromString(id); }

// Braces are left off for the QML side; QUuid::fromString reads this form back, so an id survives
// the round trip through uuidOf().
QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

} // namespace

// Rows

QVariant BigFileListModel::data(const QModelIndex& index, int role) const
{
    // An index without a row yields an invalid QVariant, so a view that asks too late gets nothing
    // rather than a stale record.
    const BigFile* row = rowAt(index);
    if (!row)
        return {};
    const BigFile& f = *row;
    switch (role) {
    case IdRole: return idText(f.id);
    case NameRole: return f.name;
    case PathRole: return f.path;
    case FileUrlRole: return Paths::fileUrl(f.path);
    case SizeTextRole: return ByteFormat::file(f.size);
    case ExtensionRole: return ScanRules::extension(f.name).toLower();
    case TypeLabelRole: return BigFileTypes::fileTypeLabel(f.path);
    case TypeColorRole: return BigFileTypes::colorForType(BigFileTypes::fileTypeLabel(f.path));
    case TypeHintRole: {
        const QString hint = BigFileTypes::fileTypeHint(f.path);
        // Types without a hint of their own fall back to the label, so the hint role repeats the
        // label for them.
        return hint.isEmpty() ? BigFileTypes::fileTypeLabel(f.path) : hint;
    }
    case IconRole: return BigFileTypes::iconForFile(f.name);
    // Asked only for rows in view: the list builds its rows lazily.
    case NeedsAdminRole: return PermissionService::requiresAdminRights(f.path);
    case IsSelectedRole: return m_selected.contains(f.id);
    case IsBackedUpRole: return m_backedUp.contains(f.id);
    case ModifiedRole: return dateText(f.modificationDate);
    // Read from the disk at each request, since the scan's record holds only the modification
    // date.
    case CreatedRole: return dateText(FileDates::creationDate(f.path).value_or(QDateTime()));
    case NameTextRole: return NameText::oneLine(f.name);
    case PathTextRole: return NameText::oneLine(f.path);
    default: return {};
    }
}

// These names are what QML delegates bind to. A role added to the enum needs an entry here as well
// as a case in data(), or delegates cannot reach it.
QHash<int, QByteArray> BigFileListModel::roleNames() const
{
    return {{IdRole, "fileId"},         {NameRole, "name"},           {PathRole, "path"},
            {FileUrlRole, "fileUrl"},   {SizeTextRole, "sizeText"},   {ExtensionRole, "fileExtension"},
            {TypeLabelRole, "typeLabel"}, {TypeColorRole, "typeColor"}, {TypeHintRole, "typeHint"},
            {IconRole, "icon"},         {NeedsAdminRole, "needsAdmin"}, {IsSelectedRole, "isSelected"},
            {IsBackedUpRole, "isBackedUp"}, {ModifiedRole, "modified"}, {CreatedRole, "created"},
            {NameTextRole, "nameText"}, {PathTextRole, "pathText"}};
}

void BigFileListModel::update(const QList<BigFile>& rows, const QSet<QUuid>& selected, const QSet<QUuid>& backedUp)
{
    // Both sets are stored before the rows are touched, because views call data() again in answer
    // to the change signals and must already read the new marks.
    m_selected = selected;
    m_backedUp = backedUp;
    if (sameItems(rows))
        changedAll({IsSelectedRole, IsBackedUpRole});
    else
        resetRows(rows);
}

// The screen

BigFileScannerViewModel::Services BigFileScannerViewModel::Services::shared()
{
    return Services{&LinkService::shared(), &DuplicateService::shared(), &PermissionService::shared(),
                    &SessionStatsService::shared()};
}

BigFileScannerViewModel::BigFileScannerViewModel(QObject* parent) : BigFileScannerViewModel(Services::shared(), parent)
{
}

// The filter's callback runs rebuild(), so each change of a filter reaches the rows without its
// setter having to do more. The services are only pointed to and must outlive this object.
BigFileScannerViewModel::BigFileScannerViewModel(const Services& services, QObject* parent)
    : FilterBarViewModel(savedFiltersKey, parent)
    , m_services(services)
    , m_scanPath(Paths::home())
    , m_filter([this] {
        emit filterChanged();
        rebuild();
    })
{
    bindFilter(m_filter);
    // Captures the service pointer rather than this object. The function is a public member, so a
    // caller can put another source of linked paths in its place.
    linkedPaths = [links = m_services.links] { return links->linkedOriginalPaths(); };
    // Entering demo data sets the user's finished results aside and starts a demo scan. Leaving it
    // puts those results back if there are any; otherwise it stops a pending answer and clears
    // whatever demo rows are listed.
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        if (DemoDataService::isDemoMode()) {
            // The user's own results wait for demo data to end.
            if (!m_lastScanWasDemo && m_hasScanned && !m_isScanning)
                m_ownResults = keptState();
            // Must come after the results are kept: startScan() empties the list and both sets of
            // marks.
            startScan();
            return;
        }
        if (m_ownResults.isValid() && m_lastScanWasDemo) {
            // The exchange empties m_ownResults before the state is restored, so the same results
            // cannot be put back a second time.
            restoreKeptState(std::exchange(m_ownResults, {}));
            return;
        }
        m_ownResults = {};
        if (m_isScanning) {
            // A demo answer still on its way would put demo files back.
            m_scan.supersede();
            m_isScanning = false;
            emit scanChanged();
        }
        // The persona's files are gone with demo data: no row of them, nor
        // a button that would act on one, outlives it.
        if (m_filesAreDemo) {
            // The marks go first because setBigFiles() ends in a rebuild, which then shows an
            // empty list with no marks left over.
            m_selected.clear();
            m_backedUp.clear();
            m_hasScanned = false;
            emit scanChanged();
            setBigFiles({});
        }
    });
    // Which files count as linked can change without any action on this screen, and the filter
    // depends on it, so the rows are derived anew.
    connect(m_services.links, &LinkService::linkedFilesChanged, this, &BigFileScannerViewModel::rebuild);
}

BigFileScannerViewModel::~BigFileScannerViewModel() = default;

QString BigFileScannerViewModel::scanPathDisplay() const { return NameText::oneLine(Paths::withTilde(m_scanPath)); }

// Only stores the limit. The listed files stay as they are until the next startScan() reads the
// new value.
void BigFileScannerViewModel::setMinSizeGB(double gb)
{
    if (qFuzzyCompare(m_minSizeGB, gb))
        return;
    m_minSizeGB = gb;
    emit minSizeChanged();
}

// Below 1 GB the value is shown in decimal megabytes, so 0.25 gives "250 MB"; from 1 GB up it is
// shown in gigabytes without decimals.
QString BigFileScannerViewModel::minSizeText() const
{
    if (m_minSizeGB >= 1)
        return QString::asprintf("%.0f GB", m_minSizeGB);
    return QStringLiteral("%1 MB").arg(qint64(m_minSizeGB * 1000));
}

int BigFileScannerViewModel::sortOrderIndex() const { return orderIndex(allBigFileSortOrders, m_sortOrder); }

void BigFileScannerViewModel::setSortOrderIndex(int index)
{
    // The range is tested before the array is indexed, so -1 from a control with no current item
    // is ignored. Choosing the present order again does nothing either.
    if (index < 0 || index >= int(allBigFileSortOrders.size()) || allBigFileSortOrders[size_t(index)] == m_sortOrder)
        return;
    m_sortOrder = allBigFileSortOrders[size_t(index)];
    emit sortOrderChanged();
    rebuild();
}

QStringList BigFileScannerViewModel::sortOrderLabels() { return orderLabels(allBigFileSortOrders); }

// Works on the scan's full result and leaves it unchanged, so loosening a filter brings files back
// without a new scan. An unset linkedPaths counts as no linked files.
QList<BigFile> BigFileScannerViewModel::sortedFiles() const
{
    return sortedBigFiles(m_bigFiles, m_filter.value(), m_selected, linkedPaths ? linkedPaths() : QSet<QString>(), m_sortOrder);
}

// Compares the model's rows with the full result, so it is right only after rebuild() has run;
// listChanged is emitted there for that reason.
QString BigFileScannerViewModel::countText() const
{
    const qsizetype shown = m_model.rows().size();
    if (shown == m_bigFiles.size())
        return QStringLiteral("%1 files").arg(m_bigFiles.size());
    return QStringLiteral("Showing %1 of %2 files").arg(shown).arg(m_bigFiles.size());
}

QString BigFileScannerViewModel::totalText() const
{
    // Sums the full result, including files a filter hides, so the total does not move when a
    // filter changes.
    qint64 total = 0;
    for (const BigFile& f : m_bigFiles)
        total += f.size;
    return QStringLiteral("Total: ") + ByteFormat::file(total);
}

QString BigFileScannerViewModel::selectionText() const
{
    // The selection is not cut down to the shown rows: a selected file that a filter hides still
    // counts in the first number.
    return QStringLiteral("%1 selected of %2 shown").arg(m_selected.size()).arg(m_model.rows().size());
}

// The one place where the rows are updated from the state. The model goes first, since the texts
// read again on listChanged count its rows.
void BigFileScannerViewModel::rebuild()
{
    m_model.update(sortedFiles(), m_selected, m_backedUp);
    emit listChanged();
}

// Replaces the result but leaves the selection and backed-up marks alone, so callers set or clear
// those beforehand. The rebuild at the end then shows files and marks together.
void BigFileScannerViewModel::setBigFiles(QList<BigFile> files, bool demo)
{
    m_bigFiles = std::move(files);
    // The move-and-link sheet is handed only the paths: it finds the
    // entries listed here through them.
    QList<ListedItem> listed;
    for (const BigFile& f : std::as_const(m_bigFiles))
        listed << f.listed;
    Listed::remember(listed);
    // An empty list never counts as demo data, so leaving demo data has no rows to clear in that
    // case.
    m_filesAreDemo = demo && !m_bigFiles.isEmpty();
    rebuild();
}

void BigFileScannerViewModel::removeFile(const QUuid& id)
{
    m_bigFiles.removeIf([&](const BigFile& f) { return f.id == id; });
    rebuild();
}

// Returns a copy, which a background job can hold while the list changes. An unknown or malformed
// id gives nullopt, and the actions then do nothing.
std::optional<BigFile> BigFileScannerViewModel::fileFor(const QString& id) const
{
    const QUuid uuid = uuidOf(id);
    for (const BigFile& f : m_bigFiles) {
        if (f.id == uuid)
            return f;
    }
    return std::nullopt;
}

// Looks through the full result, not the shown rows, so selected files hidden by a filter are
// included and come in the result's order.
QList<BigFile> BigFileScannerViewModel::selectedFiles() const
{
    QList<BigFile> out;
    for (const BigFile& f : m_bigFiles) {
        if (m_selected.contains(f.id))
            out << f;
    }
    return out;
}

QVariant BigFileScannerViewModel::keptState() const
{
    return QVariant::fromValue(KeptState{m_scanPath, m_minSizeGB, m_sortOrder, m_hasScanned, m_bigFiles, m_selected, m_backedUp,
                                              m_filesAreDemo});
}

void BigFileScannerViewModel::restoreKeptState(const QVariant& state)
{
    // A QVariant that holds no kept state, such as an empty one, leaves the screen untouched.
    if (!state.canConvert<KeptState>())
        return;
    KeptState kept = state.value<KeptState>();
    // Demo rows kept from a visit in demo data do not come back after it.
    if (kept.filesAreDemo && !DemoDataService::isDemoMode()) {
        kept.files.clear();
        kept.selected.clear();
        kept.backedUp.clear();
        kept.hasScanned = false;
        kept.filesAreDemo = false;
    }
    // A scan the new screen started meanwhile (a demo answer) must not land
    // over what comes back.
    m_scan.supersede();
    m_isScanning = false;
    m_scanPath = kept.scanPath;
    m_minSizeGB = kept.minSizeGB;
    m_sortOrder = kept.sortOrder;
    m_hasScanned = kept.hasScanned;
    // Follows the kept files, not the current mode, so that the demo-mode observer can tell the
    // user's own results from demo rows.
    m_lastScanWasDemo = kept.filesAreDemo;
    m_selected = kept.selected;
    m_backedUp = kept.backedUp;
    emit scanChanged();
    emit scanPathChanged();
    emit minSizeChanged();
    emit sortOrderChanged();
    // Comes last because its rebuild reads the order, selection and marks assigned above.
    setBigFiles(kept.files, kept.filesAreDemo);
}

// Scanning

void BigFileScannerViewModel::appear()
{
    // Without the test for a running scan, showing the screen again during the demo pause would
    // start the wait over.
    if (DemoDataService::isDemoMode() && m_bigFiles.isEmpty() && !m_isScanning)
        startScan();
}

// Only changes the folder for the next scan; files already listed stay.
void BigFileScannerViewModel::chooseFolder(const QString& pathOrUrl)
{
    if (takeChosenFolder(m_scanPath, pathOrUrl))
        emit scanPathChanged();
}

void BigFileScannerViewModel::startScan()
{
    // Taking a new ticket makes the earlier one stale, so a scan started twice delivers only the
    // later result.
    const Latest::Ticket scan = m_scan.next();
    m_isScanning = true;
    m_hasScanned = true;
    m_lastScanWasDemo = DemoDataService::isDemoMode();
    emit scanChanged();
    // The old files go before the work starts, so no row of the previous scan can be acted on
    // while the new one runs.
    m_bigFiles.clear();
    m_backedUp.clear();
    m_selected.clear();
    rebuild();

    if (DemoDataService::isDemoMode()) {
        QTimer::singleShot(demoPauseMs, this, [this, scan] {
            // The timer cannot be called back, so a ticket replaced during the pause is noticed
            // here and the answer is dropped.
            if (!scan.isCurrent())
                return;
            QList<BigFile> files;
            for (const DemoFile& d : DemoDataService::shared().profile().rootFileSystem) {
                // The demo answer has a fixed limit and ignores the chosen minimum size: a file of
                // exactly 500,000,000 bytes is left out, one of 500,000,001 is listed.
                if (d.name == QLatin1String("Sys_Overhead") || d.size <= 500'000'000)
                    continue;
                BigFile f;
                f.name = d.name;
                f.path = d.path;
                f.size = d.size;
                f.modificationDate = d.dateModified;
                files << f;
            }
            setBigFiles(std::move(files), true);
            m_isScanning = false;
            emit scanChanged();
            emit scanFinished();
        });
        return;
    }
    // Folder, limit and switch are copied on this thread, so the worker reads no member, and
    // changes made during the walk count only for the next scan. A minimum of 0.25 GB becomes
    // 250,000,000 bytes here.
    const QString root = m_scanPath;
    const qint64 minSize = BigFileScan::minimumBytes(m_minSizeGB);
    const bool developer = m_services.duplicates->showDeveloperFiles();
    runInBackground(
        this, [root, minSize, developer, scan] { return BigFileScan::scanDirectory(root, minSize, developer, &scan.superseded()); },
        scan.ifCurrent([this](QList<BigFile> files) {
            setBigFiles(std::move(files));
            m_isScanning = false;
            emit scanChanged();
            emit scanFinished();
        }));
}

// Selection

void BigFileScannerViewModel::toggleSelection(const QString& id)
{
    const QUuid uuid = uuidOf(id);
    // remove() tells whether the id was there; false means it was not selected, so it is added.
    if (!m_selected.remove(uuid))
        m_selected.insert(uuid);
    rebuild();
}

// Adds the shown files to the selection. Files selected earlier and hidden by a filter now stay
// selected.
void BigFileScannerViewModel::selectAll()
{
    for (const BigFile& f : m_model.rows())
        m_selected.insert(f.id);
    rebuild();
}

void BigFileScannerViewModel::deselectAll()
{
    m_selected.clear();
    rebuild();
}

bool BigFileScannerViewModel::isSelected(const QString& id) const { return m_selected.contains(uuidOf(id)); }

// A row outside the selection acts for itself even when others are selected, and a selection of
// one takes the single-file path with its own alert.
bool BigFileScannerViewModel::actsOnSelection(const QString& id) const
{
    return m_selected.contains(uuidOf(id)) && m_selected.size() > 1;
}

QString BigFileScannerViewModel::moveMenuTitle(const QString& id) const
{
    // A count of 0 stands for a row that acts alone; a row in a selection passes at least 2.
    return RowMenu::moveTitle(actsOnSelection(id) ? selectedCount() : 0);
}

QString BigFileScannerViewModel::linkMenuTitle(const QString& id) const
{
    return actsOnSelection(id) ? QStringLiteral("Tetherfold™ %1 Items...").arg(m_selected.size())
                               : QStringLiteral("Tetherfold™...");
}

QString BigFileScannerViewModel::trashMenuTitle(const QString& id) const
{
    return RowMenu::trashTitle(actsOnSelection(id) ? selectedCount() : 0, m_backedUp.contains(uuidOf(id)));
}

QString BigFileScannerViewModel::trashTip(const QString& id) const
{
    return m_backedUp.contains(uuidOf(id)) ? QStringLiteral("Safe to delete - you dragged this file")
                                           : QStringLiteral("Move to Trash");
}

void BigFileScannerViewModel::markBackedUp(const QString& id)
{
    const QUuid uuid = uuidOf(id);
    // The null id, which malformed text turns into, must not be stored: it would raise the
    // backed-up count without belonging to any file.
    if (uuid.isNull() || m_backedUp.contains(uuid))
        return;
    m_backedUp.insert(uuid);
    rebuild();
}

// Trash

void BigFileScannerViewModel::reportDiskUsageChanged()
{
    NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
}

void BigFileScannerViewModel::recordRemoved(qint64 bytes)
{
    m_services.stats->recordFileTrashed(bytes);
}

QString BigFileScannerViewModel::trashingText() const
{
    // The first number counts files already dealt with, so a batch of five starts at 0/5. With
    // nothing under way the text is empty.
    if (m_trashTotal > 1)
        return QStringLiteral("Trashing… %1/%2").arg(m_trashedCount).arg(m_trashTotal);
    return m_trashTotal > 0 ? QStringLiteral("Trashing…") : QString();
}

// The total doubles as the busy flag behind isTrashing(): (0, 1) marks a single file on its way,
// (0, 0) ends any trash and lets the next one start.
void BigFileScannerViewModel::setTrashing(int done, int total)
{
    if (done == m_trashedCount && total == m_trashTotal)
        return;
    m_trashedCount = done;
    m_trashTotal = total;
    emit trashingChanged();
}

namespace {

// What the worker did with one file.
struct Trashed {
    QUuid id;
    QString name;
    // Measured before the move is tried, so it can be above zero for a file that stayed. Look at
    // the error before counting it.
    qint64 freed = 0;
    QString error;   // empty when it went
    // Not the file listed any more: nothing else may be offered for it.
    bool refused = false;
    // Refused for want of rights over it: the administrator may remove it.
    bool permission = false;
};

// A record without a known entry is captured now, which pins whatever lies at the path at this
// moment rather than what a scan saw.
ListedItem listedOf(const BigFile& f) { return f.listed.isKnown() ? f.listed : ListedItem::capture(f.path); }

Trashed trashOne(const BigFile& f)
{
    // Runs on a worker and uses only its argument. A file that is merely gone passes the check
    // below and gets its outcome from the Trash call, so it is not marked as refused.
    const ListedItem listed = listedOf(f);
    // Another file where the listed one was shown (not merely gone): the
    // refusal must not lead to an offer that acts on the path.
    if (const auto why = Listed::refusal(listed); why && *why != Listed::goneMessage(listed.name()))
        return Trashed{f.id, f.name, 0, *why, true};
    // Another link to the same data keeps it on the disk: measured before it goes.
    Trashed t{f.id, f.name, bytesFreedByRemoving(f.path, f.size), {}};
    // Starts as "other", so administrator removal is offered only if the Trash call itself names
    // missing rights.
    Trash::Refusal refusal = Trash::Refusal::other;
    const auto moved = Trash::moveToTrash(listed, &refusal);
    if (!moved.ok()) {
        t.error = moved.error();
        t.permission = refusal == Trash::Refusal::permission;
    }
    return t;
}

} // namespace

void BigFileScannerViewModel::moveToTrash(const QString& id)
{
    const auto file = fileFor(id);
    if (!file || isTrashing() || !DemoSafe::allowDestructiveAction(QStringLiteral("Trash Big File")))
        return;
    // Even a file the user cannot write goes to the Trash when its folder
    // allows it; administrator removal, which deletes for good, is offered
    // only when that fails.
    setTrashing(0, 1);
    // The worker gets its own copy of the record, since the list may be rebuilt or replaced before
    // the move ends.
    runInBackground(m_trashPool, this, [f = *file] { return trashOne(f); }, [this, id](const Trashed& t) {
        // The busy state ends before any outcome is signalled, so a slot that answers with another
        // trash is not turned away by isTrashing().
        setTrashing(0, 0);
        if (t.refused) {
            // Deleting with administrator rights would reach the other file.
            Console::line(QStringLiteral("Not trashed: ") + t.error);
            emit batchTrashFailed(QStringLiteral("Cannot Move to Trash"), t.error);
        } else if (!t.error.isEmpty()) {
            Console::line(QStringLiteral("Failed to trash file: ") + t.error);
            // Deleting for good as administrator answers only a refusal of
            // rights; any other the alert explains, with nothing to delete.
            const QString message = QStringLiteral("'") + NameText::oneLine(t.name) +
                                    QStringLiteral("' couldn't be moved to Trash.\n\nReason: ") + t.error;
            emit trashFailed(id,
                             t.permission ? message + QStringLiteral("\n\nWould you like to try deleting with admin rights?")
                                          : message,
                             t.permission);
        } else {
            recordRemoved(t.freed);
            removeFile(t.id);
            reportDiskUsageChanged();
        }
        // Emitted after success, failure and refusal alike, so a listener can rely on it to know
        // the attempt is over.
        emit trashFinished();
    });
}

void BigFileScannerViewModel::deleteWithAdminRights(const QString& id)
{
    const auto file = fileFor(id);
    if (!file || !DemoSafe::allowDestructiveAction(QStringLiteral("Trash Big File")))
        return;
    // Measured while the file still exists; once it is deleted, its other links can no longer be
    // looked up through this path.
    const qint64 freed = bytesFreedByRemoving(file->path, file->size);
    const BigFile f = *file;
    // The password prompt may stay up for long: never on the main thread.
    runInBackground(
        this,
        [permissions = m_services.permissions, path = f.path, listed = listedOf(f)] {
            // Only the file listed: the helper deletes by path.
            if (const auto why = Listed::refusal(listed)) {
                // The refusal is put in the same error type the helper returns, so the callback
                // reports both in one way. Unlike in trashOne(), a file that is gone is refused
                // here too.
                PermissionError refused;
                refused.kind = PermissionError::Kind::neverRemoved;
                refused.message = *why;
                return Result<void, PermissionError>::failure(refused);
            }
            return permissions->deleteWithAdminRights(path);
        },
        [this, fileId = f.id, id, freed, name = f.name](const auto& removed) {
            if (!removed.ok()) {
                Console::line(QStringLiteral("Admin delete failed: ") + removed.error().message);
                emit adminRemovalFinished(id, false,
                                          QStringLiteral("'") + NameText::oneLine(name) +
                                              QStringLiteral("' couldn't be deleted with admin rights.\n\nReason: ") +
                                              removed.error().message);
                return;
            }
            // Statistics, list and disk usage change only after the removal succeeded; a failure
            // returns earlier and leaves the file listed.
            recordRemoved(freed);
            removeFile(fileId);
            reportDiskUsageChanged();
            emit adminRemovalFinished(id, true, {});
        });
}

void BigFileScannerViewModel::trashSelected()
{
    if (isTrashing() || !DemoSafe::allowDestructiveAction(QStringLiteral("Trash Selected Files")))
        return;
    // The batch is fixed here as copies; selecting or deselecting rows while it runs does not
    // change what is trashed.
    const QList<BigFile> files = selectedFiles();
    if (files.isEmpty())
        return;
    const int total = int(files.size());
    setTrashing(0, total);
    const Mailbox mailbox(this);
    runInBackground(
        m_trashPool, this,
        [this, files, mailbox, total] {
            // Files go one after another, and a failure does not stop the rest: each gets its own
            // entry in the list of outcomes.
            QList<Trashed> done;
            for (const BigFile& f : files) {
                done << trashOne(f);
                // The mailbox delivers nothing once the screen is gone.
                mailbox.post([this, n = int(done.size()), total] {
                    // A progress message may arrive after the batch has ended. Without this test
                    // it would set the total again and leave the screen busy with no trash
                    // running.
                    if (isTrashing())
                        setTrashing(n, total);
                });
            }
            return done;
        },
        [this](const QList<Trashed>& done) {
            TrashOutcome outcome;
            for (const Trashed& t : done) {
                // Done before the error is looked at, so a file that could not be trashed stays
                // listed but is no longer selected.
                m_selected.remove(t.id);
                if (!t.error.isEmpty()) {
                    Console::line(QStringLiteral("Failed to trash ") + t.name + QStringLiteral(": ") + t.error);
                    outcome.failures << TrashFailure{t.name, t.error, t.permission};
                    continue;
                }
                recordRemoved(t.freed);
                // Removes from the list directly instead of through removeFile(), so a large batch
                // rebuilds the rows once at the end and not for each file.
                m_bigFiles.removeIf([&](const BigFile& b) { return b.id == t.id; });
                ++outcome.trashed;
            }
            setTrashing(0, 0);
            rebuild();
            if (outcome.trashed > 0)
                reportDiskUsageChanged();
            if (const auto alert = trashAlert(outcome))
                emit batchTrashFailed(alert->title, alert->message);
            emit trashFinished();
        });
}

void BigFileScannerViewModel::trashFromMenu(const QString& id)
{
    if (actsOnSelection(id))
        trashSelected();
    else
        moveToTrash(id);
}

// Moving to a folder

QString BigFileScannerViewModel::movePanelMessage(int count) { return FolderMove::panelMessage(count); }

void BigFileScannerViewModel::requestMove(const QString& id)
{
    if (actsOnSelection(id)) {
        requestMoveSelected();
        return;
    }
    const auto file = fileFor(id);
    if (!file || !DemoSafe::allowDestructiveAction(QStringLiteral("Move Files")))
        return;
    // The file is held until the screen answers the request with moveTo() or cancelMove(); nothing
    // is moved yet.
    m_move.hold(QList<BigFile>{*file});
    emit moveDestinationRequested(movePanelMessage(1));
}

void BigFileScannerViewModel::requestMoveSelected()
{
    if (!DemoSafe::allowDestructiveAction(QStringLiteral("Move Files")))
        return;
    m_move.hold(selectedFiles());
    // An empty selection ends here without asking for a folder.
    if (m_move.count() == 0)
        return;
    emit moveDestinationRequested(movePanelMessage(m_move.count()));
}

void BigFileScannerViewModel::moveTo(const QString& folderPathOrUrl)
{
    // The callback gets one file's outcome. Only a file that moved leaves the selection and the
    // list; one that failed stays and its reason is signalled, with moveFinished following in both
    // cases.
    m_move.moveTo(Paths::fromUrlOrPath(folderPathOrUrl), this, [this](const QUuid& id, bool ok, const QString& error) {
        if (ok) {
            m_selected.remove(id);
            removeFile(id);
        } else {
            emit moveFailed(error);
        }
        emit moveFinished(idText(id), ok);
    });
}

// Move-and-link and rename

QStringList BigFileScannerViewModel::prepareLink(const QString& id)
{
    // The ids are remembered for linkCompleted(), which gets no arguments and has to know which
    // files the sheet was given. An unknown id leaves both lists empty.
    m_linking.clear();
    m_linkingSelection = id.isEmpty() || actsOnSelection(id);
    QStringList paths;
    if (m_linkingSelection) {
        for (const BigFile& f : selectedFiles()) {
            m_linking << f.id;
            paths << f.path;
        }
    } else if (const auto f = fileFor(id)) {
        m_linking << f->id;
        paths << f->path;
    }
    return paths;
}

void BigFileScannerViewModel::linkCompleted()
{
    for (const QUuid& id : std::as_const(m_linking)) {
        m_bigFiles.removeIf([&](const BigFile& f) { return f.id == id; });
        // For a single file only its own id is deselected, so a selection of other files survives;
        // after a batch the whole selection is cleared below.
        if (!m_linkingSelection)
            m_selected.remove(id);
    }
    if (m_linkingSelection)
        m_selected.clear();
    rebuild();
}

void BigFileScannerViewModel::renamed(const QString& id, const QString& newPath)
{
    const QUuid uuid = uuidOf(id);
    const auto at = std::find_if(m_bigFiles.begin(), m_bigFiles.end(), [&](const BigFile& f) { return f.id == uuid; });
    if (at == m_bigFiles.end())
        return;
    // The old record goes even if the new path cannot be read, because its path no longer leads to
    // the file. The iterator is invalid from here on.
    m_bigFiles.erase(at);
    struct stat st;
    // Anything but a regular file that can be read at the new path adds no record, so the row
    // simply disappears.
    if (::stat(Paths::toNative(newPath).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        BigFile f;
        // Takes what follows the last slash: "/a/b.mov" gives "b.mov". Without a slash,
        // lastIndexOf() returns -1 and the whole text is the name.
        f.name = newPath.mid(newPath.lastIndexOf(QLatin1Char('/')) + 1);
        f.path = newPath;
        f.size = st.st_size;
        f.modificationDate = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
        f.listed = ListedItem::capture(newPath);
        Listed::remember({f.listed});
        // Appended out of path order, which the rebuild makes up for by sorting. The record has a
        // new id, so callers holding the old one no longer find the file.
        m_bigFiles << f;
    }
    rebuild();
}

void BigFileScannerViewModel::quickLook(const QString& path) const { QuickLookPreview::show(path); }
void BigFileScannerViewModel::openFile(const QString& path) const { Workspace::openFile(path); }
void BigFileScannerViewModel::reveal(const QString& path) const { Workspace::reveal(path); }

void BigFileScannerViewModel::revealFile(const QString& id) const
{
    // Goes by id, so a file that has left the list in the meantime is not looked for and nothing
    // opens.
    if (const auto f = fileFor(id))
        Workspace::reveal(f->path);
}

} // namespace kv
