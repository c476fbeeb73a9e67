/*
 * Runs the sheet that moves chosen items to another drive and leaves links behind. load() starts a
 * probe of the drives and a measurement of the items; the probe's answer fills the drive list,
 * selects a drive and proposes a path. start() raises its questions about nested links and
 * developer caches before performMoveAndLink takes a snapshot of items, path and volume. The items
 * then go to the link service one at a time, each callback starting the next. A batch in which
 * something moved is reported only after the registry has answered about its saving.
 */
#include "Linking/MoveAndLinkSheetModel.h"

#include "Linking/LinkService.h"
#include "Format/NameText.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Volumes.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace kv {

namespace {

QVariantMap toMap(const DriveHealth& d)
{
    return {
        {QStringLiteral("path"), d.path},
        {QStringLiteral("name"), d.name},
        {QStringLiteral("totalSpace"), d.totalSpace},
        {QStringLiteral("freeSpace"), d.freeSpace},
        {QStringLiteral("isWritable"), d.isWritable},
        {QStringLiteral("isExternal"), d.isExternal},
        // Why the row cannot be chosen, in the drive screen's own words.
        {QStringLiteral("unavailableReason"), d.isWritable ? QString() : QStringLiteral("Read Only")},
    };
}

// Whether any of `files` lies on the file system of `drive`.
bool onItemsDrive(const QStringList& files, const QString& drive)
{
    return std::any_of(files.begin(), files.end(),
                       [&drive](const QString& f) { return LinkUtils::sameFileSystem(f, drive); });
}

} // namespace

MoveAndLinkSheetModel::MoveAndLinkSheetModel(QObject* parent)
    : QObject(parent), volumeLister([] {
          // Only the default: loadDrives uses whatever the member holds at that time and takes an
          // empty function as no drives at all.
          QStringList paths;
          for (const MountedVolume& v : Volumes::externalDrives())
              paths << v.mountPoint;
          return paths;
      }),
      m_driveQuestion(
          this, driveAnswerLimitMs, [this](const DriveListing& listing) { showDrives(listing); },
          [this] {
              // The wait ended without a listing: the spinner stops and the drives already shown
              // stay as they are.
              m_loadingDrives = false;
              emit drivesChanged();
          })
{
}

void MoveAndLinkSheetModel::setLinkService(LinkService* s) { m_service = s; }

// Looked up on each call, so a service set later takes effect at once, even for the next item of a
// running batch.
LinkService& MoveAndLinkSheetModel::service() const { return m_service ? *m_service : LinkService::shared(); }

void MoveAndLinkSheetModel::setFiles(const QStringList& files)
{
    QStringList clean;
    for (const QString& f : files)
        if (!f.isEmpty())
            clean << QDir::cleanPath(Paths::fromUrlOrPath(f));
    if (clean == m_files)
        return;
    m_files = clean;
    // The entries the screen that lists them showed: only those move. A
    // path no listing kept is taken as it is when its move starts.
    m_listed.clear();
    // Runs parallel to m_files: a batch takes path and entry by the same index, so the two lists
    // must be rebuilt together and in the same order.
    for (const QString& f : std::as_const(m_files))
        m_listed << Listed::remembered(f).value_or(ListedItem{f, {}, 0, 0});
    emit filesChanged();
}

QString MoveAndLinkSheetModel::subtitle() const
{
    if (m_files.size() == 1)
        return NameText::oneLine(QFileInfo(m_files.first()).fileName());
    return QStringLiteral("%1 files selected").arg(m_files.size());
}

QVariantList MoveAndLinkSheetModel::drives() const
{
    QVariantList out;
    for (const DriveHealth& d : m_drives)
        out << toMap(d);
    return out;
}

QVariantMap MoveAndLinkSheetModel::selectedDriveHealth() const
{
    for (const DriveHealth& d : m_drives)
        if (d.path == m_selectedDrive)
            return toMap(d);
    // Empty when no drive is selected or the selected path is not in the list.
    return {};
}

QString MoveAndLinkSheetModel::sameDriveWarning() const
{
    if (m_selectedDrive.isEmpty() || !m_sameDrivePaths.contains(m_selectedDrive))
        return {};
    QString name;
    for (const DriveHealth& d : m_drives)
        if (d.path == m_selectedDrive)
            name = d.name;
    // A selected path missing from the list has no stored name, so its last component stands in.
    if (name.isEmpty())
        name = QFileInfo(m_selectedDrive).fileName();
    return QStringLiteral("“%1” is on the same drive: linking frees nothing there.").arg(name);
}

void MoveAndLinkSheetModel::setCustomPath(const QString& path)
{
    if (path == m_customPath)
        return;
    m_customPath = path;
    emit destinationChanged();
}

QString MoveAndLinkSheetModel::chooserMessage() const
{
    // One wording for a file, a folder or several items.
    return QStringLiteral("Choose a folder on your external drive to move this file to.");
}

QString MoveAndLinkSheetModel::customPathText() const { return NameText::oneLine(m_customPath); }

void MoveAndLinkSheetModel::setCustomPathText(const QString& text)
{
    // The field shows the path in a one-line form. Text equal to that form is no edit, and
    // returning here keeps m_customPath exact even where the form differs from it.
    if (text == customPathText())
        return;
    setCustomPath(NameText::fromOneLine(text, m_customPath));
}

void MoveAndLinkSheetModel::setShowDeveloperCacheWarning(bool on)
{
    if (on == m_showDeveloperCacheWarning)
        return;
    m_showDeveloperCacheWarning = on;
    emit stateChanged();
}

void MoveAndLinkSheetModel::setShowNestedLinkWarning(bool on)
{
    if (on == m_showNestedLinkWarning)
        return;
    m_showNestedLinkWarning = on;
    emit stateChanged();
}

void MoveAndLinkSheetModel::load()
{
    // With work pending, the progress, the error and the open questions are not reset here; the
    // probe and the measurement below run either way.
    if (!hasPendingWork()) {
        m_showSuccess = false;
        m_error.clear();
        m_processedCount = 0;
        m_showDeveloperCacheWarning = false;
        m_showNestedLinkWarning = false;
        m_selectedDrive.clear();
        m_suggestedPath.clear();
        m_customPath.clear();
        m_sameDrivePaths.clear();
        // Emptied before the probe starts, so that drives from an earlier opening are not offered
        // while the answer is awaited.
        setDrives({});
        emit stateChanged();
        emit destinationChanged();
    }
    loadDrives();
    measureTotal();
}

void MoveAndLinkSheetModel::measureTotal()
{
    // Measuring a big folder takes a while: it runs beside the window.
    const Latest::Ticket measure = m_measures.next();
    // -1 marks a total not yet known, which keeps it apart from a real total of 0.
    m_totalSize = -1;
    emit totalSizeChanged();
    // The worker sums its own copy, since setFiles may replace m_files in the meantime.
    const QStringList files = m_files;
    runInBackground(
        this,
        [files] {
            qint64 total = 0;
            for (const QString& f : files)
                total += LinkUtils::calculateTotalSize(f);
            return total;
        },
        measure.ifCurrent([this](qint64 total) {
            m_totalSize = total;
            emit totalSizeChanged();
        }));
}

void MoveAndLinkSheetModel::loadDrives()
{
    // Behind a question still out nothing spins: the sheet says the drives
    // do not answer until they do.
    m_loadingDrives = !m_driveQuestion.isLate();
    emit drivesChanged();
    // Every probe writes a test file: a sleeping drive wakes up slowly.
    m_driveQuestion.ask([lister = volumeLister, files = m_files] {
        DriveListing listing;
        // The startup disk mounted a second time is no place to move to.
        const QString startup = Volumes::startupDiskName();
        for (const QString& path : lister ? lister() : QStringList()) {
            // Compared by the last part of the mount point: with a startup disk called System,
            // /media/System is skipped.
            if (QFileInfo(path).fileName() == startup)
                continue;
            // A path whose probe gives nothing is left out, while a drive that is only read-only
            // stays in the list with its reason.
            if (auto h = LinkUtils::checkDriveHealth(path)) {
                listing.found << *h;
                if (onItemsDrive(files, path))
                    listing.sameDrive.insert(path);
            }
        }
        return listing;
    });
}

void MoveAndLinkSheetModel::showDrives(const DriveListing& listing)
{
    const QList<DriveHealth>& found = listing.found;
    m_loadingDrives = false;
    // Stored before setDrives emits, so a handler that reads the same-drive warning then sees both
    // parts of one listing.
    m_sameDrivePaths = listing.sameDrive;
    setDrives(found);
    // A drive the probe could not write to is never proposed.
    const auto writable = std::find_if(found.begin(), found.end(), [](const DriveHealth& d) { return d.isWritable; });
    // The first writable drive in listing order is selected. With none, selection and path are
    // left as they are.
    if (writable != found.end()) {
        m_selectedDrive = writable->path;
        updateSuggestedPath();
        emit destinationChanged();
    }
}

void MoveAndLinkSheetModel::setDrives(QList<DriveHealth> drives)
{
    m_drives = std::move(drives);
    emit drivesChanged();
}

void MoveAndLinkSheetModel::selectDrive(const QString& path)
{
    // Picking a read-only drive leaves the earlier choice standing. A path that is not in the list
    // is taken as given.
    for (const DriveHealth& d : m_drives)
        if (d.path == path && !d.isWritable)
            return;
    clearReadOnlyNotice();
    m_selectedDrive = path;
    updateSuggestedPath();
    emit destinationChanged();
}

void MoveAndLinkSheetModel::updateSuggestedPath()
{
    if (m_selectedDrive.isEmpty() || m_files.isEmpty())
        return;
    // Only the first item shapes the suggestion; the others follow into the same folder.
    const QString suggestion = service().suggestedDestination(m_files.first(), m_selectedDrive);
    if (suggestion.isEmpty()) {
        m_suggestedPath.clear();
        // Shows what is wrong with the base folder's name; when nothing is, the empty text clears
        // the notice.
        m_error = LinkService::baseFolderNameProblem(service().baseFolderName()).value_or(QString());
        emit stateChanged();
        emit destinationChanged();
        return;
    }
    m_suggestedPath = suggestion;
    // One item gets a full path including its name, several get only the folder. With a suggestion
    // of /mnt/d/Base/a.mov and two files the path becomes /mnt/d/Base, and moveNext adds each
    // name.
    m_customPath = m_files.size() >= 2 ? QFileInfo(suggestion).absolutePath() : suggestion;
    emit destinationChanged();
}

void MoveAndLinkSheetModel::resetPath()
{
    if (m_suggestedPath.isEmpty())
        return;
    // Follows the same one-or-several rule as updateSuggestedPath, by the number of items chosen
    // now.
    setCustomPath(m_files.size() >= 2 ? QFileInfo(m_suggestedPath).absolutePath() : m_suggestedPath);
}

void MoveAndLinkSheetModel::chooseCustomFolder(const QString& pathOrUrl)
{
    const QString path = QDir::cleanPath(Paths::fromUrlOrPath(pathOrUrl));
    if (path.isEmpty())
        return;
    // A folder already in the list is neither probed nor listed a second time: its stored answer
    // decides.
    for (const DriveHealth& d : m_drives) {
        if (d.path == path) {
            if (!d.isWritable)
                refuseFolder(path);
            else
                selectDrive(path);
            return;
        }
    }
    const QStringList files = m_files;
    // Both checks reach out to the drive, so they run in the background and come back as one pair.
    runInBackground(
        this, [path, files] { return std::pair(LinkUtils::checkDriveHealth(path), onItemsDrive(files, path)); },
        [this, path](const std::pair<std::optional<DriveHealth>, bool>& result) {
            const auto& [probe, same] = result;
            if (same)
                m_sameDrivePaths.insert(path);
            DriveHealth d;
            d.path = path;
            d.name = QFileInfo(path).fileName();
            d.totalSpace = probe ? probe->totalSpace : 0;
            d.freeSpace = probe ? probe->freeSpace : 0;
            // A probe without a result is not taken as a refusal: the folder is listed with zero
            // sizes and can still be chosen.
            d.isWritable = probe ? probe->isWritable : true;
            d.isExternal = true;
            d.mountPoint = probe ? probe->mountPoint : QString();
            QList<DriveHealth> drives = m_drives;
            drives << d;
            setDrives(drives);
            // Listed with its reason, but not chosen: nothing can be written there.
            if (!d.isWritable) {
                refuseFolder(path);
                return;
            }
            clearReadOnlyNotice();
            m_selectedDrive = path;
            // The chosen folder is used directly, without the suggested layout: a.mov into
            // /mnt/d/Clips becomes /mnt/d/Clips/a.mov, while several items keep /mnt/d/Clips.
            m_customPath = m_files.size() == 1 ? Paths::join(path, QFileInfo(m_files.first()).fileName()) : path;
            emit destinationChanged();
        });
}

void MoveAndLinkSheetModel::refuseFolder(const QString& folder)
{
    // The user asked for that folder and no other: the drive chosen before
    // is let go too, so no banner calls the destination writable beside the
    // notice, and nothing moves until the user chooses again.
    m_selectedDrive.clear();
    m_customPath.clear();
    emit destinationChanged();
    sayReadOnly(folder);
}

void MoveAndLinkSheetModel::sayReadOnly(const QString& folder)
{
    m_error = LinkError{LinkError::Kind::externalDriveReadOnly,
                        QStringLiteral("\"%1\" cannot be written to. Choose another folder.")
                            .arg(NameText::oneLine(QFileInfo(folder).fileName()))}
                  .message();
    emit stateChanged();
}

void MoveAndLinkSheetModel::clearReadOnlyNotice()
{
    // The notice is recognised by its prefix, taken from the same kind with an empty detail.
    // Errors with another beginning stay, and the test works only while the detail comes last in
    // that message.
    if (!m_error.startsWith(LinkError{LinkError::Kind::externalDriveReadOnly, {}}.message()))
        return;
    m_error.clear();
    emit stateChanged();
}

bool MoveAndLinkSheetModel::containsDeveloperCache() const
{
    // A plain substring match anywhere in the path; one matching item raises the question for the
    // whole selection.
    for (const QString& f : m_files)
        for (const QString& fragment : developerCachePaths)
            if (f.contains(fragment))
                return true;
    return false;
}

void MoveAndLinkSheetModel::start()
{
    if (m_files.isEmpty() || !canStart())
        return;
    // The nested-link question comes first. moveAnyway and restoreNext ask about the cache
    // afterwards, so an item that calls for both questions gets them in turn.
    if (!service().checkForNestedLinks(m_files.first()).isEmpty())
        setShowNestedLinkWarning(true);
    else if (containsDeveloperCache())
        setShowDeveloperCacheWarning(true);
    else
        performMoveAndLink();
}

void MoveAndLinkSheetModel::moveAnyway()
{
    setShowNestedLinkWarning(false);
    if (containsDeveloperCache())
        setShowDeveloperCacheWarning(true);
    else
        performMoveAndLink();
}

void MoveAndLinkSheetModel::performMoveAndLink()
{
    if (m_customPath.isEmpty() || m_files.isEmpty())
        return;
    m_isMoving = true;
    m_error.clear();
    m_processedCount = 0;
    emit stateChanged();
    // The batch keeps its own items and destination: closing the sheet (which
    // empties its list) or editing the path must not change a running batch.
    m_batchFiles = m_files;
    m_batchListed = m_listed;
    m_batchPath = m_customPath;
    // The drive as it was when probed: if it has gone since, its mount point
    // is only a folder of the startup disk and nothing may be written there.
    m_batchVolume.clear();
    // The volume is recorded only when the path lies on the selected drive. A path typed elsewhere
    // leaves it empty, and the service is then given no mount point for the batch.
    for (const DriveHealth& d : m_drives)
        if (d.path == m_selectedDrive && Paths::isSameOrInside(m_batchPath, d.mountPoint))
            m_batchVolume = d.mountPoint;
    Console::line(QStringLiteral("[MoveAndLink] Starting batch move for %1 files to: %2")
                      .arg(m_batchFiles.size())
                      .arg(m_batchPath));
    moveNext(0, 0, {});
}

// Handles one item per call; the next call comes from the callback of the one before, so moves do
// not overlap. Successes and failures travel as arguments, and an index equal to the item count
// ends the batch.
void MoveAndLinkSheetModel::moveNext(int index, int successes, QStringList failures)
{
    const int n = static_cast<int>(m_batchFiles.size());
    if (index >= n) {
        finishBatch(successes, failures);
        return;
    }
    const QString file = m_batchFiles.at(index);
    const QString name = QFileInfo(file).fileName();
    Console::line(QStringLiteral("[MoveAndLink] Processing file %1/%2: %3").arg(index + 1).arg(n).arg(name));
    // A single item takes the path as its complete destination, so it can get a new name on the
    // way. Several have their own names added to the folder.
    const QString destination = n == 1 ? m_batchPath : Paths::join(m_batchPath, name);
    Console::line(QStringLiteral("[MoveAndLink] Destination: ") + destination);
    service().moveAndLink(m_batchListed.at(index), destination, m_batchVolume, this,
                          [this, index, successes, failures, name, n](const Result<LinkedFile, LinkError>& r) mutable {
                              if (r.ok()) {
                                  ++successes;
                                  ++m_processedCount;
                                  emit stateChanged();
                                  Console::line(QStringLiteral("[MoveAndLink] ✓ Successfully moved: ") + name);
                              } else {
                                  const QString entry = name + QStringLiteral(": ") + r.error().message();
                                  Console::line(QStringLiteral("[MoveAndLink] ✗ Failed: ") + entry);
                                  failures << entry;
                                  // The drive went away: the other items stay where they are.
                                  if (r.error().kind == LinkError::Kind::driveNotConnected) {
                                      // If the third of 5 items finds the drive gone, index is 2
                                      // and the text reads "2 more not moved".
                                      if (index + 1 < n)
                                          failures << QStringLiteral("%1 more not moved").arg(n - index - 1);
                                      finishBatch(successes, failures);
                                      return;
                                  }
                              }
                              // Other failures are only noted: the batch goes on with the next
                              // item.
                              moveNext(index + 1, successes, failures);
                          });
}

void MoveAndLinkSheetModel::finishBatch(int successes, const QStringList& failures)
{
    const int n = static_cast<int>(m_batchFiles.size());
    Console::line(QStringLiteral("[MoveAndLink] Batch complete: %1/%2 succeeded").arg(successes).arg(n));
    // When nothing moved, the batch has no new link whose saving must be awaited, so the report
    // goes out at once.
    if (successes == 0) {
        reportBatch(successes, failures, {});
        return;
    }
    // The result waits for the list of linked items: a link it does not
    // hold is not reported as done.
    service().registry().whenSaved(this, [this, successes, failures](const QString& failure) {
        reportBatch(successes, failures, failure);
    });
}

void MoveAndLinkSheetModel::reportBatch(int successes, const QStringList& failures, const QString& registryFailure)
{
    m_isMoving = false;
    // Posted even when the registry was not saved, because the files have moved all the same.
    if (successes > 0)
        NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
    // Tested first: failures of single items are folded into this text, so neither kind of problem
    // hides the other.
    if (!registryFailure.isEmpty()) {
        // The items moved, but the user must hear that their list was not
        // written: the sheet stays open with the reason.
        m_error = QStringLiteral("Moved %1 files. ").arg(successes) +
                  (failures.isEmpty() ? QString()
                                      : QStringLiteral("Failed: ") + failures.join(QStringLiteral(", ")) +
                                            QStringLiteral("\n\n")) +
                  registryFailure;
        completeLater(partialDelayMs, false);
    } else if (failures.isEmpty()) {
        m_showSuccess = true;
        completeLater(successDelayMs, true);
    } else if (successes == 0) {
        // No completion is scheduled when nothing moved: completed is not emitted, and the error
        // stays on a sheet that can be used again.
        m_error = QStringLiteral("Failed to move all files: ") + failures.join(QStringLiteral(", "));
        emit stateChanged();
    } else {
        m_error = QStringLiteral("Moved %1 files. Failed: ").arg(successes) + failures.join(QStringLiteral(", "));
        // A partial success still emits completed after the delay, but without the request to
        // close, so the failures can be read.
        completeLater(partialDelayMs, false);
    }
}

void MoveAndLinkSheetModel::completeLater(int delayMs, bool dismiss)
{
    // Marks the time between the report and the completed signal, when m_isMoving is already
    // false.
    m_completionPending = true;
    emit stateChanged();
    // With this as the timer's context, the call is dropped if the sheet is destroyed during the
    // delay.
    QTimer::singleShot(delayMs, this, [this, dismiss] {
        emit completed();
        if (dismiss)
            emit dismissRequested();
        // Cleared after the signals, so a directly connected handler still finds the completion
        // pending.
        m_completionPending = false;
        emit stateChanged();
    });
}

void MoveAndLinkSheetModel::restoreLinkedFilesAndProceed()
{
    if (m_files.isEmpty())
        return;
    setShowNestedLinkWarning(false);
    m_isMoving = true;
    m_error.clear();
    m_processedCount = 0;
    emit stateChanged();
    const QString first = m_files.first();
    QList<LinkedFile> entries;
    // Matched by the original path, so a link in place of the item itself counts as well as one
    // deeper inside it.
    for (const LinkedFile& f : service().linkedFiles())
        if (Paths::isSameOrInside(f.originalPath, first))
            entries << f;
    // Only links held by the service can be brought back. With none under the item there is
    // nothing to restore and the move starts at once.
    if (entries.isEmpty()) {
        m_isMoving = false;
        emit stateChanged();
        performMoveAndLink();
        return;
    }
    restoreNext(entries, static_cast<int>(entries.size()), 0, {});
}

// Takes one entry per call and continues from the callback, as moveNext does; total stays fixed
// while the queue shrinks. A failed restore does not stop the remaining ones, but it does stop the
// move that would follow.
void MoveAndLinkSheetModel::restoreNext(QList<LinkedFile> queue, int total, int restored, QStringList failed)
{
    if (queue.isEmpty()) {
        m_isMoving = false;
        if (restored > 0) {
            NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
            // The items brought back now lie inside what is about to move.
            measureTotal();
        }
        // At most three names are shown: with 5 failures the first three are listed, followed by
        // "...".
        if (!failed.isEmpty()) {
            m_error = QStringLiteral("Failed to restore %1 of %2 files: ").arg(failed.size()).arg(total) +
                      failed.mid(0, 3).join(QStringLiteral(", ")) +
                      (failed.size() > 3 ? QStringLiteral("...") : QString()) +
                      QStringLiteral("\n\nPlease restore these manually from Linked Files & Folders before retrying.");
            emit stateChanged();
            return;
        }
        emit stateChanged();
        // Restoring has settled the nested-link question, so only the one about caches can still
        // come before the move.
        if (containsDeveloperCache())
            setShowDeveloperCacheWarning(true);
        else
            performMoveAndLink();
        return;
    }
    const LinkedFile next = queue.takeFirst();
    service().restore(next, false, this,
                      [this, next, queue, total, restored, failed](const Result<void, QString>& r) mutable {
                          if (r.ok()) {
                              ++restored;
                              // Counts restored items during this phase; performMoveAndLink sets
                              // it back to 0 before it counts moved ones.
                              m_processedCount = restored;
                              emit stateChanged();
                          } else {
                              failed << next.fileName;
                              Console::line(QStringLiteral("Failed to restore %1: %2").arg(next.fileName, r.error()));
                          }
                          restoreNext(queue, total, restored, failed);
                      });
}

} // namespace kv
