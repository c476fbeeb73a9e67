/*
 * Runs the mapping step in two asynchronous chains, a scan that fills the candidate list and
 * target drive, and a run that moves the selected folders one at a time. Each chain carries a
 * ticket, and a callback whose ticket is no longer current changes nothing. startMapping() checks
 * the target, performMapping() fixes the list, and mapNext() calls itself after each finished move
 * until the list is done or failRun() ends it. Sandbox mode goes through the same states with
 * timers in place of measuring and moving.
 */
#include "Settings/StorageMappingViewModel.h"

#include "Linking/LinkService.h"
#include "Format/ByteFormat.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace kv {

StorageMappingViewModel::StorageMappingViewModel(QObject* parent) : QObject(parent)
{
    // The sandbox lists made-up folders on a made-up drive: a switch of it
    // lists the candidates again.
    connect(&Settings::shared(), &Settings::isMappingSandboxModeChanged, this,
            &StorageMappingViewModel::scanForCandidates);
}

// A service set from outside wins over the shared one; it is not owned here and must outlive its
// use.
LinkService& StorageMappingViewModel::linkService() const
{
    return m_linkService ? *m_linkService : LinkService::shared();
}

QVariantList StorageMappingViewModel::candidatesList() const
{
    QVariantList out;
    for (const StorageMapping::Candidate& c : m_candidates)
        out << QVariantMap{{QStringLiteral("name"), c.name},
                           {QStringLiteral("path"), c.path},
                           {QStringLiteral("icon"), c.icon},
                           {QStringLiteral("sizeText"), ByteFormat::file(c.size)},
                           {QStringLiteral("isSelected"), c.isSelected}};
    return out;
}

QString StorageMappingViewModel::targetFreeText() const
{
    // A target whose volume gave no figures (a drive that is not plugged in) shows none.
    if (!m_target || m_target->totalSpace <= 0)
        return QString();
    return ByteFormat::file(m_target->freeSpace) + QStringLiteral(" available");
}

QString StorageMappingViewModel::totalReclaimText() const
{
    return QStringLiteral("Total to reclaim: ") + ByteFormat::file(totalReclaimSize());
}

bool StorageMappingViewModel::canStart() const
{
    // An empty list also counts as nothing selected, so the step cannot start before a scan has
    // found a folder.
    if (std::none_of(m_candidates.begin(), m_candidates.end(), [](const auto& c) { return c.isSelected; }))
        return false;
    // The sandbox moves nothing, so the space rule does not hold it back.
    return isSandboxMode() || !spaceRuleFails();
}

bool StorageMappingViewModel::isSandboxMode() const { return Settings::shared().isMappingSandboxMode(); }

void StorageMappingViewModel::scanForCandidates()
{
    // Taking a new ticket makes the result of a scan still under way stale, so the latest request
    // decides what is listed even when an older one finishes later.
    const Latest::Ticket scan = m_scans.next();
    m_scanning = true;
    emit stateChanged();
    if (isSandboxMode()) {
        QTimer::singleShot(m_sandboxScanMs, this, [this, scan] {
            // A stale timer leaves the scanning flag alone as well: the newer scan set it and will
            // clear it.
            if (!scan.isCurrent())
                return;
            m_target = StorageMapping::sandboxDrive();
            m_candidates = StorageMapping::sandboxCandidates();
            m_scanning = false;
            emit candidatesChanged();
            emit stateChanged();
        });
        return;
    }
    // The target and folders are read here and copied into the background work, which therefore
    // touches no member of this object.
    const QString target = Settings::shared().tetherfoldTarget();
    const QList<StorageMapping::Folder> folders = m_folders.value_or(StorageMapping::homeFolders());
    runInBackground(
        this,
        [target, folders] {
            // No target, no drive to describe: the step refuses to map instead.
            std::optional<DriveHealth> health;
            if (!target.trimmed().isEmpty())
                health = LinkUtils::checkDriveHealth(target);
            QList<StorageMapping::Candidate> found =
                StorageMapping::scan(folders, [](const QString& p) { return LinkUtils::calculateTotalSize(p); });
            return std::pair(std::move(health), std::move(found));
        },
        scan.ifCurrent(
            [this](const std::pair<std::optional<DriveHealth>, QList<StorageMapping::Candidate>>& result) {
                // The drive and the list are replaced together before the signals go out, so the
                // space rule compares figures of the same scan.
                m_target = result.first;
                m_candidates = result.second;
                m_scanning = false;
                emit candidatesChanged();
                emit stateChanged();
            }));
}

void StorageMappingViewModel::setSelected(int index, bool selected)
{
    // An index outside the list is ignored, and an unchanged selection sends no signal.
    if (index < 0 || index >= m_candidates.size() || m_candidates[index].isSelected == selected)
        return;
    m_candidates[index].isSelected = selected;
    emit candidatesChanged();
}

void StorageMappingViewModel::startMapping()
{
    // A second start during a run is ignored; it would replace the list and the ticket of the run
    // in progress.
    if (m_mapping)
        return;
    QList<StorageMapping::Candidate> selected;
    for (const StorageMapping::Candidate& c : m_candidates)
        if (c.isSelected)
            selected << c;
    if (selected.isEmpty())
        return;
    // A real run must pass two checks before anything moves: the target may not overlap a selected
    // folder, and its drive must be connected. Either failure raises an error and leaves the state
    // as it was.
    if (!isSandboxMode()) {
        const QString target = Settings::shared().tetherfoldTarget();
        if (const auto why = StorageMapping::refusal(target, selected)) {
            emit errorRaised(*why);
            return;
        }
        const auto volume = StorageMapping::targetVolume(target);
        if (!volume) {
            emit errorRaised(volume.error());
            return;
        }
        // Kept for the whole run, so a change of the target setting halfway does not send the
        // remaining folders elsewhere.
        m_runTarget = target;
        m_runVolume = volume.value();
    }
    performMapping(selected);
}

void StorageMappingViewModel::performMapping(const QList<StorageMapping::Candidate>& selected)
{
    // A copy of the selection: a rescan or a changed check mark alters m_candidates but not the
    // folders of this run or their count.
    m_run = selected;
    m_mapping = true;
    m_progress = 0;
    emit stateChanged();
    mapNext(0, m_runs.next());
}

void StorageMappingViewModel::mapNext(int index, const Latest::Ticket& run)
{
    if (!run.isCurrent())
        return;
    const int n = static_cast<int>(m_run.size());
    // Reached after the last folder has advanced the index, so mappingFinished() means that no
    // move failed.
    if (index >= n) {
        m_mapping = false;
        emit stateChanged();
        emit mappingFinished();
        return;
    }
    const StorageMapping::Candidate c = m_run[index];
    // Runs once the folder at index is done and starts the next one, which keeps moves strictly
    // one after another. With four folders, progress goes 0.25, 0.5, 0.75, 1.
    auto advance = [this, index, n, run] {
        m_progress = double(index + 1) / double(n);
        emit stateChanged();
        mapNext(index + 1, run);
    };
    const bool sandbox = isSandboxMode();
    m_message = sandbox ? QStringLiteral("Simulating: %1...").arg(c.name) : QStringLiteral("Moving %1...").arg(c.name);
    emit stateChanged();
    if (sandbox) {
        QTimer::singleShot(m_sandboxMoveMs, this, advance);
        return;
    }
    // Checked again at the moment of the move: a folder that became a link
    // since the scan is never moved a second time.
    if (QFileInfo(c.path).isSymLink()) {
        failRun(QStringLiteral("%1 is already a link to another drive and was not moved again.").arg(c.name));
        return;
    }
    const QString destination = linkService().suggestedDestination(c.path, m_runTarget);
    // An empty destination ends the run before the service is asked to move anything for this
    // folder.
    if (destination.isEmpty()) {
        failRun(QStringLiteral("%1 could not be moved: the folder name for linked files on the target cannot be used.")
                    .arg(c.name));
        return;
    }
    // A drive that goes away ends the run there: LinkService refuses to write
    // into the folder the drive leaves behind on the startup disk.
    linkService().moveAndLink(c.path, destination, m_runVolume, this,
                              [this, c, advance, run](const Result<LinkedFile, LinkError>& r) {
                                  // The answer can arrive after a newer run has begun; it must
                                  // then neither advance nor fail that run.
                                  if (!run.isCurrent())
                                      return;
                                  if (!r) {
                                      Console::line(QStringLiteral("Failed to map %1: %2").arg(c.name, r.error().message()));
                                      failRun(r.error().message());
                                      return;
                                  }
                                  // Posted after each moved folder rather than at the end, so
                                  // listeners hear of the moves already made even if a later one
                                  // fails.
                                  NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
                                  advance();
                              });
}

void StorageMappingViewModel::failRun(const QString& message)
{
    // The run stops here without calling mapNext() again, so the folders after the failed one stay
    // where they are. Nothing already moved is undone. The flag is cleared before the error goes
    // out, so a listener already sees the run as ended.
    m_mapping = false;
    emit stateChanged();
    emit errorRaised(message);
    // Folders moved before the failure are links now: the list shows what is
    // left to move, so a second run never touches a moved folder again.
    scanForCandidates();
}

} // namespace kv
