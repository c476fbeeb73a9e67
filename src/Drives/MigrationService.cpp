/*
 * Copies linked items to a folder on another drive, checks the copies, has their links swapped and
 * reports the outcome. migrate() plans the items and runs prepare() on the worker; back on the
 * service's thread, relinkAll() hands placed items to the link service, discardThen() removes
 * copies that no link took, and finish() calls the caller back. Between these steps m_items
 * carries the run's state, m_stop asks the worker to end early, and the ticket from m_runs guards
 * each callback against a later run. Each item's journal record names the step it reached, which
 * recoverInterrupted() reads at the next start.
 */
#include "Drives/MigrationService.h"

#include "Drives/CopyChecksum.h"
#include "Platform/SysError.h"
#include "Linking/LinkService.h"
#include "Linking/LinkUtils.h"
#include "Linking/LinkWork.h"
#include "Format/ByteFormat.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Files/FaultHook.h"
#include "Files/TreeCopy.h"
#include "Platform/Volumes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QUuid>

#include <cerrno>
#include <cstring>

namespace kv {

namespace {

const QString checkingText = QStringLiteral("Checking drive capacity...");
const QString cloningText = QStringLiteral("Cloning files to new drive...");
const QString verifyingText = QStringLiteral("Verifying integrity (Checksum Match)...");
const QString updatingText = QStringLiteral("Updating Tetherfolds...");

using MigrationError = MigrationService::MigrationError;

// Falls back to the last component of the original path when the row has no file name, so messages
// and journal records still name the item.
QString nameOf(const MigrationItem& item)
{
    return item.row.fileName.isEmpty() ? QFileInfo(item.row.originalPath).fileName() : item.row.fileName;
}

// What prepare() hands back. `error` is set only when the whole run was refused or cancelled;
// trouble with a single item stays in that item's `failure` and the others go on.
struct Prepared {
    QList<MigrationItem> items;
    std::optional<MigrationError> error;
};

// Removes the copy of an item that will not be linked; its record goes
// once nothing of it is left (a drive pulled out keeps it for the next start).
void discard(MigrationItem& i)
{
    FaultHook::hit(QStringLiteral("migrate.discarding"), nameOf(i));
    // By the folder the copy was made in: its path may lead to an empty
    // mount point now, where nothing would be found and all taken as gone.
    const auto remove = [&i](const QString& path) {
        // `folder` is set just before an item's copy starts, so an item that was never reached is
        // removed by its path instead.
        return i.folder ? i.folder->discard(path) : TreeCopy::removeTree(path);
    };
    bool gone = true;
    if (!i.staging.isEmpty())
        gone = remove(i.staging) && gone;
    // A copy has either its working name or its final one: prepare() clears `staging` when it sets
    // `placed`. `to` is touched only under this flag, for until then whatever lies at that path is
    // not this item's.
    if (i.placed) {
        if (remove(i.to))
            i.placed = false;
        else
            gone = false;
    }
    i.copied = false;
    // After a failed removal the record stays open, and `placed` stays true for a copy under its
    // final name, so a later call can try again.
    if (gone)
        i.record.finish();
}

// Stops starting new removals once `until` has passed: an item not reached
// keeps its journal record, and the next start's recovery removes its copy.
// Gives how many were left so.
int discardCopies(QList<MigrationItem>& items, QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever))
{
    int left = 0;
    for (MigrationItem& i : items) {
        // The link already leads to this copy, so removing it would leave the link without a
        // target.
        if (i.relinked)
            continue;
        // Past the deadline only items with something on the new drive are counted and left. The
        // rest still go through discard(), which closes their records.
        if (until.hasExpired() && (i.copied || i.placed || (!i.staging.isEmpty() && TreeCopy::entryExists(i.staging)))) {
            ++left;
            continue;
        }
        discard(i);
    }
    return left;
}

// The journal fields of an item. recoverInterrupted() reads them back by these same keys, so a key
// changed here must change there too. `staging` has to be chosen before this is called.
QJsonObject fieldsOf(const MigrationItem& i)
{
    return {{QStringLiteral("name"), nameOf(i)},
            {QStringLiteral("id"), i.row.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("originalPath"), i.row.originalPath},
            {QStringLiteral("from"), i.from},
            {QStringLiteral("to"), i.to},
            {QStringLiteral("staging"), i.staging}};
}

// Everything before the links change: the checks, the copies and their
// verification. Nothing here touches a link or the registry.
Prepared prepare(QList<MigrationItem> items, const QString& source, const QString& destination,
                 const std::atomic<bool>* stop, const std::function<void(const QString&)>& status,
                 const std::function<void(double)>& progress)
{
    Prepared out;
    // Ends the whole run before the links change. The items go back with the error because
    // finish() still reads their failures; `items` is moved from here, so a caller must return at
    // once.
    auto refuse = [&](MigrationError::Kind kind, const QString& detail) {
        out.items = std::move(items);
        out.error = MigrationError{kind, detail};
        return out;
    };

    status(checkingText);
    const QFileInfo target(destination);
    if (!target.isDir())
        return refuse(MigrationError::Kind::copyFailed,
                      QStringLiteral("The folder %1 can’t be found.").arg(destination));
    const QString resolvedTarget = target.canonicalFilePath();
    QString resolvedSource = QFileInfo(source).canonicalFilePath();
    // The canonical path is empty when the folder doesn't exist, as with an old drive that is
    // unplugged. The cleaned path then stands in, so the nesting test below still has something to
    // compare.
    if (resolvedSource.isEmpty())
        resolvedSource = QDir::cleanPath(source);
    // Tested both ways, and on resolved paths, so that a symlink can't hide that one folder
    // contains the other.
    if (Paths::isSameOrInside(resolvedTarget, resolvedSource) || Paths::isSameOrInside(resolvedSource, resolvedTarget))
        return refuse(MigrationError::Kind::copyFailed,
                      QStringLiteral("The new folder %1 and the current target %2 lie inside one another. Choose a "
                                     "folder on the new drive.")
                          .arg(destination, source));
    if (!LinkUtils::writeProbe(destination, QStringLiteral(".kestrelvault_test_")))
        return refuse(MigrationError::Kind::copyFailed,
                      QStringLiteral("Kestrelvault can’t write to %1.").arg(destination));
    qint64 needed = 0;
    for (MigrationItem& i : items) {
        if (!TreeCopy::entryExists(i.from)) {
            // A missing source fails only its own item. The later loops pass it over, and its size
            // isn't counted in the space needed.
            i.failure = QStringLiteral("its copy at %1 can’t be found; connect the old drive and try again").arg(i.from);
            continue;
        }
        i.size = LinkUtils::calculateTotalSize(i.from, stop);
        needed += i.size;
        // The working name lies in the same folder as the final one, so giving the copy its final
        // name is a rename and not a second copy.
        i.staging = LinkWork::workingName(QFileInfo(i.to).absolutePath(), QStringLiteral("migrate"));
    }
    const std::optional<Volumes::Space> space = Volumes::spaceOf(destination);
    // If the free space can't be read, the check is passed over and a full drive shows up as a
    // copy error. Exactly enough space is accepted.
    if (space && space->available < needed)
        return refuse(MigrationError::Kind::destinationFull,
                      QStringLiteral("The new drive has %1 free, but the linked items need %2. Nothing was moved.")
                          .arg(ByteFormat::file(space->available), ByteFormat::file(needed)));

    // Copies, each under a hidden name until it is proven whole, and only on
    // the drive checked above: one that went away leaves its mount point an
    // empty folder of the startup disk, never to be written.
    const std::optional<quint64> newDrive = Paths::deviceOf(destination);
    status(cloningText);
    // When the items hold no bytes at all, 1.0 keeps the progress divisions below from dividing by
    // zero.
    const double total = needed > 0 ? double(needed) : 1.0;
    qint64 doneBytes = 0;
    progress(0.0);
    // Copying fills the first 0.6 of the progress. With 200 bytes in total, 100 done before this
    // item and 50 of its own copied, the value is 0.6 * 150 / 200 = 0.45.
    for (MigrationItem& i : items) {
        if (!i.failure.isEmpty())
            continue;
        // Leaves the loop without cleaning up; the check after it removes what was copied so far.
        if (stop && stop->load())
            break;
        const QString parent = QFileInfo(i.to).absolutePath();
        if (Paths::deviceOfNearest(parent) != newDrive) {
            i.failure = QStringLiteral("the new drive is no longer connected");
            continue;
        }
        if (!QFileInfo::exists(parent) && !QDir().mkpath(parent)) {
            i.failure = QStringLiteral("the folder %1 couldn’t be created").arg(parent);
            continue;
        }
        i.folder = std::make_shared<const CopyFolder>(parent);
        i.record = JournalRecord(MigrationService::journalKind, fieldsOf(i));
        // The step is noted before the copy writes anything, so a crash during the copy leaves a
        // record that names the working copy to remove. Without that note the item isn't copied.
        if (const auto noted = i.record.step(QStringLiteral("copying")); !noted.ok()) {
            i.failure = QStringLiteral("its progress couldn’t be recorded: %1").arg(noted.error());
            continue;
        }
        const qint64 before = doneBytes;
        // The copy also fills `seen`, the state of the source that relinkAll() compares again just
        // before the link moves.
        const auto copied = TreeCopy::copy(i.from, i.staging, [&](qint64 bytes) {
            progress(0.6 * double(before + bytes) / total);
        }, stop, &i.seen);
        // Counts the planned size even when the copy failed, so the next item's progress starts at
        // its proper share.
        doneBytes += i.size;
        if (!copied.ok()) {
            i.failure = QStringLiteral("it couldn’t be copied: %1").arg(copied.error());
            discard(i);
        } else {
            i.copied = true;
        }
        progress(0.6 * double(doneBytes) / total);
    }
    // A stop undoes the whole batch, finished copies included, since no link has been changed yet.
    if (stop && stop->load()) {
        discardCopies(items);
        return refuse(MigrationError::Kind::cancelled, {});
    }

    status(verifyingText);
    doneBytes = 0;
    progress(0.6);
    // Verification takes progress from 0.6 to 0.8, weighted by size as in the copy loop: 150 of
    // 200 bytes compared gives 0.6 + 0.2 * 150 / 200 = 0.75.
    for (MigrationItem& i : items) {
        if (!i.copied)
            continue;
        if (stop && stop->load())
            break;
        const qint64 before = doneBytes;
        Result<void, QString> checked = i.record.step(QStringLiteral("verifying"));
        // Each step runs only if the one before it succeeded, so `checked` ends up holding the
        // first error.
        if (checked.ok())
            checked = TreeCopy::verify(i.from, i.staging);
        if (checked.ok())
            checked = TreeCopy::flush(i.staging);
        if (checked.ok())
            checked = CopyChecksum::compare(i.from, i.staging, [&](qint64 bytes) {
                progress(0.6 + 0.2 * double(before + bytes) / total);
            }, stop);
        doneBytes += i.size;
        if (!checked.ok()) {
            // finish() looks for the words "did not match" to report a verification failure, so
            // this wording and the test there have to change together.
            i.failure = QStringLiteral("its copy did not match the original (%1)").arg(checked.error());
            discard(i);
            continue;
        }
        // The final name; an item that appeared there meanwhile is never replaced.
        for (;;) {
            // A name found free here can be taken before the rename. EEXIST then brings the loop
            // back for another name, while any other error ends it. `to` may therefore differ from
            // the planned path, and later steps must use the updated value.
            i.to = LinkWork::freeNumberedPath(i.to);
            // The journal learns the name before the rename, so a crash between the two still
            // leaves a record of where the copy may be.
            if (const auto noted = i.record.step(QStringLiteral("naming"), {{QStringLiteral("to"), i.to}}); !noted.ok()) {
                i.failure = QStringLiteral("its progress couldn’t be recorded: %1").arg(noted.error());
                break;
            }
            const auto renamed = TreeCopy::renameNoReplace(i.staging, i.to);
            if (renamed.ok())
                break;
            if (renamed.error() != EEXIST) {
                i.failure = QStringLiteral("its copy couldn’t be named %1: %2")
                                .arg(i.to, sysError(renamed.error()));
                break;
            }
        }
        // `placed` is still false here, so discard() removes only the working copy and leaves
        // alone anything that lies at `to`.
        if (!i.failure.isEmpty()) {
            discard(i);
            continue;
        }
        // The working name no longer exists after the rename. From here discard() finds the copy
        // through `placed` and `to`.
        i.staging.clear();
        i.placed = true;
        TreeCopy::flush(i.to);
        i.record.step(QStringLiteral("placed"));
        progress(0.6 + 0.2 * double(doneBytes) / total);
    }
    // Items placed before the stop are removed as well, for their links still lead to the old
    // drive.
    if (stop && stop->load()) {
        discardCopies(items);
        return refuse(MigrationError::Kind::cancelled, {});
    }
    progress(0.8);
    out.items = std::move(items);
    return out;
}

} // namespace

QString MigrationService::MigrationError::message() const
{
    // A detail written for the case at hand takes the place of the general sentence for its kind.
    if (!detail.isEmpty())
        return detail;
    switch (kind) {
    case Kind::copyFailed: return QStringLiteral("The linked items couldn’t be copied to the new drive.");
    case Kind::destinationFull: return QStringLiteral("The new drive doesn’t have enough free space.");
    case Kind::verificationFailed: return QStringLiteral("A copy on the new drive did not match its original.");
    case Kind::cancelled:
        return QStringLiteral("The migration was stopped. Every item not yet moved is still linked to the old drive.");
    }
    return {};
}

MigrationService& MigrationService::shared()
{
    static MigrationService instance(LinkService::shared());
    return instance;
}

MigrationService::MigrationService(LinkService& links, QObject* parent) : TimedRun(parent), m_links(links)
{
    // One thread makes the jobs run one after another, so a removal queued by discardThen() never
    // overlaps a prepare() still at work.
    m_pool.setMaxThreadCount(1);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MigrationService::prepareToQuit);
}

MigrationService::~MigrationService()
{
    // The flag goes up before the wait, so a copy under way can end early instead of holding up
    // destruction until it is complete.
    m_stop->store(true);
    m_pool.waitForDone();
}

void MigrationService::setMigrating(bool on)
{
    if (on == m_isMigrating)
        return;
    m_isMigrating = on;
    emit isMigratingChanged();
}

QList<MigrationItem> MigrationService::plan(const QString& source, const QString& destination,
                                            const QList<LinkedFile>& rows)
{
    const QString from = QDir::cleanPath(source);
    const QString to = QDir::cleanPath(destination);
    QList<MigrationItem> out;
    for (const LinkedFile& row : rows) {
        // Both sides are cleaned so that a trailing slash or a ".." doesn't spoil the comparison.
        // A row whose copy is the source folder itself is left out, for it has no path below the
        // folder to carry over.
        const QString copy = QDir::cleanPath(row.destinationPath);
        if (copy == from || !Paths::isSameOrInside(copy, from))
            continue;
        MigrationItem item;
        item.row = row;
        item.from = copy;
        // Cuts off the source folder and its slash. With `from` "/old/T" (6 characters),
        // "/old/T/a/b" gives mid(7), "a/b". The root already ends in its slash, so there only 1
        // character is cut.
        item.to = Paths::join(to, copy.mid(from == QLatin1String("/") ? 1 : from.size() + 1));
        out << item;
    }
    return out;
}

void MigrationService::migrate(const QString& source, const QString& destination, Done done)
{
    setMigrating(true);
    setProgress(0.0);
    setStatus(QStringLiteral("Preparing 'Atomic Handoff'..."));
    m_done = std::move(done);
    m_items = plan(source, destination, m_links.linkedFiles());
    // Taking a new ticket makes it the current run; callbacks below are wrapped in it so that
    // those of an earlier run do nothing.
    const Latest::Ticket run = m_runs.next();
    m_stop->store(false);

    const Mailbox mailbox(this);
    // prepare() runs on the worker and must not touch the service itself. Its status and progress
    // changes are posted through the mailbox and applied on the service's side.
    auto post = [this, mailbox, run](std::function<void(MigrationService*)> apply) {
        mailbox.post(run.ifCurrent([this, apply] { apply(this); }));
    };
    auto status = [post](const QString& text) { post([text](MigrationService* s) { s->setStatus(text); }); };
    // Progress in hundredths, each value posted once.
    auto last = std::make_shared<int>(-1);
    auto progress = [post, last](double value) {
        // The small addend makes up for binary rounding: 0.29 * 100.0 comes out just under 29 and
        // would be cut to 28.
        const int hundredths = qBound(0, int(value * 100.0 + 1e-9), 100);
        if (hundredths == *last)
            return;
        *last = hundredths;
        post([hundredths](MigrationService* s) { s->setProgress(hundredths / 100.0); });
    };
    // The worker holds its own reference to the flag, so the flag lives as long as the job that
    // reads it.
    const auto stop = m_stop;
    runInBackground(
        m_pool, this,
        [items = m_items, source, destination, stop, status, progress]() mutable {
            return prepare(std::move(items), source, destination, stop.get(), status, progress);
        },
        run.ifCurrent([s = this](Prepared prepared) {
            // Taken back even on error, since finish() builds its report from the items, and
            // prepareToQuit() removes copies by them.
            s->m_items = std::move(prepared.items);
            if (prepared.error)
                return s->finish(prepared.error);
            // A stop can come after the worker's last look at the flag. The placed copies are then
            // removed before the run is reported as cancelled.
            if (s->m_stop->load()) {
                QList<int> all;
                for (int k = 0; k < s->m_items.size(); ++k)
                    if (!s->m_items[k].relinked)
                        all << k;
                return s->discardThen(all, [s] { s->finish(MigrationError{MigrationError::Kind::cancelled, {}}); });
            }
            s->setStatus(updatingText);
            s->relinkAll();
        }));
}

void MigrationService::relinkAll()
{
    // Every placed item in one operation of the link service: the links are
    // swapped on its worker and the registry is written once for them all.
    QList<int> indexes;
    QList<int> unlinked;   // items whose new copy is nobody's
    QList<LinkService::RelinkItem> work;
    for (int index = 0; index < m_items.size(); ++index) {
        MigrationItem& item = m_items[index];
        if (!item.placed)
            continue;
        // The registry may have changed while the copies were made, so the row is looked up again
        // by id and the current one is relinked, not the one from the plan.
        std::optional<LinkedFile> current;
        for (const LinkedFile& f : m_links.linkedFiles())
            if (f.id == item.row.id)
                current = f;
        if (!current) {
            item.failure = QStringLiteral("it is no longer in the list of linked items");
            unlinked << index;
            continue;
        }
        LinkService::RelinkItem r;
        r.row = *current;
        r.destination = item.to;
        r.record = item.record;
        // The path, state and record are captured by value, so the check doesn't depend on m_items
        // when the link service calls it. A returned text becomes the item's failure; nullopt lets
        // the link move.
        r.check = [from = item.from, seen = item.seen, record = item.record]() mutable -> std::optional<QString> {
            if (!TreeCopy::unchangedSince(from, seen))
                return QStringLiteral("it was changed while it was being moved; run the migration again");
            // A crash from here on is finished from this record at the next start.
            if (!record.step(QStringLiteral("relinking")).ok())
                return QStringLiteral("its progress couldn’t be recorded");
            return std::nullopt;
        };
        // `indexes` and `work` grow together, so result k belongs to m_items[indexes[k]].
        indexes << index;
        work << r;
    }
    // Passing no error doesn't mean success: finish() makes one from the items' failures.
    if (work.isEmpty())
        return discardThen(unlinked, [this] { finish(std::nullopt); });

    const int total = int(work.size());
    // Tells prepareToQuit() to wait for the link service before it removes any copy.
    m_relinking = true;
    // Relinking fills 0.8 to 1.0, with one extra share kept back: for 3 items, the third brings
    // 0.8 + 0.2 * 3 / 4 = 0.95, and 1.0 is set only after the results are in.
    auto advance = [this, run = m_runs.current(), total](int handled) {
        // The last step waits for the registry write.
        if (run.isCurrent())
            setProgress(0.8 + 0.2 * double(handled) / double(total + 1));
    };
    m_links.relinkAll(
        work, this,
        [this, run = m_runs.current(), indexes, unlinked](const QList<LinkService::RelinkResult>& results) mutable {
            // Cleared before the test below, so the flag doesn't stay up when the results arrive
            // for a run that has already ended.
            m_relinking = false;
            if (!run.isCurrent() || !m_isMigrating)
                return;
            for (int k = 0; k < results.size() && k < indexes.size(); ++k) {
                MigrationItem& item = m_items[indexes[k]];
                if (results[k].ok()) {
                    // The link service finished the record once the registry named the new copy.
                    item.relinked = true;
                    item.placed = false;
                    item.record = JournalRecord();
                } else {
                    // The new copy is nobody's: the item stays linked to the old drive.
                    item.failure = results[k].error();
                    unlinked << indexes[k];
                }
            }
            discardThen(unlinked, [this] {
                setProgress(1.0);
                finish(std::nullopt);
            });
        },
        advance);
}

// With nothing to remove, `then` runs before this returns; otherwise it runs later. Callers must
// therefore do nothing after this call that relies on either order.
void MigrationService::discardThen(const QList<int>& indexes, std::function<void()> then)
{
    if (indexes.isEmpty())
        return then();
    // A copy can be a large folder: it is removed on the worker, and the
    // items take back what their removal left.
    QList<MigrationItem> items;
    // The worker gets copies of the items. They are written back by index, so m_items must keep
    // its order and length until then.
    for (int index : indexes)
        items << m_items[index];
    runInBackground(
        m_pool, this,
        [items]() mutable {
            for (MigrationItem& i : items)
                discard(i);
            return items;
        },
        m_runs.current().ifCurrent([this, indexes, then = std::move(then)](const QList<MigrationItem>& items) {
            for (int k = 0; k < indexes.size(); ++k)
                m_items[indexes[k]] = items[k];
            then();
        }));
}

void MigrationService::finish(std::optional<MigrationError> error)
{
    int moved = 0;
    QStringList failures;
    bool verification = false;
    // An item that is neither relinked nor failed, such as one a stop kept from being copied, is
    // in neither count but still belongs to the total.
    for (const MigrationItem& i : m_items) {
        if (i.relinked)
            ++moved;
        else if (!i.failure.isEmpty()) {
            failures << QStringLiteral("• %1: %2").arg(nameOf(i), i.failure);
            verification = verification || i.failure.contains(QLatin1String("did not match"));
        }
    }
    const int total = int(m_items.size());
    // An error passed in, such as a cancellation, is kept as it is. Otherwise a single failed item
    // is enough to report the run as failed, even if the rest were moved.
    if (!error && !failures.isEmpty())
        error = MigrationError{verification ? MigrationError::Kind::verificationFailed : MigrationError::Kind::copyFailed,
                               QStringLiteral("%1 of %2 were moved to the new drive and linked there. Not moved (still "
                                              "linked to the old drive):\n%3")
                                   .arg(moved)
                                   .arg(itemsText(total), failures.join(QLatin1Char('\n')))};
    setMigrating(false);
    if (!error) {
        setProgress(1.0);
        setStatus(total == 0 ? QStringLiteral("Migration & Handoff Complete: no linked items needed moving")
                             : QStringLiteral("Migration & Handoff Complete: %1 moved").arg(itemsText(moved)));
    } else if (moved > 0) {
        setStatus(QStringLiteral("Migration incomplete: %1 of %2 moved").arg(moved).arg(itemsText(total)));
    } else {
        setStatus(QStringLiteral("Migration stopped: nothing was moved"));
    }
    Console::line(QStringLiteral("[Migration] ") + statusMessage());
    if (moved > 0)
        NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
    // The callback is taken out of the member before it is called, so one that starts another
    // migration can store its own without having it cleared here.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(error ? Result<void, MigrationError>::failure(*error) : Result<void, MigrationError>::success());
}

void MigrationService::prepareToQuit()
{
    if (!m_isMigrating)
        return;
    // Links being swapped are let finish: their copies must not be removed
    // under them. Their result arrives through the link service.
    if (m_relinking)
        m_links.waitForIdle();
    // The results delivered during the wait may already have finished the run.
    if (!m_isMigrating)
        return;
    m_stop->store(true);
    // The worker's results wait in the queue: take them now (one may hand
    // the worker copies to remove, whose result comes next), then drop
    // every copy that no link points to yet.
    for (int round = 0; round < 3 && m_isMigrating; ++round) {
        m_pool.waitForDone();
        // Delivers the calls queued for this object directly, since the event loop no longer does
        // so while the application quits.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    m_pool.waitForDone();
    // Bounded, for the window has stopped answering: what is not removed
    // within the budget is removed by the next start's recovery.
    if (const int left = discardCopies(m_items, QDeadlineTimer(quitDiscardBudgetMs)))
        Console::line(QStringLiteral("[Migration] %1 unlinked copies are left for the next start to remove.").arg(left));
    // Reached when the rounds didn't end the run; the caller of migrate() is still told of the
    // cancellation.
    if (m_isMigrating)
        finish(MigrationError{MigrationError::Kind::cancelled, {}});
}

QStringList MigrationService::recoverInterrupted()
{
    QStringList told;
    for (JournalRecord r : JournalRecord::pending()) {
        if (r.kind() != journalKind)
            continue;
        const QString name = r.text(QStringLiteral("name"));
        const QString original = r.text(QStringLiteral("originalPath"));
        const QString from = r.text(QStringLiteral("from"));
        const QString to = r.text(QStringLiteral("to"));
        const QString staging = r.text(QStringLiteral("staging"));
        const QUuid id = QUuid::fromString(r.text(QStringLiteral("id")));
        const QString step = r.currentStep();
        // A drive that is not there now keeps its record for a later start.
        if (!QFileInfo::exists(QFileInfo(to).absolutePath()) || !r.stagingReachable())
            continue;
        // If the working copy can't be removed, the record is kept and the next start tries again.
        if (!staging.isEmpty() && TreeCopy::entryExists(staging) && !TreeCopy::removeTree(staging))
            continue;
        // The copy at its final name is ours once the rename took the working
        // copy there (a rename never replaces anything).
        const bool copyIsOurs = (step == QStringLiteral("naming") && !TreeCopy::entryExists(staging)) ||
                                step == QStringLiteral("placed") || step == QStringLiteral("relinking");
        // When a real folder stands at the original path, the link to look at is the one inside
        // it, under the link service's own name for it.
        QString linkPath = original;
        if (!LinkWork::isSymlink(original) && LinkWork::isDirectoryNoFollow(original))
            linkPath = Paths::join(original, LinkService::evacuationLinkName);
        // The link itself decides the direction: if it already leads to the new copy, the move is
        // completed in the registry; if not, the copy is removed and the item stays with the old
        // drive.
        if (copyIsOurs && LinkWork::pointsTo(linkPath, to)) {
            // The link was swapped: the registry names the new copy too.
            const auto saved = LinkRegistryStore::update([&](QList<LinkedFile>& rows) {
                for (LinkedFile& f : rows)
                    if (f.id == id)
                        f.destinationPath = to;
            });
            // The record is kept until the registry is saved, for otherwise the row would go on
            // naming the old copy with nothing left to correct it.
            if (!saved.ok())
                continue;
            told << QStringLiteral("“%1” is linked to its copy at %2; its move to the new drive had been cut short "
                                   "and was finished.")
                        .arg(name, to);
        } else if (copyIsOurs && TreeCopy::entryExists(to)) {
            if (!TreeCopy::removeTree(to))
                continue;
            told << QStringLiteral("“%1” is still linked to %2; its unfinished move to the new drive was undone.")
                        .arg(name, from);
        }
        // Reached only when each removal or registry write that was needed succeeded; a failed one
        // has already moved on to the next record.
        r.finish();
    }
    for (const QString& line : told)
        Console::line(QStringLiteral("[Migration] ") + line);
    return told;
}

} // namespace kv
