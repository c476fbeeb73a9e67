#include "Flickdeck/FlickdeckDecisions.h"

#include "Cleanup/FileMove.h"
#include "Demo/DemoDataService.h"
#include "Files/Trash.h"
#include "Files/TreeCopy.h"
#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/SysError.h"
#include "Platform/Settings.h"
#include "Platform/Volumes.h"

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
    // The screen asked the rule before the card flew; the file may have
    // become a link since, so the rule is asked again with what the disk says.
    struct stat st {};
    FlickdeckFile seen = file;
    seen.isManaged = file.isManaged ||
                     (::lstat(Paths::toNative(file.path).constData(), &st) == 0 && S_ISLNK(st.st_mode));
    if (const std::optional<QString> why = FlickdeckRules::refusal(FlickdeckAction::tidyloom, seen, {})) {
        out.message = *why;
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
    const bool unmounted = Volumes::isDriveAway(clean);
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

using Change = ReviewChanges;

FlickdeckDecisions::Services FlickdeckDecisions::Services::shared()
{
    return {LinkService::shared(), DemoDataService::shared(), Settings::shared(), RavaVozuvService::shared()};
}

FlickdeckDecisions::FlickdeckDecisions(const Services& services) : m_services(services)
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

std::optional<QString> FlickdeckDecisions::refusal(FlickdeckAction action, const FlickdeckFile& file) const
{
    return FlickdeckRules::refusal(action, file, m_services.links.linkedOriginalPaths());
}

void FlickdeckDecisions::perform(FlickdeckAction action, const FlickdeckFile& file, const Latest::Ticket& batch)
{
    if (m_pending)
        return;   // as during a fly-out: one decision at a time
    if (const std::optional<QString> why = refusal(action, file)) {
        emit changed({Change::Feedback{*why}});
        return;
    }
    if (m_services.demo.isDemoMode()) {
        emit changed(performDemo(action, file));
        return;
    }

    switch (action) {
    case FlickdeckAction::keep: {
        emit changed({Change::RemoveCard{file.id}, Change::MarkReviewed{file.path, true},
                      Change::ActionSound{action}, Change::Count{action, 0}, Change::Feedback{},
                      Change::PushHistory{{file, action, std::nullopt, false, {}, 0}}, Change::CheckBatchDone{}});
        return;
    }
    case FlickdeckAction::trash:
    case FlickdeckAction::tidyloom: {
        emit changed({Change::ActionSound{action}});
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
        emit changed({Change::ActionSound{action}});
        const QString target = m_services.settings.tetherfoldTarget().trimmed();
        runOnWorker(
            file.id, [file, target] { return DecisionWork::planLink(file, target); },
            [this, file, batch, target](DecisionWork::LinkPlan plan) {
                if (plan.warning.isEmpty()) {
                    plan.destination = m_services.links.suggestedDestination(file.path, target);
                    if (plan.destination.isEmpty())
                        plan.warning = QStringLiteral("⚠️ Tetherfold target drive not mounted");
                }
                landLinkPlan(file, batch, plan);
            });
        return;
    }
    }
}

ReviewChanges FlickdeckDecisions::failed(const FlickdeckFile& file, const QString& message)
{
    return {Change::ReturnCard{file}, Change::Feedback{message}};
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
            ReviewChanges c;
            if (trashed)
                c << Change::RecordTrashed{out.freed};
            c << Change::MarkReviewed{file.path, true} << Change::DiskUsageChanged{};
            emit changed(c);
        }
        return;
    }
    if (!out.ok) {
        emit changed(failed(file, out.message));
        return;
    }
    const qint64 reclaimed = trashed ? out.freed : 0;
    ReviewChanges c{Change::RemoveCard{file.id}, Change::MarkReviewed{file.path, true}};
    if (trashed)
        c << Change::RecordTrashed{out.freed};
    c << Change::Count{action, reclaimed} << Change::DiskUsageChanged{} << Change::Feedback{out.message}
      << Change::PushHistory{{file, action, out.resultingPath, false, out.identity, reclaimed}}
      << Change::CheckBatchDone{};
    emit changed(c);
}

void FlickdeckDecisions::landLinkPlan(const FlickdeckFile& file, const Latest::Ticket& batch,
                                      const DecisionWork::LinkPlan& plan)
{
    if (!batch.isCurrent())
        return;   // nothing was done yet
    if (!plan.warning.isEmpty()) {
        emit changed({Change::Feedback{plan.warning}});
        QTimer::singleShot(0, this, [this, file] {
            emit changed(failed(file, QStringLiteral("❌ No external drive")));
        });
        return;
    }
    emit changed({Change::RemoveCard{file.id}, Change::MarkReviewed{file.path, true},
                  Change::PushHistory{{file, FlickdeckAction::tetherfold, std::nullopt, true, plan.original, 0}}});
    ++m_pendingLinks;
    QPointer<FlickdeckDecisions> self(this);
    const FileIdentity original = plan.original;
    m_services.links.moveAndLink(file.path, plan.destination, plan.volume, this,
                                      [self, file, batch, original](const Result<LinkedFile, LinkError>& r) {
                                          if (self)
                                              self->landLink(file, batch, original, r);
                                      });
}

void FlickdeckDecisions::landLink(const FlickdeckFile& file, const Latest::Ticket& batch, const FileIdentity& original,
                                  const Result<LinkedFile, LinkError>& r)
{
    if (!r.ok()) {
        --m_pendingLinks;
        ReviewChanges c{Change::RemoveHistory{file.id}};
        if (batch.isCurrent())
            c << failed(file, QStringLiteral("❌ ") + r.error().message());
        else
            c << Change::MarkReviewed{file.path, false};
        c << Change::CheckBatchDone{};
        emit changed(c);
        return;
    }
    // What the link freed is measured off the window's thread; the entry
    // stays pending until then.
    const LinkedFile row = r.value();
    runInBackground(
        m_pool, this, [row, original] { return DecisionWork::linkFreedBytes(row, original); },
        [this, row, file, batch](qint64 freed) {
            --m_pendingLinks;
            ReviewChanges c{Change::UpdateHistory{file.id, false, freed}};
            if (!batch.isCurrent()) {
                emit changed(c);   // the batch was closed meanwhile: its counters are gone
                return;
            }
            c << Change::Count{FlickdeckAction::tetherfold, freed}
              << Change::Feedback{QStringLiteral("Linked to ") + row.destinationPath};
            emit changed(c);
            // A link the saved list lacks is told on the result line.
            QPointer<FlickdeckDecisions> alive(this);
            m_services.links.registry().whenSaved(this, [alive](const QString& failure) {
                if (alive && !failure.isEmpty())
                    emit alive->changed({Change::Feedback{QStringLiteral("⚠️ ") + failure}});
            });
            emit changed({Change::CheckBatchDone{}});
        });
}

ReviewChanges FlickdeckDecisions::performDemo(FlickdeckAction action, const FlickdeckFile& file) const
{
    ReviewChanges c{Change::RemoveCard{file.id}, Change::MarkReviewed{file.path, true}, Change::ActionSound{action},
                    Change::DemoAction{action, file.size}};
    qint64 reclaimed = 0;
    QString text;
    switch (action) {
    case FlickdeckAction::trash:
        reclaimed = file.size;
        text = QStringLiteral("Moved to Trash");
        break;
    case FlickdeckAction::tetherfold: {
        reclaimed = file.size;
        // The demo's action changes the drives' use, never their names.
        const DemoProfile p = m_services.demo.profile();
        text = QStringLiteral("Linked to ") +
               (p.externalDrives.isEmpty() ? QStringLiteral("External Drive") : p.externalDrives.first().name);
        break;
    }
    case FlickdeckAction::tidyloom:
        text = QStringLiteral("Sorted to Documents");
        break;
    case FlickdeckAction::keep:
        break;
    }
    c << Change::Feedback{text} << Change::Count{action, reclaimed} << Change::ActionSound{action}
      << Change::PushHistory{{file, action, std::nullopt, false, {}, reclaimed}} << Change::CheckBatchDone{};
    return c;
}

void FlickdeckDecisions::ignore(const std::optional<FlickdeckFile>& front)
{
    if (m_pending || !front)
        return;
    const FlickdeckFile f = *front;
    m_services.hygiene.ignorePath(f.path, f.matchedReason.value_or(QStringLiteral("Unknown")));
    const QString text = f.matchedReason ? QStringLiteral("Excluded for '") + *f.matchedReason + QLatin1Char('\'')
                                         : QStringLiteral("Excluded from Future Scans");
    emit changed({Change::RemoveCard{f.id}, Change::Count{FlickdeckAction::keep, 0}, Change::Feedback{text},
                  Change::Sound{QStringLiteral("bottle")}, Change::CheckBatchDone{}});
}

void FlickdeckDecisions::undo(const std::optional<HistoryItem>& newest, const Latest::Ticket& batch)
{
    if (m_pending || !newest)
        return;
    const HistoryItem item = *newest;
    if (item.pending) {
        emit changed({Change::Feedback{QStringLiteral("⏳ Still linking — undo once it has finished")}});
        return;
    }
    switch (item.action) {
    case FlickdeckAction::keep:
        emit changed(landUndo(item, {true, {}, false}));
        return;
    case FlickdeckAction::trash:
    case FlickdeckAction::tidyloom:
        if (!item.resultingPath) {
            emit changed(landUndo(item, {true, {}, false}));
            return;
        }
        runOnWorker(
            item.file.id, [item] { return DecisionWork::moveBack(item); },
            [this, item, batch](const DecisionWork::UndoOutcome& out) {
                if (!batch.isCurrent()) {
                    if (out.ok)
                        emit changed({Change::MarkReviewed{item.file.path, false}});
                    return;
                }
                emit changed(landUndo(item, out));
            });
        return;
    case FlickdeckAction::tetherfold:
        if (m_services.demo.isDemoMode()) {
            emit changed(landUndo(item, {true, {}, false}));
            return;
        }
        undoLink(item, batch);
        return;
    }
}

ReviewChanges FlickdeckDecisions::landUndo(const HistoryItem& item, const DecisionWork::UndoOutcome& out) const
{
    if (!out.ok) {
        ReviewChanges c{Change::Feedback{out.message}};
        if (out.gone)
            c << Change::RemoveHistory{item.file.id};
        return c;
    }
    ReviewChanges c;
    if (item.resultingPath)
        c << Change::DiskUsageChanged{};
    c << Change::RemoveHistory{item.file.id} << Change::Uncount{item.action, item.reclaimed}
      << Change::ReturnCard{item.file}
      << Change::Feedback{item.action == FlickdeckAction::tetherfold && !m_services.demo.isDemoMode()
                         ? QStringLiteral("Restored from External Drive")
                         : QStringLiteral("Undid ") + actionName(item.action)}
      << Change::Sound{QStringLiteral("Funk")};
    return c;
}

void FlickdeckDecisions::undoLink(const HistoryItem& item, const Latest::Ticket& batch)
{
    std::optional<LinkedFile> row;
    for (const LinkedFile& l : m_services.links.linkedFiles())
        if (l.originalPath == item.file.path) {
            row = l;
            break;
        }
    if (!row) {
        Console::line(QStringLiteral("Could not find linked file in registry for undo."));
        // Nothing to move back; the counters stay.
        emit changed({Change::RemoveHistory{item.file.id}, Change::ReturnCard{item.file},
                      Change::Feedback{QStringLiteral("Undid ") + actionName(item.action)},
                      Change::Sound{QStringLiteral("Funk")}});
        return;
    }
    emit changed({Change::UpdateHistory{item.file.id, true, std::nullopt}});
    QPointer<FlickdeckDecisions> self(this);
    m_services.links.restore(*row, true, this, [self, item, batch](const Result<void, QString>& r) {
        if (!self)
            return;
        if (!r.ok()) {
            emit self->changed({Change::UpdateHistory{item.file.id, false, std::nullopt},
                                Change::Feedback{QStringLiteral("Cannot undo: ") + r.error()}});
            return;
        }
        // The link had put the original in the Trash; the file is back from
        // its copy now, so that one goes too and nothing is left behind.
        FlickdeckDecisions* decisions = self;
        runInBackground(
            decisions->m_pool, decisions, [item] { DecisionWork::removeTrashedOriginal(item.identity); },
            [decisions, item, batch] {
                if (!batch.isCurrent()) {
                    emit decisions->changed({Change::MarkReviewed{item.file.path, false}});
                    return;
                }
                HistoryItem landed = item;
                landed.pending = false;
                emit decisions->changed(decisions->landUndo(landed, {true, {}, false}));
            });
    });
}

} // namespace kv
