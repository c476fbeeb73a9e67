/*
 * Moves copies of duplicate files to the Trash on a worker of one thread and brings the result
 * back to the object that started it. start() turns away a second action on a pending group, asks
 * the guard, then queues trash() with the caller's check. The checks are closures holding their
 * own copies of the scan's data, so the worker needs no member. On completion the freed bytes are
 * recorded, the caller applies the work, and only then does the group leave the pending map.
 * Progress reaches that map through a mailbox, not by a write from the worker.
 */
#include "Scanners/DuplicateTrash.h"

#include "Demo/DemoDataService.h"
#include "Files/FaultHook.h"
#include "Files/ListedItem.h"
#include "Files/Trash.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/RegularFile.h"
#include "Services/SessionStatsService.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <cerrno>

#include <sys/stat.h>
#include <fcntl.h>

namespace kv {

namespace {

// Follows symbolic links, unlike the lstat in trash(): a link to a regular file answers with its
// target's data. A failed call, a folder and a device all give nothing, so callers treat them
// alike as gone.
std::optional<struct stat> statOf(const QString& path)
{
    struct stat st {};
    if (::stat(Paths::toNative(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st;
}

// The file is as the scan saw it: its size and modification time.
bool unchangedSinceScan(const DuplicateFile& f, const struct stat& st, qint64 size)
{
    // Without a date from the scan a file never counts as unchanged, which sends differsFrom() on
    // to compare the bytes.
    if (qint64(st.st_size) != size || !f.modificationDate)
        return false;
    // Nanoseconds are cut to whole milliseconds, the precision of a QDateTime: 12 s and
    // 345,678,901 ns give 12345 ms.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return ms == f.modificationDate->toMSecsSinceEpoch();
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa, fb;
    // The sizes are compared before anything is read. O_NOFOLLOW makes the open fail on a symbolic
    // link, and a file that can't be opened counts as different.
    if (!RegularFile::openForReading(fa, a, nullptr, O_NOFOLLOW) || !RegularFile::openForReading(fb, b, nullptr, O_NOFOLLOW) || fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(chunk), y = fb.read(chunk);
        // Two failing reads would both be empty and so equal; without the test for empty the loop
        // would never reach the end.
        if (x.isEmpty() || x != y)
            return false;
    }
    // False when `b` has grown since the sizes were compared.
    return fb.atEnd();
}

} // namespace

DuplicateTrash::DuplicateTrash(SessionStatsService& stats, QObject* parent) : QObject(parent), m_stats(stats)
{
    // One group at a time: two actions on copies of one file must not race.
    m_pool.setMaxThreadCount(1);
}

DuplicateTrash::~DuplicateTrash() { m_pool.waitForDone(); }

std::optional<QString> DuplicateTrash::differsFrom(const DuplicateFile& file, const DuplicateFile& reference, qint64 size)
{
    const auto st = statOf(file.path);
    if (!st)
        return QStringLiteral("It is no longer there.");
    const auto ref = statOf(reference.path);
    if (!ref)
        return QStringLiteral("The copy it duplicates, “%1”, is no longer there.").arg(Paths::fileName(reference.path));
    // Device and inode are compared together, since inode numbers repeat from one drive to the
    // next.
    if (st->st_dev == ref->st_dev && st->st_ino == ref->st_ino)
        return std::nullopt;  // two names of one file
    const QString changed = QStringLiteral("It or “%1” changed since the scan, so they may no longer be the same.")
                                .arg(Paths::fileName(reference.path));
    if (st->st_size != ref->st_size)
        return changed;
    // The scan's finding holds only while neither file has changed. A copy that was merely touched
    // fails here and is settled by its bytes below.
    if (unchangedSinceScan(file, *st, size) && unchangedSinceScan(reference, *ref, size))
        return std::nullopt;
    return sameBytes(file.path, reference.path) ? std::nullopt : std::optional<QString>(changed);
}

DuplicateTrash::Check DuplicateTrash::stillCopyOf(const DuplicateFile& kept, qint64 size)
{
    // Both values are captured by copy because the check runs later, on the worker.
    return [kept, size](const DuplicateFile& f) { return differsFrom(f, kept, size); };
}

DuplicateTrash::Check DuplicateTrash::anotherCopyLeft(const QList<DuplicateFile>& others, qint64 size)
{
    // `others` must leave out the file being checked: it would match itself by its inode and pass
    // at once.
    return [others, size](const DuplicateFile& f) -> std::optional<QString> {
        // This reason stands only when each other path is gone. If one is missing and the next
        // differs, the answer is the text about the one that differs.
        std::optional<QString> why = QStringLiteral("No other copy of it is left.");
        for (const DuplicateFile& o : others) {
            if (!statOf(o.path))
                continue;
            why = differsFrom(f, o, size);
            if (!why)
                return std::nullopt;
        }
        return why;
    };
}

DuplicateTrash::Check DuplicateTrash::asScanned(const DuplicateGroup& group)
{
    // A file edited since the scan is not taken for a duplicate.
    return [g = group](const DuplicateFile& f) -> std::optional<QString> {
        const auto st = statOf(f.path);
        if (!st)
            return QStringLiteral("It is no longer there.");
        // An unchanged file passes without a look at its siblings, so the last copy of Delete All
        // still goes after the others have left.
        if (unchangedSinceScan(f, *st, g.size))
            return std::nullopt;
        for (const DuplicateFile& o : g.files) {
            const auto ost = statOf(o.path);
            // A file that was touched needs a sibling that is still as scanned and holds the same
            // bytes. The ids are compared so that the file can't vouch for itself.
            if (o.id != f.id && ost && unchangedSinceScan(o, *ost, g.size) && !differsFrom(f, o, g.size))
                return std::nullopt;
        }
        return QStringLiteral("It changed since the scan, so it may no longer be a duplicate.");
    };
}

DuplicateTrash::Work DuplicateTrash::trash(const QList<DuplicateFile>& files, const Check& check, bool checked,
                                           const std::function<void(int)>& progress)
{
    Work work;
    int handled = 0;
    auto gone = [&work](const DuplicateFile& f) {
        // A copy that is no longer there leaves the list too.
        struct stat st;
        // lstat looks at the entry itself, so a link whose target is missing is not gone. Other
        // errors, such as a denied folder, keep the copy in the list.
        if (::lstat(Paths::toNative(f.path).constData(), &st) != 0 && errno == ENOENT)
            work.gone.insert(f.id);
    };
    for (const DuplicateFile& f : files) {
        // Reported on the way into the next file, so that files left by `continue` count too.
        // Three files give 1, 2 and, after the loop, 3.
        if (progress && handled > 0)
            progress(handled);
        ++handled;
        FaultHook::hit(QStringLiteral("duplicates.trashing"), f.path);
        // Looked at right before it goes: the disk may have changed since the scan.
        if (check && checked) {
            if (const auto why = check(f)) {
                Console::line(QStringLiteral("Not trashed ") + f.path + QStringLiteral(": ") + *why);
                work.outcome.failures << TrashFailure{Paths::fileName(f.path), *why};
                gone(f);
                continue;
            }
        }
        // Only the file the scan listed goes: the entry its path led to then.
        const ListedItem listed =
            checked && f.inode != 0 ? ListedItem::capture(f.path, f.device, f.inode) : ListedItem::capture(f.path);
        // In demo mode `checked` is false: neither the check nor this refusal applies, and the
        // move below goes by the bare path.
        if (const auto why = checked ? Listed::refusal(listed) : std::nullopt) {
            Console::line(QStringLiteral("Not trashed ") + f.path + QStringLiteral(": ") + *why);
            work.outcome.failures << TrashFailure{Paths::fileName(f.path), *why};
            gone(f);
            continue;
        }
        // Another link to the same data keeps it on the disk.
        const qint64 freed = bytesFreedByRemoving(f.path, f.size);
        Trash::Refusal refusal = Trash::Refusal::other;
        const auto moved = checked ? Trash::moveToTrash(listed, &refusal) : Trash::moveToTrash(f.path, &refusal);
        if (!moved.ok()) {
            Console::line(QStringLiteral("Failed to trash ") + f.path + QStringLiteral(": ") + moved.error());
            work.outcome.failures << TrashFailure{Paths::fileName(f.path), moved.error(),
                                                  refusal == Trash::Refusal::permission};
            gone(f);
            continue;
        }
        ++work.outcome.trashed;
        work.gone.insert(f.id);
        // Measured before the move: afterwards the path leads nowhere and bytesFreedByRemoving()
        // would answer the full size even for a file with other links.
        work.freed << freed;
    }
    if (progress)
        progress(handled);
    return work;
}

void DuplicateTrash::record(const Work& work)
{
    for (qint64 freed : work.freed)
        m_stats.recordFileTrashed(freed);
}

bool DuplicateTrash::start(const QUuid& group, const QList<DuplicateFile>& files, const QString& action, Check check,
                           Apply apply, QObject* context, TrashDone done)
{
    // Tested before the guard, so that nobody is asked about an action that can't start. `done` is
    // not called in this case.
    if (m_pending.contains(group))
        return false;
    // A QPointer whose object has died looks like one that was never set. This flag tells them
    // apart: with no context `done` is called, with a dead one it is not.
    const bool hasContext = context != nullptr;
    QPointer<QObject> ctx(context);
    auto finish = [hasContext, ctx, done](const TrashOutcome& outcome) {
        if (done && (!hasContext || ctx))
            done(outcome);
    };
    // The guard may ask the user: it stays on this thread.
    if (!DemoSafe::allowDestructiveAction(action)) {
        TrashOutcome refused;
        refused.refused = true;
        finish(refused);
        return true;
    }
    // Read once here, so the whole batch runs under one mode even if the mode changes meanwhile.
    const bool checked = !DemoDataService::isDemoMode();
    m_pending.insert(group, 0.0);
    emit pendingChanged();
    const int total = int(files.size());
    const Mailbox mailbox(this);
    auto progress = [this, mailbox, group, total](int handled) {
        mailbox.post([this, group, total, handled] {
            // A report that arrives after the group was removed must be dropped: the assignment
            // below would insert the group again and leave it pending. A total of 0 would divide
            // by zero.
            if (!m_pending.contains(group) || total == 0)
                return;
            m_pending[group] = double(handled) / double(total);
            emit pendingChanged();
        });
    };
    runInBackground(
        m_pool, this, [files, check, checked, progress] { return trash(files, check, checked, progress); },
        [this, group, apply, finish](const Work& work) {
            record(work);
            apply(work);
            // Removed before finish(), so that `done` may start the group's next action.
            m_pending.remove(group);
            emit pendingChanged();
            finish(work.outcome);
        });
    return true;
}

void DuplicateTrash::waitForActions()
{
    // The worker's results are posted to this object, and a blocked thread runs no event loop, so
    // they are delivered by hand. The loop goes round again if a callback started another action.
    while (!m_pending.isEmpty()) {
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

} // namespace kv
