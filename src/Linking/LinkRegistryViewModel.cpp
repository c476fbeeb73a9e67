/*
 * Turns the link service's list of linked files into the searchable, sortable, selectable rows a
 * view shows, and runs the restores the user confirms. A change of list, search text or sort order
 * goes through rebuild(), which makes a snapshot with build() and hands it to apply(); only
 * apply() replaces the rows. The selection is held by id in the view model and copied to the row
 * model after each change, so the two must be updated together. Restores go to the service one at
 * a time, and their counters, flags and messages are announced through one shared signal,
 * restoreStateChanged.
 */
#include "Linking/LinkRegistryViewModel.h"

#include "Format/NameText.h"
#include "Linking/LinkService.h"
#include "Linking/LinkUtils.h"
#include "Services/QuickLookPreview.h"
#include "Platform/Workspace.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/Volumes.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace kv {

// ---------------------------------------------------------------------------
// LinkRowsModel

void LinkRowsModel::setRows(QList<Row> rows, const QSet<QUuid>& selected)
{
    // Rows and selection are swapped inside one reset, so a view never reads new rows against the
    // old selection.
    beginResetModel();
    m_rows = std::move(rows);
    m_selected = selected;
    endResetModel();
}

void LinkRowsModel::setSelected(const QSet<QUuid>& selected)
{
    m_selected = selected;
    // A selection change touches one role of the existing rows, so no reset is needed and a view
    // can keep its delegates and scroll position. With no rows the last index would be -1, hence
    // the check.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), {IsSelectedRole});
}

int LinkRowsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: Qt asks for the children of a row with a valid parent, and there are none.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant LinkRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows.at(index.row());
    const LinkedFile& f = r.file;
    switch (role) {
    // QUuid::fromString reads this form back whatever the case and without braces, so a view can
    // pass the text to find(), isSelected() or toggleSelection().
    case LinkIdRole: return f.id.toString(QUuid::WithoutBraces).toUpper();
    case Qt::DisplayRole:
    // The text roles are made one line for display; OriginalPathRole and DestinationPathRole below
    // stay exact, since an altered path would no longer name the file.
    case FileNameRole: return NameText::oneLine(f.fileName);
    case OriginalPathTextRole: return NameText::oneLine(f.originalPath);
    case DestinationPathTextRole: return NameText::oneLine(f.destinationPath);
    case OriginalPathRole: return f.originalPath;
    case DestinationPathRole: return f.destinationPath;
    case FileSizeRole: return f.fileSize;
    case MediaTypeRole: return f.mediaType;
    case DateLinkedRole: return f.dateLinkedTime().toLocalTime();
    case IsBrokenRole: return r.isBroken;
    case IsSelectedRole: return m_selected.contains(f.id);
    case OnExternalDriveRole: return r.onExternalDrive;
    // A row marked savesNothing counts as zero here while FileSizeRole still gives its size, so
    // adding up this role gives the space really freed.
    case SavedSizeRole: return r.savesNothing ? qint64(0) : f.fileSize;
    case IconNameRole:
        if (f.mediaType == QLatin1String("Audio"))
            return QStringLiteral("music.note");
        if (f.mediaType == QLatin1String("Video"))
            return QStringLiteral("film");
        if (f.mediaType == QLatin1String("Images"))
            return QStringLiteral("photo");
        // A linked folder is drawn as one, not as a document.
        if (r.isFolder)
            return QStringLiteral("folder");
        // Reached only when the media type is none of the three above and the row is not a folder:
        // the media type wins, so a folder typed "Audio" gets the note icon.
        return QStringLiteral("doc");
    case IconColorRole:
        if (f.mediaType == QLatin1String("Audio"))
            return QStringLiteral("green");
        if (f.mediaType == QLatin1String("Video"))
            return QStringLiteral("purple");
        if (f.mediaType == QLatin1String("Images"))
            return QStringLiteral("pink");
        return QStringLiteral("gray");
    }
    return {};
}

QHash<int, QByteArray> LinkRowsModel::roleNames() const
{
    return {
        {LinkIdRole, "linkId"},
        {FileNameRole, "fileName"},
        {OriginalPathRole, "originalPath"},
        {DestinationPathRole, "destinationPath"},
        {FileSizeRole, "fileSize"},
        {MediaTypeRole, "mediaType"},
        {DateLinkedRole, "dateLinked"},
        {IsBrokenRole, "isBroken"},
        {IsSelectedRole, "isSelected"},
        {OnExternalDriveRole, "onExternalDrive"},
        {OriginalPathTextRole, "originalPathText"},
        {DestinationPathTextRole, "destinationPathText"},
        {SavedSizeRole, "savedSize"},
        {IconNameRole, "iconName"},
        {IconColorRole, "iconColor"},
    };
}

// ---------------------------------------------------------------------------
// LinkRegistryViewModel

LinkRegistryViewModel::LinkRegistryViewModel(QObject* parent) : QObject(parent)
{
    // The saved keywords live in Settings and no copy is kept here; this forwarding is what tells
    // views about a change, including one made by toggleKeyword() or removeKeyword().
    connect(&Settings::shared(), &Settings::savedSearchKeywordsChanged, this,
            &LinkRegistryViewModel::savedKeywordsChanged);
    setLinkService(&LinkService::shared());
}

void LinkRegistryViewModel::setLinkService(LinkService* s)
{
    // The old connections go first; otherwise the previous service would go on triggering rebuilds
    // and moving the bar, and setting the same service twice would run each slot twice.
    if (m_serviceConnection)
        disconnect(m_serviceConnection);
    if (m_progressConnection)
        disconnect(m_progressConnection);
    m_service = s;
    m_serviceConnection = connect(s, &LinkService::linkedFilesChanged, this, &LinkRegistryViewModel::rebuild);
    m_progressConnection = connect(s, &LinkService::progressChanged, this, &LinkRegistryViewModel::followCopy);
    // The new service may already hold links and need not signal, so its rows are fetched at once.
    rebuild();
}

// A single big item would otherwise hold the bar at zero until it is back:
// the bar moves with the bytes of the item being copied home.
void LinkRegistryViewModel::followCopy()
{
    const LinkService& s = service();
    // The service also reports progress when no restore was started here; those signals are
    // dropped. The checks for positive totals also keep both divisions below from dividing by
    // zero.
    if (!m_isRestoring || m_totalRestoreCount <= 0 || !s.isBusy() || s.progressTotal() <= 0)
        return;
    // The finished items plus the fraction of the current one, over the batch. With 1 of 4 items
    // done and 50 of 200 bytes copied, item is 0.25 and progress is 1.25 / 4 = 0.3125.
    const double item = std::clamp(static_cast<double>(s.progressBytes()) / s.progressTotal(), 0.0, 1.0);
    const double progress = (m_restoreCount + item) / m_totalRestoreCount;
    // The bar only moves forward within a restore; a report that is equal or lower is not
    // announced.
    if (progress <= m_restoreProgress)
        return;
    m_restoreProgress = progress;
    emit restoreStateChanged();
}

// Falls back to the shared service while none is set, so callers need no null check.
LinkService& LinkRegistryViewModel::service() const { return m_service ? *m_service : LinkService::shared(); }

void LinkRegistryViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    emit savedKeywordsChanged();   // the star follows the text
    rebuild();
}

void LinkRegistryViewModel::setSortOrder(LinkSortOrder order)
{
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    emit sortOrderChanged();
    rebuild();
}

int LinkRegistryViewModel::sortOrderIndex() const
{
    // The position in allLinkSortOrders, the same order sortOrders() lists the names in; the two
    // must stay aligned for an index to select the right entry.
    return static_cast<int>(std::find(allLinkSortOrders.begin(), allLinkSortOrders.end(), m_sortOrder) -
                            allLinkSortOrders.begin());
}

void LinkRegistryViewModel::setSortOrderIndex(int index)
{
    // An index outside the list, such as the -1 a combo box gives for no choice, leaves the order
    // as it is.
    if (index >= 0 && index < static_cast<int>(allLinkSortOrders.size()))
        setSortOrder(allLinkSortOrders[static_cast<size_t>(index)]);
}

QStringList LinkRegistryViewModel::sortOrders()
{
    QStringList out;
    for (LinkSortOrder o : allLinkSortOrders)
        out << rawValue(o);
    return out;
}

QList<LinkedFile> LinkRegistryViewModel::sortedFiles() const
{
    // The rows as last built, so filtered by the search and in the shown order, unlike
    // service().linkedFiles().
    QList<LinkedFile> out;
    for (const LinkRowsModel::Row& r : m_rows.rows())
        out << r.file;
    return out;
}

// Asks the service and not the rows, so a search that matches nothing is not mistaken for having
// no links.
bool LinkRegistryViewModel::hasLinks() const { return !service().linkedFiles().isEmpty(); }

QString LinkRegistryViewModel::statusPill() const
{
    // One broken link outweighs any number of good ones: 9 healthy and 1 broken give "broken". The
    // text is empty while both counts are zero.
    if (m_broken > 0)
        return QStringLiteral("broken");
    if (m_healthy > 0)
        return QStringLiteral("good");
    return {};
}

LinkRegistryViewModel::Built LinkRegistryViewModel::build(const QList<LinkedFile>& all, const QString& search,
                                                         LinkSortOrder order)
{
    // Works only on its arguments and touches no member, which is what lets rebuild() run it on
    // another thread.
    Built built;
    QHash<QUuid, bool> health;
    // Health is read once per link and kept, so the sort and the rows agree even if a drive goes
    // away meanwhile. The counts and `present` cover the whole list, before the search: with 10
    // links, 7 of them healthy, and a search matching 2, healthy is 7, total is 10 and there are 2
    // rows.
    for (const LinkedFile& f : all) {
        const bool h = f.isHealthy();
        health.insert(f.id, h);
        built.present.insert(f.id);
        built.healthy += h ? 1 : 0;
    }
    built.total = static_cast<int>(all.size());
    const QList<LinkedFile> sorted =
        LinkSearch::sort(LinkSearch::filter(all, search), order, [&health](const LinkedFile& f) { return health.value(f.id); });
    // Read once for all rows, not once per row.
    const QList<MountedVolume> volumes = Volumes::mounted();
    for (const LinkedFile& f : sorted) {
        LinkRowsModel::Row r;
        r.file = f;
        r.isBroken = !health.value(f.id);
        r.savesNothing = !LinkUtils::freesSpace(f);
        // Mount points can nest, so the longest one holding the destination is its volume: for
        // /mnt/usb/a.mov with mounts at /mnt and /mnt/usb, the second wins whichever is listed
        // first. It stays null when none matches.
        const MountedVolume* best = nullptr;
        for (const MountedVolume& v : volumes)
            if (Paths::isSameOrInside(f.destinationPath, v.mountPoint) &&
                (!best || v.mountPoint.size() > best->mountPoint.size()))
                best = &v;
        // The demo rows keep their drive under /Volumes/, where such a drive
        // would be mounted on the machine they describe.
        r.onExternalDrive = LinkUtils::isExternalPath(f.destinationPath, best) ||
                            f.destinationPath.startsWith(QLatin1String("/Volumes/"));
        // A recorded isDirectory decides over what the disk says; the disk's answer counts only
        // for rows without one.
        r.isFolder = f.mediaType == QLatin1String("Folder") || f.isDirectory.value_or(QFileInfo(f.destinationPath).isDir());
        built.rows << r;
    }
    return built;
}

void LinkRegistryViewModel::rebuild()
{
    // The service's own list by reference; the background lambda below captures a copy, so later
    // changes to the list do not reach a build under way.
    const QList<LinkedFile>& all = service().linkedFiles();
    qsizetype nameChars = 0;
    for (const LinkedFile& f : all)
        nameChars += f.fileName.size();
    // Taken before the choice below, so a small list built right here also outdates a larger build
    // still running, whose late rows would otherwise replace these.
    const Latest::Ticket ticket = m_builds.next();
    if (nameChars <= kLargeNameChars && all.size() <= kLargeRowCount) {
        // An outdated background build never runs its callback and so cannot clear the flag; it
        // has to be cleared here.
        setSorting(false);
        apply(build(all, m_searchText, m_sortOrder));
        return;
    }
    // Composing thousands of names (or a few of thousands of marks) for the
    // sort and reading every link's health would hold the window; the rows
    // shown stay until the new ones land, and only the newest lands.
    setSorting(true);
    runInBackground(this, [all, search = m_searchText, order = m_sortOrder] { return build(all, search, order); },
                    ticket.ifCurrent([this](Built built) {
                        // Only the newest build gets here, so the flag stays set while a newer one
                        // is still running.
                        setSorting(false);
                        apply(std::move(built));
                    }));
}

void LinkRegistryViewModel::apply(Built built)
{
    m_healthy = built.healthy;
    m_broken = built.total - built.healthy;
    // A link restored or removed by any path leaves the selection, so the
    // batch button never counts or restores rows that are gone.
    const qsizetype selectedBefore = m_selected.size();
    // `present` holds every linked id and not just the rows shown, so a selected link hidden by
    // the search stays selected.
    m_selected.removeIf([&built](const QUuid& id) { return !built.present.contains(id); });
    const bool selectionShrank = m_selected.size() != selectedBefore;
    // Comes after the pruning, so the model gets the cleaned selection together with the rows; the
    // signals follow once both are in place.
    m_rows.setRows(std::move(built.rows), m_selected);
    emit listChanged();
    if (selectionShrank)
        emit selectionChanged();
}

void LinkRegistryViewModel::setSorting(bool on)
{
    if (on == m_isSorting)
        return;
    m_isSorting = on;
    emit isSortingChanged();
}

void LinkRegistryViewModel::refresh() { rebuild(); }

QStringList LinkRegistryViewModel::savedKeywords() const
{
    return LinkSearch::savedTerms(Settings::shared().savedSearchKeywords());
}

bool LinkRegistryViewModel::searchTermSaved() const
{
    return LinkSearch::isTermSaved(Settings::shared().savedSearchKeywords(), m_searchText);
}

void LinkRegistryViewModel::toggleKeyword(const QString& term)
{
    Settings& s = Settings::shared();
    s.setSavedSearchKeywords(LinkSearch::toggleTerm(s.savedSearchKeywords(), term));
}

void LinkRegistryViewModel::removeKeyword(const QString& term)
{
    Settings& s = Settings::shared();
    s.setSavedSearchKeywords(LinkSearch::removeTerm(s.savedSearchKeywords(), term));
}

bool LinkRegistryViewModel::isSelected(const QString& id) const { return m_selected.contains(QUuid::fromString(id)); }

void LinkRegistryViewModel::toggleSelection(const QString& id)
{
    const QUuid u = QUuid::fromString(id);
    // Text that is not a valid id parses to the null id and is ignored. An id that is valid but
    // not in the list is accepted, and the next apply() drops it.
    if (u.isNull())
        return;
    if (m_selected.contains(u))
        m_selected.remove(u);
    else
        m_selected.insert(u);
    m_rows.setSelected(m_selected);
    emit selectionChanged();
}

void LinkRegistryViewModel::selectAll()
{
    // Adds the rows shown to the selection and does not replace it: links selected earlier and now
    // hidden by the search stay selected.
    for (const LinkRowsModel::Row& r : m_rows.rows())
        m_selected.insert(r.file.id);
    m_rows.setSelected(m_selected);
    emit selectionChanged();
}

void LinkRegistryViewModel::deselectAll()
{
    m_selected.clear();
    m_rows.setSelected(m_selected);
    emit selectionChanged();
}

std::optional<LinkedFile> LinkRegistryViewModel::find(const QString& id) const
{
    // Looks in the service's full list, so a link is found even when the search hides it. The
    // result is a copy and stays valid when the list changes.
    const QUuid u = QUuid::fromString(id);
    for (const LinkedFile& f : service().linkedFiles())
        if (f.id == u)
            return f;
    return std::nullopt;
}

QList<LinkedFile> LinkRegistryViewModel::batchList() const
{
    // Built from the full list, so selected links hidden by the search are included, in the
    // service's order and not the sorted one.
    QList<LinkedFile> out;
    for (const LinkedFile& f : service().linkedFiles())
        if (m_selected.contains(f.id))
            out << f;
    return out;
}

void LinkRegistryViewModel::requestRestore(const QString& id)
{
    const auto f = find(id);
    if (!f)
        return;
    // Keeps the row as it is now; confirmRestore() restores this copy, so nothing is looked up
    // again after the question.
    m_selectedFile = f;
    m_showRestoreConfirm = true;
    emit restoreStateChanged();
}

void LinkRegistryViewModel::confirmRestore()
{
    setShowRestoreConfirm(false);
    if (m_selectedFile)
        restoreFile(*m_selectedFile);
}

void LinkRegistryViewModel::confirmBatchRestore()
{
    setShowBatchRestoreConfirm(false);
    // The selection is read at this moment, so a change made while the question was open counts.
    restoreFiles(batchList());
}

void LinkRegistryViewModel::setShowRestoreConfirm(bool on)
{
    if (on == m_showRestoreConfirm)
        return;
    m_showRestoreConfirm = on;
    emit restoreStateChanged();
}

void LinkRegistryViewModel::setShowBatchRestoreConfirm(bool on)
{
    if (on == m_showBatchRestoreConfirm)
        return;
    m_showBatchRestoreConfirm = on;
    emit restoreStateChanged();
}

void LinkRegistryViewModel::setShowErrorAlert(bool on)
{
    if (on == m_showErrorAlert)
        return;
    m_showErrorAlert = on;
    emit restoreStateChanged();
}

QString LinkRegistryViewModel::errorMessage() const
{
    return m_errorMessage.value_or(QStringLiteral("An unknown error occurred."));
}

void LinkRegistryViewModel::setError(const QString& message)
{
    // Sets the flag directly and always signals, so a second message reaches the views even if the
    // alert is already showing.
    m_errorMessage = message;
    m_showErrorAlert = true;
    emit restoreStateChanged();
}

void LinkRegistryViewModel::restoreFile(const LinkedFile& file)
{
    // Refused before any restore state changes, so the bar does not appear for an item that cannot
    // be read.
    if (!file.isHealthy()) {
        setError(QStringLiteral("Cannot restore '%1' because the external drive is disconnected.").arg(file.fileName));
        return;
    }
    // A single restore is a batch of one, so followCopy() works unchanged. The state is set before
    // the service is called, because followCopy() ignores progress while m_isRestoring is false.
    m_isRestoring = true;
    m_totalRestoreCount = 1;
    m_restoreCount = 0;
    m_restoreProgress = 0;
    emit restoreStateChanged();
    service().restore(file, false, this, [this](const Result<void, QString>& r) {
        if (!r.ok()) {
            Console::line(QStringLiteral("Restore failed: ") + r.error());
            m_errorMessage = r.error();
            m_showErrorAlert = true;
        }
        // Flag and message are both set before the one signal, so views see the end of the restore
        // and its error together.
        m_isRestoring = false;
        emit restoreStateChanged();
        if (r.ok())
            NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
    });
}

void LinkRegistryViewModel::restoreFiles(const QList<LinkedFile>& files)
{
    if (files.isEmpty())
        return;
    QList<LinkedFile> online;
    for (const LinkedFile& f : files)
        if (f.isHealthy())
            online << f;
    // Offline files are left out of the total, so the bar can reach its end. Of 5 files with 2
    // offline, 3 are queued and counted, and skipped is 2.
    const int skipped = static_cast<int>(files.size() - online.size());
    if (online.isEmpty()) {
        setError(QStringLiteral("Cannot restore offline files. Please reconnect the external drive."));
        return;
    }
    m_isRestoring = true;
    m_totalRestoreCount = static_cast<int>(online.size());
    m_restoreCount = 0;
    m_restoreProgress = 0;
    emit restoreStateChanged();
    restoreNext(online, {}, skipped, static_cast<int>(online.size()));
}

void LinkRegistryViewModel::restoreNext(QList<LinkedFile> queue, QStringList errors, int skipped, int online)
{
    // An empty queue is the end of the batch. The values passed from step to step then hold the
    // whole outcome: `online` is how many were tried, `errors` has one entry per failure.
    if (queue.isEmpty()) {
        m_isRestoring = false;
        // Fewer errors than attempts means at least one item came back: 2 errors of 3 post the
        // change, 3 of 3 do not.
        if (errors.size() < online)
            NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
        // The whole selection goes, including items that failed or were skipped; restoring those
        // again takes a new selection.
        m_selected.clear();
        m_rows.setSelected(m_selected);
        emit selectionChanged();
        if (!errors.isEmpty()) {
            m_errorMessage = QStringLiteral("Failed to restore %1 files:\n\n").arg(errors.size()) +
                             errors.join(QLatin1Char('\n'));
            // Failures take precedence over the note about skipped files; with neither, the batch
            // ends without an alert.
            m_showErrorAlert = true;
        } else if (skipped >= 1) {
            m_errorMessage = QStringLiteral("Restored %1 files.\nSkipped %2 offline files.").arg(online).arg(skipped);
            m_showErrorAlert = true;
        }
        emit restoreStateChanged();
        return;
    }
    // One item per call: the next starts only from this one's callback, so the service is never
    // handed the whole batch. The callback owns copies of the queue and the errors, and is mutable
    // so it can add to the latter.
    const LinkedFile next = queue.takeFirst();
    service().restore(next, false, this,
                      [this, next, queue, errors, skipped, online](const Result<void, QString>& r) mutable {
                          if (!r.ok()) {
                              Console::line(QStringLiteral("Failed to restore %1: %2").arg(next.fileName, r.error()));
                              errors << next.fileName + QStringLiteral(": ") + r.error();
                          }
                          ++m_restoreCount;
                          // Replaces followCopy()'s estimate with the exact share, counting failed
                          // items as done too. The cast matters: 1 / 3 in integers would be 0.
                          // With 2 of 3 done this is about 0.67, the most followCopy() could have
                          // reached, so the bar does not step back.
                          m_restoreProgress = static_cast<double>(m_restoreCount) / m_totalRestoreCount;
                          emit restoreStateChanged();
                          restoreNext(queue, errors, skipped, online);
                      });
}

void LinkRegistryViewModel::open(const QString& id) const
{
    // Opens through the link's place, originalPath; an id no longer in the list does nothing, as
    // in the methods below.
    if (const auto f = find(id))
        Workspace::openFile(f->originalPath);
}

void LinkRegistryViewModel::quickLook(const QString& id) const
{
    if (const auto f = find(id))
        QuickLookPreview::show(f->destinationPath);
}

void LinkRegistryViewModel::quickLookLink(const QString& id) const
{
    if (const auto f = find(id))
        QuickLookPreview::show(f->originalPath);
}

void LinkRegistryViewModel::revealSymlink(const QString& id) const
{
    if (const auto f = find(id))
        Workspace::reveal(f->originalPath);
}

void LinkRegistryViewModel::revealOriginal(const QString& id) const
{
    // Despite the name this shows destinationPath, where the item was moved to; originalPath is
    // where the link stands.
    if (const auto f = find(id))
        Workspace::reveal(f->destinationPath);
}

} // namespace kv
