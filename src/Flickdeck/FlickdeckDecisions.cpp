#include "Flickdeck/FlickdeckDecisions.h"

#include "Cleanup/FileMove.h"
#include "Demo/DemoDataService.h"
#include "Files/Trash.h"
#include "Files/TreeCopy.h"
#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/SysError.h"
#include "Platform/Settings.h"
#include "Platform/Volumes.h"
#include "Services/SessionStatsService.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kv {

FileIdentity FileIdentity::of(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(Paths::toNative(path).constData(), &st) != 0)
        return {};
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return id;
}

namespace DecisionWork {

namespace {

// Creates `folder` and the folders missing above it; the errno of the first
// that cannot be made, or 0.
int makeFolders(const QString& folder)
{
    struct stat st {};
    const QByteArray native = Paths::toNative(folder);
    if (::stat(native.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder)
        if (const int err = makeFolders(parent))
            return err;
    if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Both name the same existing folder (links and other spellings followed).
bool isSameFolder(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(Paths::toNative(a).constData(), &sa) == 0 && ::stat(Paths::toNative(b).constData(), &sb) == 0 &&
           S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

Outcome trash(const FlickdeckFile& file)
{
    Outcome out;
    struct stat st {};
    // A file with other hard links keeps its data on the disk.
    const bool hardLinked =
        ::lstat(Paths::toNative(file.path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
    const Result<QString, QString> r = Trash::moveToTrash(file.path);
    if (!r.ok()) {
        out.message = QStringLiteral("Trash failed: ") + r.error();
        return out;
    }
    out.ok = true;
    out.message = QStringLiteral("Moved to Trash");
    out.resultingPath = r.value();
    out.identity = FileIdentity::of(r.value());
    out.freed = hardLinked ? 0 : file.size;
    return out;
}

Outcome sort(const FlickdeckFile& file, const QString& home)
{
    Outcome out;
    struct stat st {};
    const bool isLink =
        ::lstat(Paths::toNative(file.path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    if (file.isManaged || isLink) {
        out.message = QStringLiteral("⚠️ Skipped (Tetherfold file)");
        return out;
    }
    const FlickdeckRules::SortDestination d = FlickdeckRules::sortDestination(file.name);
    if (d.folder.isEmpty()) {
        out.message = QStringLiteral("Skipped (code file)");
        return out;
    }
    // The user's own folder of the kind, already absolute; a relative one is under `home`.
    const QString folder = QDir::isAbsolutePath(d.folder) ? d.folder : Paths::join(home, d.folder);
    // A file already in its folder stays as it is: moving it onto itself
    // would only give it a numbered name.
    if (isSameFolder(QFileInfo(file.path).absolutePath(), folder)) {
        out.message = QStringLiteral("Already in ") + Paths::withTilde(folder);
        return out;
    }
    if (const int err = makeFolders(folder)) {
        out.message = QStringLiteral("Sort failed: %1 couldn’t be created: %2").arg(Paths::withTilde(folder), sysError(err));
        return out;
    }
    const QString name = QFileInfo(file.path).fileName();
    // Never over an existing file: the next free numbered name instead.
    for (int n = 1; n < 10000; ++n) {
        const QString to = Paths::join(folder, Trash::numberedName(name, false, n));
        if (TreeCopy::entryExists(to))
            continue;
        bool taken = false;
        const Result<QString, QString> moved = moveToPath(file.path, to, &taken);
        if (moved.ok()) {
            out.ok = true;
            out.message = QStringLiteral("Sorted to ") + d.baseName;
            out.resultingPath = to;
            out.identity = FileIdentity::of(to);
            return out;
        }
        if (!taken) {
            out.message = QStringLiteral("Sort failed: ") + moved.error();
            return out;
        }
    }
    out.message = QStringLiteral("Sort failed: no free name in ") + Paths::withTilde(folder);
    return out;
}

LinkPlan planLink(const FlickdeckFile& file, const QString& target)
{
    LinkPlan plan;
    plan.original = FileIdentity::of(file.path);
    if (target.isEmpty()) {
        plan.warning = QStringLiteral("⚠️ No Tetherfold target configured. Go to Settings → Storage.");
        return plan;
    }
    const QString clean = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const std::optional<MountedVolume> v = Volumes::volumeFor(clean);
    // A drive's mount folder without the drive is a folder of the startup disk.
    const bool unmounted = Volumes::isUnderDriveMountFolder(clean + QLatin1Char('/')) && (!v || v->isRoot);
    const QFileInfo info(clean);
    if (unmounted || !info.isDir() || !info.isWritable())
        plan.warning = QStringLiteral("⚠️ Tetherfold target drive not mounted");
    else if (v && !v->isRoot)
        plan.volume = v->mountPoint;
    return plan;
}

qint64 linkFreedBytes(const LinkedFile& row, const FileIdentity& original)
{
    const std::optional<quint64> from = Paths::deviceOf(QFileInfo(row.originalPath).absolutePath());
    const std::optional<quint64> to = Paths::deviceOf(row.destinationPath);
    if (!from || !to || from == to)
        return 0;
    // The Trash refused the original and it was renamed aside: still here.
    const QString backup = row.originalPath + LinkService::backupSuffix;
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = n == 0 ? backup : backup + QLatin1Char('_') + QString::number(n);
        const FileIdentity id = FileIdentity::of(candidate);
        if (!id.isValid())
            break;
        if (original.isValid() && id.device == original.device && id.inode == original.inode)
            return 0;
    }
    return row.fileSize;
}

UndoOutcome moveBack(const HistoryItem& item)
{
    UndoOutcome out;
    const QString from = item.resultingPath.value_or(QString());
    const QString name = item.file.name.isEmpty() ? QFileInfo(item.file.path).fileName() : item.file.name;
    const bool trashed = item.action == FlickdeckAction::trash;
    const QString where = trashed ? QStringLiteral("the Trash") : Paths::withTilde(QFileInfo(from).absolutePath());
    const FileIdentity now = FileIdentity::of(from);
    if (!now.isValid() || now.device != item.identity.device || now.inode != item.identity.inode) {
        out.gone = true;
        out.message = QStringLiteral("Cannot undo: “%1” is no longer in %2.").arg(name, where);
        return out;
    }
    if (now != item.identity) {
        out.gone = true;
        out.message = QStringLiteral("Cannot undo: “%1” in %2 has changed since, so it stays there.").arg(name, where);
        return out;
    }
    const QString taken = QStringLiteral("Cannot undo: %1 is taken by another file. %2 stays in %3.")
                              .arg(item.file.path, name, where);
    if (trashed) {
        const Result<void, int> back = Trash::putBack(from, item.file.path);
        if (!back.ok()) {
            out.message = back.error() == EEXIST
                              ? taken
                              : QStringLiteral("Cannot undo: %1 (%2 stays in %3)").arg(sysError(back.error()), name, where);
            return out;
        }
    } else {
        bool nameTaken = false;
        const Result<QString, QString> back = moveToPath(from, item.file.path, &nameTaken);
        if (!back.ok()) {
            out.message = nameTaken ? taken : QStringLiteral("Cannot undo: ") + back.error();
            return out;
        }
    }
    out.ok = true;
    return out;
}

std::optional<QString> removeTrashedOriginal(const FileIdentity& original)
{
    if (!original.isValid())
        return std::nullopt;
    for (const QString& files : Trash::filesFolders()) {
        if (Paths::deviceOf(files) != original.device)
            continue;
        const QStringList entries =
            QDir(files).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& e : entries) {
            const QString path = Paths::join(files, e);
            if (FileIdentity::of(path) != original)
                continue;
            if (Trash::deleteFromTrash(path).ok())
                return path;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace DecisionWork

// --- the decisions ---------------------------------------------------------

FlickdeckDecisions::FlickdeckDecisions(Service& service) : m_service(service)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(5000);
}

FlickdeckDecisions::~FlickdeckDecisions() { m_pool.waitForDone(); }

void FlickdeckDecisions::waitForWorker() { m_pool.waitForDone(); }

void FlickdeckDecisions::setPending(std::optional<QUuid> id)
{
    if (id == m_pending)
        return;
    m_pending = id;
    emit pendingChanged();
}

template <typename Work, typename Land>
void FlickdeckDecisions::runOnWorker(const QUuid& id, Work work, Land land)
{
    setPending(id);
    runInBackground(m_pool, this, std::move(work), [this, land = std::move(land)](auto outcome) mutable {
        setPending(std::nullopt);
        land(outcome);
    });
}

void FlickdeckDecisions::pushHistory(HistoryItem item)
{
    m_undo.append(std::move(item));
    while (m_undo.size() > maxUndo)
        m_undo.removeFirst();
    emit historyChanged();
}

void FlickdeckDecisions::removeHistory(const QUuid& fileId)
{
    for (qsizetype i = m_undo.size() - 1; i >= 0; --i) {
        if (m_undo[i].file.id == fileId) {
            m_undo.removeAt(i);
            emit historyChanged();
            return;
        }
    }
}

HistoryItem* FlickdeckDecisions::historyOf(const QUuid& fileId)
{
    for (qsizetype i = m_undo.size() - 1; i >= 0; --i)
        if (m_undo[i].file.id == fileId)
            return &m_undo[i];
    return nullptr;
}

void FlickdeckDecisions::clearHistory()
{
    if (m_undo.isEmpty())
        return;
    m_undo.clear();
    emit historyChanged();
}

void FlickdeckDecisions::perform(FlickdeckAction action, const FlickdeckFile& file)
{
    if (m_pending)
        return;   // as during a fly-out: one decision at a time
    const bool demo = DemoDataService::isDemoMode();
    if (!demo && action == FlickdeckAction::tetherfold &&
        FlickdeckRules::isAlreadyLinked(file, LinkService::shared().linkedOriginalPaths())) {
        // A file already linked elsewhere is never linked again.
        m_service.setLastActionFeedback(QStringLiteral("⚠️ Already Tetherfold'd"));
        return;
    }
    if (demo) {
        m_service.removeFromQueue(file.id);
        m_service.markReviewed(file.path, true);
        m_service.playFeedback(action);
        performDemo(action, file);
        return;
    }

    const Latest::Ticket batch = m_service.currentBatch();
    switch (action) {
    case FlickdeckAction::keep: {
        m_service.removeFromQueue(file.id);
        m_service.markReviewed(file.path, true);
        m_service.playFeedback(action);
        m_service.countDecision(action, 0);
        m_service.setLastActionFeedback({});
        pushHistory({file, action, std::nullopt, false, {}, 0});
        m_service.checkBatchDone();
        return;
    }
    case FlickdeckAction::trash:
    case FlickdeckAction::tidyloom: {
        m_service.playFeedback(action);
        const QString home = Paths::home();
        runOnWorker(
            file.id,
            [file, action, home] {
                return action == FlickdeckAction::trash ? DecisionWork::trash(file) : DecisionWork::sort(file, home);
            },
            [this, action, file, batch](const DecisionWork::Outcome& out) {
                landTrashOrSort(action, file, batch, out);
            });
        return;
    }
    case FlickdeckAction::tetherfold: {
        m_service.playFeedback(action);
        const QString target = Settings::shared().tetherfoldTarget().trimmed();
        runOnWorker(
            file.id, [file, target] { return DecisionWork::planLink(file, target); },
            [this, file, batch, target](DecisionWork::LinkPlan plan) {
                if (plan.warning.isEmpty()) {
                    plan.destination = LinkService::shared().suggestedDestination(file.path, target);
                    if (plan.destination.isEmpty())
                        plan.warning = QStringLiteral("⚠️ Tetherfold target drive not mounted");
                }
                landLinkPlan(file, batch, plan);
            });
        return;
    }
    }
}

void FlickdeckDecisions::failed(const FlickdeckFile& file, const QString& message)
{
    m_service.returnToQueue(file);
    m_service.setLastActionFeedback(message);
}

void FlickdeckDecisions::landTrashOrSort(FlickdeckAction action, const FlickdeckFile& file,
                                         const Latest::Ticket& batch, const DecisionWork::Outcome& out)
{
    const bool trashed = action == FlickdeckAction::trash;
    if (trashed && !out.ok)
        Console::line(out.message);
    if (!batch.isCurrent()) {
        // The batch was closed meanwhile: its counters and history are gone,
        // but what happened to the file still counts for the session.
        if (out.ok) {
            if (trashed)
                SessionStatsService::shared().recordFileTrashed(out.freed);
            m_service.markReviewed(file.path, true);
            NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
        }
        return;
    }
    if (!out.ok) {
        failed(file, out.message);
        return;
    }
    m_service.removeFromQueue(file.id);
    m_service.markReviewed(file.path, true);
    if (trashed)
        SessionStatsService::shared().recordFileTrashed(out.freed);
    m_service.countDecision(action, trashed ? out.freed : 0);
    NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
    m_service.setLastActionFeedback(out.message);
    pushHistory({file, action, out.resultingPath, false, out.identity, trashed ? out.freed : 0});
    m_service.checkBatchDone();
}

void FlickdeckDecisions::landLinkPlan(const FlickdeckFile& file, const Latest::Ticket& batch,
                                      const DecisionWork::LinkPlan& plan)
{
    if (!batch.isCurrent())
        return;   // nothing was done yet
    QPointer<FlickdeckDecisions> self(this);
    if (!plan.warning.isEmpty()) {
        m_service.setLastActionFeedback(plan.warning);
        QTimer::singleShot(0, this, [self, file] {
            if (self)
                self->failed(file, QStringLiteral("❌ No external drive"));
        });
        return;
    }
    m_service.removeFromQueue(file.id);
    m_service.markReviewed(file.path, true);
    pushHistory({file, FlickdeckAction::tetherfold, std::nullopt, true, plan.original, 0});
    ++m_pendingLinks;
    const FileIdentity original = plan.original;
    LinkService::shared().moveAndLink(
        file.path, plan.destination, plan.volume, this,
        [self, file, batch, original](const Result<LinkedFile, LinkError>& r) {
            if (!self)
                return;
            if (!r.ok()) {
                --self->m_pendingLinks;
                self->removeHistory(file.id);
                if (batch.isCurrent())
                    self->failed(file, QStringLiteral("❌ ") + r.error().message());
                else
                    self->m_service.markReviewed(file.path, false);
                self->m_service.checkBatchDone();
                return;
            }
            // What the link freed is measured off the window's thread; the
            // entry stays pending until then.
            const LinkedFile row = r.value();
            FlickdeckDecisions* decisions = self;
            runInBackground(
                decisions->m_pool, decisions, [row, original] { return DecisionWork::linkFreedBytes(row, original); },
                [decisions, row, file, batch](qint64 freed) {
                    Service& service = decisions->m_service;
                    --decisions->m_pendingLinks;
                    if (HistoryItem* h = decisions->historyOf(file.id)) {
                        h->pending = false;
                        h->reclaimed = freed;
                        emit decisions->historyChanged();
                    }
                    if (!batch.isCurrent())
                        return;   // the batch was closed meanwhile: its counters are gone
                    service.countDecision(FlickdeckAction::tetherfold, freed);
                    service.setLastActionFeedback(QStringLiteral("Linked to ") + row.destinationPath);
                    // A link the saved list lacks is told on the result line.
                    QPointer<FlickdeckDecisions> alive(decisions);
                    LinkService::shared().registry().whenSaved(decisions, [alive](const QString& failure) {
                        if (alive && !failure.isEmpty())
                            alive->m_service.setLastActionFeedback(QStringLiteral("⚠️ ") + failure);
                    });
                    service.checkBatchDone();
                });
        });
}

void FlickdeckDecisions::performDemo(FlickdeckAction action, const FlickdeckFile& file)
{
    DemoDataService::shared().simulateAction(file.size, action);
    qint64 reclaimed = 0;
    switch (action) {
    case FlickdeckAction::trash:
        reclaimed = file.size;
        m_service.setLastActionFeedback(QStringLiteral("Moved to Trash"));
        break;
    case FlickdeckAction::tetherfold: {
        reclaimed = file.size;
        const DemoProfile p = DemoDataService::shared().profile();
        m_service.setLastActionFeedback(QStringLiteral("Linked to ") + (p.externalDrives.isEmpty()
                                                                             ? QStringLiteral("External Drive")
                                                                             : p.externalDrives.first().name));
        break;
    }
    case FlickdeckAction::tidyloom:
        m_service.setLastActionFeedback(QStringLiteral("Sorted to Documents"));
        break;
    case FlickdeckAction::keep:
        m_service.setLastActionFeedback({});
        break;
    }
    m_service.countDecision(action, reclaimed);
    m_service.playFeedback(action);
    pushHistory({file, action, std::nullopt, false, {}, reclaimed});
    m_service.checkBatchDone();
}

void FlickdeckDecisions::ignoreCurrentItem()
{
    const std::optional<FlickdeckFile> front = m_service.frontCard();
    if (m_pending || !front)
        return;
    const FlickdeckFile f = *front;
    RavaVozuvService::shared().ignorePath(f.path, f.matchedReason.value_or(QStringLiteral("Unknown")));
    m_service.removeFromQueue(f.id);
    m_service.countDecision(FlickdeckAction::keep, 0);
    m_service.setLastActionFeedback(f.matchedReason ? QStringLiteral("Excluded for '") + *f.matchedReason + QLatin1Char('\'')
                                                    : QStringLiteral("Excluded from Future Scans"));
    m_service.playSound(QStringLiteral("bottle"));
    m_service.checkBatchDone();
}

void FlickdeckDecisions::undoLastAction()
{
    if (m_pending || m_undo.isEmpty())
        return;
    const HistoryItem item = m_undo.last();
    if (item.pending) {
        m_service.setLastActionFeedback(QStringLiteral("⏳ Still linking — undo once it has finished"));
        return;
    }
    switch (item.action) {
    case FlickdeckAction::keep:
        landUndo(item, {true, {}, false});
        return;
    case FlickdeckAction::trash:
    case FlickdeckAction::tidyloom:
        if (!item.resultingPath) {
            landUndo(item, {true, {}, false});
            return;
        }
        runOnWorker(
            item.file.id, [item] { return DecisionWork::moveBack(item); },
            [this, item, batch = m_service.currentBatch()](const DecisionWork::UndoOutcome& out) {
                if (!batch.isCurrent()) {
                    if (out.ok)
                        m_service.markReviewed(item.file.path, false);
                    return;
                }
                landUndo(item, out);
            });
        return;
    case FlickdeckAction::tetherfold:
        if (DemoDataService::isDemoMode()) {
            landUndo(item, {true, {}, false});
            return;
        }
        undoLink(item);
        return;
    }
}

void FlickdeckDecisions::landUndo(const HistoryItem& item, const DecisionWork::UndoOutcome& out)
{
    if (!out.ok) {
        m_service.setLastActionFeedback(out.message);
        if (out.gone)
            removeHistory(item.file.id);
        return;
    }
    if (item.resultingPath)
        NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
    removeHistory(item.file.id);
    m_service.uncountDecision(item.action, item.reclaimed);
    m_service.returnToQueue(item.file);
    m_service.setLastActionFeedback(item.action == FlickdeckAction::tetherfold && !DemoDataService::isDemoMode()
                                        ? QStringLiteral("Restored from External Drive")
                                        : QStringLiteral("Undid ") + actionName(item.action));
    m_service.playSound(QStringLiteral("Funk"));
}

void FlickdeckDecisions::undoLink(const HistoryItem& item)
{
    std::optional<LinkedFile> row;
    for (const LinkedFile& l : LinkService::shared().linkedFiles())
        if (l.originalPath == item.file.path) {
            row = l;
            break;
        }
    if (!row) {
        Console::line(QStringLiteral("Could not find linked file in registry for undo."));
        // Nothing to move back; the counters stay.
        removeHistory(item.file.id);
        m_service.returnToQueue(item.file);
        m_service.setLastActionFeedback(QStringLiteral("Undid ") + actionName(item.action));
        m_service.playSound(QStringLiteral("Funk"));
        return;
    }
    if (HistoryItem* h = historyOf(item.file.id)) {
        h->pending = true;
        emit historyChanged();
    }
    QPointer<FlickdeckDecisions> self(this);
    const Latest::Ticket batch = m_service.currentBatch();
    LinkService::shared().restore(*row, true, this, [self, item, batch](const Result<void, QString>& r) {
        if (!self)
            return;
        if (!r.ok()) {
            if (HistoryItem* h = self->historyOf(item.file.id)) {
                h->pending = false;
                emit self->historyChanged();
            }
            self->m_service.setLastActionFeedback(QStringLiteral("Cannot undo: ") + r.error());
            return;
        }
        // The link had put the original in the Trash; the file is back from
        // its copy now, so that one goes too and nothing is left behind.
        FlickdeckDecisions* decisions = self;
        runInBackground(
            decisions->m_pool, decisions, [item] { DecisionWork::removeTrashedOriginal(item.identity); },
            [decisions, item, batch] {
                if (!batch.isCurrent()) {
                    decisions->m_service.markReviewed(item.file.path, false);
                    return;
                }
                HistoryItem landed = item;
                landed.pending = false;
                decisions->landUndo(landed, {true, {}, false});
            });
    });
}

} // namespace kv
