/*
 * Carries out keep, trash, sort and link decisions and their undo, and reports each result as a
 * list of steps through `changed`. A decision passes the refusal check, then is answered at once
 * (demo or keep) or goes to a one-thread pool, whose result a land function turns into steps. A
 * link takes three stages: a plan on the worker, the link service's move, then a measurement of
 * the freed bytes. `m_pending` blocks new input only during work started by runOnWorker, while
 * `m_pendingLinks` counts links still on their way. Each landing checks the batch ticket before it
 * touches the queue or counters.
 */
#include "Flickdeck/FlickdeckDecisions.h"

#include "Cleanup/FileMove.h"
#include "Demo/DemoDataService.h"
#include "Files/Trash.h"
#include "Files/TreeCopy.h"
#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Services/SessionStatsService.h"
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

// --- the decisions (their file work: FlickdeckFileWork.cpp) ----------------

using Change = ReviewChanges;

// The struct holds references, so whatever is handed in must outlive the decisions that use it.
FlickdeckDecisions::Services FlickdeckDecisions::Services::shared()
{
    return {LinkService::shared(), DemoDataService::shared(), Settings::shared(), RavaVozuvService::shared(),
            SessionStatsService::shared()};
}

FlickdeckDecisions::FlickdeckDecisions(const Services& services) : m_services(services)
{
    // With a single thread, file moves, link measurements and the clean-up after an undone link
    // run one after another and never overlap.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(5000);
}

// Waits for queued and running work, so that a move in progress is finished before the object
// goes.
FlickdeckDecisions::~FlickdeckDecisions() { m_pool.waitForDone(); }

void FlickdeckDecisions::waitForWorker() { m_pool.waitForDone(); }

void FlickdeckDecisions::setPending(std::optional<QUuid> id)
{
    if (id == m_pending)
        return;
    m_pending = id;
    emit pendingChanged();
}

// Marks `id` as pending, runs `work` on the pool and gives its result to `land`. `work` runs off
// the window's thread, so callers capture copies and leave the services alone in it. Pending is
// cleared before `land` runs, so whoever receives its changes can already start the next decision.
template <typename Work, typename Land>
void FlickdeckDecisions::runOnWorker(const QUuid& id, Work work, Land land)
{
    setPending(id);
    runInBackground(m_pool, this, std::move(work), [this, land = std::move(land)](auto outcome) mutable {
        setPending(std::nullopt);
        land(outcome);
    });
}

// The linked originals are read at each call, so a link registered after the batch was loaded
// counts too.
std::optional<QString> FlickdeckDecisions::refusal(FlickdeckAction action, const FlickdeckFile& file) const
{
    return FlickdeckRules::refusal(action, file, m_services.links.linkedOriginalPaths());
}

void FlickdeckDecisions::perform(FlickdeckAction action, const FlickdeckFile& file, const Latest::Ticket& batch)
{
    if (m_pending)
        return;   // as during a fly-out: one decision at a time
    // Only the line changes: no RemoveCard is sent, so the card stays. This comes before the demo
    // branch, so refusals hold for demo files as well.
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
        // Nothing happens on disk, so everything is reported in one go. The entry has no resulting
        // path, and CheckBatchDone comes last, when the card is already gone and counted.
        emit changed({Change::RemoveCard{file.id}, Change::MarkReviewed{file.path, true},
                      Change::ActionSound{action}, Change::Count{action, 0}, Change::Feedback{},
                      Change::PushHistory{{file, action, std::nullopt, false, {}, 0}}, Change::CheckBatchDone{}});
        return;
    }
    case FlickdeckAction::trash:
    case FlickdeckAction::tidyloom: {
        // The sound does not wait for the worker; the card's removal does, as the file work may
        // still fail.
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
        // Read here and captured by value, so the worker does not touch the settings.
        const QString target = m_services.settings.tetherfoldTarget().trimmed();
        runOnWorker(
            file.id, [file, target] { return DecisionWork::planLink(file, target); },
            [this, file, batch, target](DecisionWork::LinkPlan plan) {
                if (plan.warning.isEmpty()) {
                    // The link service is asked here, after the worker is done, and its answer
                    // replaces any destination in the plan. An empty answer becomes a warning,
                    // which landLinkPlan treats as a failure.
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
    // Logged before the ticket is checked, so a failed trash leaves a trace even when its batch
    // has been closed and no result line is shown.
    if (trashed && !out.ok)
        Console::line(out.message);
    if (!batch.isCurrent()) {
        // The batch was closed meanwhile: its counters and history are gone,
        // but what happened to the file still counts for the session.
        if (out.ok) {
            ReviewChanges c;
            if (trashed)
                c << Change::RecordTrashed{out.freed};
            // The file has left its old place whichever batch is on show, so it is still marked as
            // reviewed and the disk figures are still refreshed.
            c << Change::MarkReviewed{file.path, true} << Change::DiskUsageChanged{};
            emit changed(c);
        }
        return;
    }
    if (!out.ok) {
        emit changed(failed(file, out.message));
        return;
    }
    // A sort only moves the file, so it counts with 0 bytes. If a trash freed 4096 bytes, 4096
    // goes into the session figures, the counter and the history entry, and an undo later takes
    // off that same 4096.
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
    // Leaving here needs no clean-up, because planning has not changed the file, the history or
    // the counters.
    if (!batch.isCurrent())
        return;   // nothing was done yet
    if (!plan.warning.isEmpty()) {
        emit changed({Change::Feedback{plan.warning}});
        // The warning and the failure go out as two separate changes: the card returns on the next
        // turn of the event loop, and its message then replaces the warning. With `this` as
        // context, the timer does nothing once the object is gone.
        QTimer::singleShot(0, this, [this, file] {
            emit changed(failed(file, QStringLiteral("❌ No external drive")));
        });
        return;
    }
    // The card leaves and a pending entry is pushed before the move starts, so the next card can
    // be decided while a large file is copied. The count and CheckBatchDone wait for landLink,
    // which also takes these steps back if the link fails.
    emit changed({Change::RemoveCard{file.id}, Change::MarkReviewed{file.path, true},
                  Change::PushHistory{{file, FlickdeckAction::tetherfold, std::nullopt, true, plan.original, 0}}});
    // Raised once per link and lowered once in landLink, either on failure or after the
    // measurement.
    ++m_pendingLinks;
    // The move can take long, so the callback checks that the object still exists. `original` is
    // copied because `plan` is a reference that ends with this call.
    QPointer<FlickdeckDecisions> self(this);
    const FileIdentity original = plan.original;
    // Only the file the card showed is moved and linked.
    m_services.links.moveAndLink(file.listed.isKnown() ? file.listed : ListedItem{file.path, {}, 0, 0},
                                 plan.destination, plan.volume, this,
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
        // Takes back what landLinkPlan did. On the batch still on show the card returns with the
        // reason; otherwise only the reviewed mark is removed, so the file can be offered again.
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
            // Lowered before the changes go out, so a receiver that asks hasPendingLinks() no
            // longer finds this link counted.
            --m_pendingLinks;
            // Ends the pending state, which lets the link be undone, and stores the freed bytes
            // that an undo will subtract.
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
            // Asked after the success line has been sent, so a failure to save replaces "Linked
            // to" and is not overwritten by it. The answer may come later, hence the guarded
            // pointer.
            m_services.links.registry().whenSaved(this, [alive](const QString& failure) {
                if (alive && !failure.isEmpty())
                    emit alive->changed({Change::Feedback{QStringLiteral("⚠️ ") + failure}});
            });
            emit changed({Change::CheckBatchDone{}});
        });
}

// Answers with the steps of a successful decision without touching a file. Trash and link claim
// the file's full size: linking one of 2000000 bytes adds 2000000 to the reclaimed total, while
// sort and keep add 0.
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
    // The history entry has no resulting path, which is how undo() later knows that there is
    // nothing to move back.
    c << Change::Feedback{text} << Change::Count{action, reclaimed} << Change::ActionSound{action}
      << Change::PushHistory{{file, action, std::nullopt, false, {}, reclaimed}} << Change::CheckBatchDone{};
    return c;
}

// Counts as a keep, but pushes no history entry: an undo afterwards goes to the decision made
// before the exclusion.
void FlickdeckDecisions::ignore(const std::optional<FlickdeckFile>& front)
{
    if (m_pending || !front)
        return;
    // Copied first, since the steps sent below remove the card that `front` may come from.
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
    // Copied because landing the undo removes this entry from the history it may be read from.
    const HistoryItem item = *newest;
    // Pending covers a link still being made and one whose undo is under way. The entry stays, so
    // undo can be tried again later.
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
        // Without a resulting path, as after a demo decision, no file was moved, so the undo lands
        // as a success straight away.
        if (!item.resultingPath) {
            emit changed(landUndo(item, {true, {}, false}));
            return;
        }
        runOnWorker(
            item.file.id, [item] { return DecisionWork::moveBack(item); },
            [this, item, batch](const DecisionWork::UndoOutcome& out) {
                // On a closed batch a successful undo still clears the reviewed mark, since the
                // file is back at its old path. Counters and queue are left alone, and a failure
                // is not shown.
                if (!batch.isCurrent()) {
                    if (out.ok)
                        emit changed({Change::MarkReviewed{item.file.path, false}});
                    return;
                }
                emit changed(landUndo(item, out));
            });
        return;
    case FlickdeckAction::tetherfold:
        // Demo links never went through the link service, so there is no registered link to look
        // for.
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
    // A failed undo keeps its entry for another try, unless the file can no longer be brought
    // back. The counters are not changed.
    if (!out.ok) {
        ReviewChanges c{Change::Feedback{out.message}};
        if (out.gone)
            c << Change::RemoveHistory{item.file.id};
        return c;
    }
    ReviewChanges c;
    if (item.resultingPath)
        c << Change::DiskUsageChanged{};
    // Uses the amount stored with the entry, not the file's size, so the total returns to what it
    // was before: 7000 less a stored 5000 gives 2000.
    c << Change::RemoveHistory{item.file.id} << Change::Uncount{item.action, item.reclaimed}
      << Change::ReturnCard{item.file}
      << Change::Feedback{item.action == FlickdeckAction::tetherfold && !m_services.demo.isDemoMode()
                         ? QStringLiteral("Restored from External Drive")
                         : QStringLiteral("Undid ") + actionName(item.action)}
      << Change::Sound{QStringLiteral("Funk")};
    return c;
}

// Looks up the registered link by the card's original path, has the link service restore the file,
// then clears the leftover original from the Trash. `m_pending` is not set, so other cards can be
// decided in the meantime.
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
    // Set before the restore begins, so a second undo of this entry gets the waiting message and
    // does not start another restore.
    emit changed({Change::UpdateHistory{item.file.id, true, std::nullopt}});
    QPointer<FlickdeckDecisions> self(this);
    m_services.links.restore(*row, true, this, [self, item, batch](const Result<void, QString>& r) {
        if (!self)
            return;
        if (!r.ok()) {
            // Pending is taken off again, so the link remains in the history and its undo can be
            // repeated.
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
                // The entry goes with landUndo's RemoveHistory, so its pending mark needs no step
                // of its own.
                emit decisions->changed(decisions->landUndo(landed, {true, {}, false}));
            });
    });
}

} // namespace kv
