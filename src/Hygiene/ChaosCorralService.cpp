/*
 * Moves the visible top-level items of Downloads into a dated folder on the configured drive and
 * leaves a link, or else a text note, in Downloads that leads there. corralDownloads checks the
 * target and the demo guard on the calling thread, then a worker lists, measures and moves, and
 * reaches the service's state through functions posted to the mailbox. A journal record stays open
 * from before the archive folder is made until the moves are over. recoverInterrupted goes through
 * the records still pending and restores a missing way back, using the same helpers as the run
 * itself.
 */
#include "Hygiene/ChaosCorralService.h"
#include "Platform/SettingsKeys.h"

#include "Cleanup/FileMove.h"
#include "Demo/DemoMode.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Files/FileWalker.h"
#include "Files/Journal.h"
#include "Files/SafeFile.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Platform/Volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv {

namespace {

// Both prefixes also serve to recognise the links of earlier runs in visibleItems; with a changed
// prefix, links already in Downloads would be archived like ordinary items.
const QString kLinkPrefix = QStringLiteral("📂 ");
const QString kFolderPrefix = QStringLiteral("Archived_Downloads_");

// Codes 1 to 5 come from the checks before the worker starts, 6 to 9 from the worker. Code 9
// stands both for a run that moved nothing for want of a link and for one that left items behind;
// failedItems is filled in the second case.
CorralError error(int code, const QString& message)
{
    CorralError e;
    e.code = code;
    e.message = message;
    return e;
}

// A folder under the usual places where drives are mounted, that sits on the
// startup file system, is a drive that is not plugged in.
bool looksUnmounted(const QString& target)
{
    if (!Volumes::isUnderDriveMountFolder(target))
        return false;
    // With no drive mounted there, the folder belongs to the root volume, and archiving into it
    // would fill the startup disk. A volume that cannot be determined counts as unmounted too.
    const std::optional<MountedVolume> v = Volumes::volumeFor(target);
    return !v || v->isRoot;
}

// Written into each record and compared in recoverInterrupted; records pending under another kind
// are passed over there.
const QString kJournalKind = QStringLiteral("corral");

// The names as the file system stores them (Paths::fromNative), so a name
// that is not UTF-8 moves like any other.
QStringList visibleItems(const QString& downloads, QString* failure)
{
    // An empty list alone may just mean an empty Downloads folder, so each failure also sets the
    // text that the caller tests.
    if (!QFileInfo(downloads).isDir()) {
        *failure = QStringLiteral("The Downloads folder does not exist.");
        return {};
    }
    const FolderListing listing = FileWalker::list(downloads, true);
    if (!listing.ok()) {
        *failure = QStringLiteral("The Downloads folder cannot be read (%1).").arg(listing.errorText());
        return {};
    }
    QStringList names;
    for (const FolderEntry& e : listing.entries) {
        // Dot files and the links left by earlier runs stay where they are.
        const QString name = e.fileName();
        if (name.startsWith(QLatin1Char('.')) || name.startsWith(kLinkPrefix + kFolderPrefix))
            continue;
        names << name;
    }
    names.sort();
    return names;
}

// The way from Downloads to `archive`: a link named after it, else a note
// beside it. An earlier run of the same minute may have left the link.
QString leaveWayBack(const QString& downloads, const QString& archive)
{
    const QString folderName = QFileInfo(archive).fileName();
    const QString linkBase = ChaosCorralService::linkName(folderName);
    QString link = QDir(downloads).filePath(linkBase);
    // Both tests are needed: exists() follows a link and says false when its target is gone, while
    // isSymLink() still sees the name as taken. Taken names lead to "… 2", then "… 3".
    for (int n = 2; QFileInfo(link).isSymLink() || QFileInfo::exists(link); ++n) {
        // A link that already leads to this archive is reused, so calling this again for the same
        // archive adds no second one.
        if (QFileInfo(link).symLinkTarget() == QFileInfo(archive).absoluteFilePath())
            return link;
        link = QDir(downloads).filePath(linkBase + QStringLiteral(" %1").arg(n));
    }
    if (QFile::link(archive, link))
        return link;
    // Replaced whole: a link at the note's name is never written through.
    const QString note = QDir(downloads).filePath(folderName + QStringLiteral(" - where it went.txt"));
    if (SafeFile::replaceWhole(note, QStringLiteral("Your Downloads were archived to:\n%1\n").arg(archive).toUtf8()))
        return note;
    // Empty means that neither link nor note could be left; the run then moves nothing, and
    // recovery keeps its record.
    return {};
}

// Links are matched by their target, not their name, so a numbered link counts as well; the note
// is matched by its name.
bool hasWayBack(const QString& downloads, const QString& archive)
{
    const QString target = QFileInfo(archive).absoluteFilePath();
    for (const FolderEntry& e : FileWalker::list(downloads).entries)
        if (e.isSymlink && QFileInfo(e.path).symLinkTarget() == target)
            return true;
    return QFileInfo::exists(
        QDir(downloads).filePath(QFileInfo(archive).fileName() + QStringLiteral(" - where it went.txt")));
}

struct RunResult {
    bool ok = true;
    CorralError error;
};

} // namespace

ChaosCorralService& ChaosCorralService::shared()
{
    static ChaosCorralService instance;
    return instance;
}

QString ChaosCorralService::archiveFolderName(const QDateTime& when)
{
    // The name stops at the minute: runs started at 14:05:10 and 14:05:50 both end in "_14-05" and
    // share one archive folder.
    return kFolderPrefix + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm"));
}

QString ChaosCorralService::linkName(const QString& archiveFolderName) { return kLinkPrefix + archiveFolderName; }

void ChaosCorralService::setCorrailing(bool on)
{
    if (on == m_isCorrailing)
        return;
    m_isCorrailing = on;
    emit isCorrailingChanged();
}

void ChaosCorralService::setStatusMessage(const QString& text)
{
    if (text == m_statusMessage)
        return;
    m_statusMessage = text;
    emit statusMessageChanged();
}

void ChaosCorralService::corralDownloadsFromScreen()
{
    corralDownloads([this](const Result<void, CorralError>& r) {
        emit corralFinished(r.ok(), r.ok() ? QStringLiteral("Downloads archived.") : r.error().message);
    });
}

void ChaosCorralService::corralDownloads(const Completion& completion)
{
    // Failures up to the demo guard call completion directly, before this method returns and
    // without isCorrailing ever turning true. Outcomes of the worker arrive later, through the
    // mailbox.
    const QString target = UserDefaults::standard().string(SettingsKeys::tetherfoldTarget).trimmed();
    if (target.isEmpty()) {
        completion(Result<void, CorralError>::failure(error(1, QStringLiteral("No Tetherfold Target Drive configured."))));
        return;
    }
    const QFileInfo targetInfo(target);
    if (!targetInfo.isDir()) {
        completion(Result<void, CorralError>::failure(
            error(2, QStringLiteral("The target drive is not available: %1 does not exist.").arg(target))));
        return;
    }
    if (looksUnmounted(QDir::cleanPath(targetInfo.absoluteFilePath()))) {
        completion(Result<void, CorralError>::failure(
            error(3, QStringLiteral("The target drive is not mounted: %1.").arg(target))));
        return;
    }
    if (!targetInfo.isWritable()) {
        completion(Result<void, CorralError>::failure(
            error(4, QStringLiteral("The target drive cannot be written to: %1.").arg(target))));
        return;
    }
    if (!DemoSafe::allowDestructiveAction(QStringLiteral("Corral Downloads"))) {
        completion(Result<void, CorralError>::failure(
            error(5, QStringLiteral("Archiving Downloads is not available while demo data is shown."))));
        return;
    }
    const QString downloads = Paths::downloads();
    setCorrailing(true);
    setStatusMessage(QStringLiteral("Preparing Archive..."));

    // Taken before the worker starts, so the folder carries the minute of the request even if the
    // worker begins later.
    const QDateTime started = QDateTime::currentDateTime();
    const Mailbox mailbox(this);
    // The worker reports each outcome itself, through the mailbox.
    runInBackground(this, [this, mailbox, target, downloads, started, completion] {
        const auto post = [this, mailbox](std::function<void(ChaosCorralService&)> f) {
            mailbox.post([this, f] { f(*this); });
        };
        // Captures by reference, which holds because it is called only while the worker's body
        // runs. The posted function runs later and therefore copies the error and the completion.
        // The busy flag is cleared first, so completion already sees the service idle.
        const auto fail = [&](const CorralError& e) {
            post([completion, e](ChaosCorralService& s) {
                s.setCorrailing(false);
                completion(Result<void, CorralError>::failure(e));
            });
        };

        QString listFailure;
        // Listed before the link or note is made, so this run's own way back is not among the
        // items to move.
        const QStringList items = visibleItems(downloads, &listFailure);
        if (!listFailure.isEmpty())
            return fail(error(6, listFailure));

        const QString folderName = archiveFolderName(started);
        const QString archive = QDir(target).filePath(QStringLiteral("Tetherfold_Archives/Downloads/") + folderName);

        // Room: what crosses to another file system must fit.
        const std::optional<Volumes::Space> space = Volumes::spaceOf(target);
        const std::optional<MountedVolume> from = Volumes::volumeFor(downloads);
        const std::optional<MountedVolume> to = Volumes::volumeFor(target);
        // Moves within one volume need no extra room, so the sum is skipped there. If either
        // volume is unknown the check is made anyway; if the free space is unknown it cannot be
        // made and the run goes on.
        if (space && (!from || !to || from->mountPoint != to->mountPoint)) {
            qint64 needed = 0;
            for (const QString& name : items)
                needed += FileWalker::logicalSize(QDir(downloads).filePath(name));
            if (needed > space->available)
                return fail(error(7, QStringLiteral("The target drive has not enough free space for the Downloads folder.")));
        }
        // Recorded before anything is written, so that a run cut short is
        // finished at the next start: the way back to what moved is left.
        JournalRecord record(kJournalKind, {{QStringLiteral("name"), QStringLiteral("Downloads")},
                                            {QStringLiteral("downloads"), downloads},
                                            {QStringLiteral("target"), target},
                                            {QStringLiteral("archive"), archive}});
        if (const auto noted = record.step(QStringLiteral("creating")); !noted.ok())
            return fail(error(8, QStringLiteral("The archive couldn’t be recorded in progress (%1), so nothing was "
                                                "moved.")
                                     .arg(noted.error())));
        // mkpath also succeeds when the folder exists, so a second run in the same minute adds to
        // the first one's archive.
        if (!QDir().mkpath(archive)) {
            record.finish();
            return fail(error(8, QStringLiteral("The archive folder could not be created on the target drive.")));
        }
        // The way back is left before the first item moves, so that
        // whatever lands in the archive can be found from Downloads.
        record.step(QStringLiteral("linking"));
        const QString wayBack = leaveWayBack(downloads, archive);
        if (wayBack.isEmpty()) {
            // rmdir removes a folder only when it is empty, so an archive already filled by a run
            // of the same minute stays.
            QDir().rmdir(archive);
            record.finish();
            return fail(error(9, QStringLiteral("No link to the archive could be left in Downloads, so nothing was "
                                                "moved.")));
        }

        QStringList failed;
        QStringList reasons;
        int moved = 0;
        for (int i = 0; i < items.size(); ++i) {
            const QString name = items[i];
            const QString text = QStringLiteral("Archiving %1/%2: %3").arg(i + 1).arg(items.size()).arg(name);
            post([text](ChaosCorralService& s) { s.setStatusMessage(text); });
            // Counted from 1 like the status text: the first of 12 items is recorded as 1 and
            // shown as "1/12".
            record.step(QStringLiteral("moving"), {{QStringLiteral("item"), i + 1}});
            // A failed move does not end the loop; the item is noted with its reason and the next
            // one is tried.
            const Result<QString, QString> r = moveIntoFolder(Paths::join(downloads, name), archive);
            if (r.ok()) {
                ++moved;
            } else {
                failed << name;
                reasons << name + QStringLiteral(": ") + r.error();
            }
        }

        if (moved > 0)  // space left the startup disk: the disk figures follow
            post([](ChaosCorralService&) { NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged); });

        // Closed even when items failed: the way back exists and the caller is told what stayed,
        // so nothing is left for recovery to do.
        record.finish();

        // An empty Downloads folder ends here as a success too, with an empty archive and a link
        // to it.
        if (failed.isEmpty()) {
            post([completion](ChaosCorralService& s) {
                s.setCorrailing(false);
                completion(Result<void, CorralError>::success());
            });
            return;
        }
        // failedItems holds the bare names for the program, the message the reasons for the
        // reader. With 12 items and 3 failures it opens with "Moved 9 of 12 items" and ends with
        // three lines of reasons.
        CorralError e;
        e.code = 9;
        e.failedItems = failed;
        QStringList lines;
        lines << QStringLiteral("Moved %1 of %2 items to %3.").arg(moved).arg(items.size()).arg(archive);
        lines << QStringLiteral("These stayed in Downloads:") << reasons;
        e.message = lines.join(QLatin1Char('\n'));
        fail(e);
    }, [] {});
}

QStringList ChaosCorralService::recoverInterrupted()
{
    QStringList told;
    for (JournalRecord r : JournalRecord::pending()) {
        if (r.kind() != kJournalKind)
            continue;
        const QString downloads = r.text(QStringLiteral("downloads"));
        const QString archive = r.text(QStringLiteral("archive"));
        // Without both paths nothing can be restored, so the record is dropped instead of turning
        // up at each start.
        if (archive.isEmpty() || downloads.isEmpty()) {
            r.finish();
            continue;
        }
        // A drive that is not there now keeps the record for a later start.
        const QString target = r.text(QStringLiteral("target"));
        if (!target.isEmpty() && !QFileInfo(target).isDir())
            continue;
        const FolderListing inArchive = FileWalker::list(archive);
        // An archive without entries, as when the run stopped before its first move, gets no link
        // and no sentence; its record is simply closed.
        if (!inArchive.entries.empty() && !hasWayBack(downloads, archive)) {
            const QString wayBack = leaveWayBack(downloads, archive);
            // The record stays pending, so the next start tries again to leave a way back.
            if (wayBack.isEmpty())
                continue;
            told << QStringLiteral("Archiving your Downloads to %1 had been cut short; what was moved is there, and "
                                   "“%2” in Downloads leads to it.")
                        .arg(archive, QFileInfo(wayBack).fileName());
        } else if (!inArchive.entries.empty()) {
            told << QStringLiteral("Archiving your Downloads to %1 had been cut short; what was moved is there, and "
                                   "the rest is still in Downloads.")
                        .arg(archive);
        }
        r.finish();
    }
    for (const QString& line : told)
        Console::line(QStringLiteral("[Recovery] ") + line);
    return told;
}

} // namespace kv
