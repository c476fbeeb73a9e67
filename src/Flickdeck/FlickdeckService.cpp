/*
 * Keeps one review session of file cards on the main thread and announces changes to it through
 * signals. A loader starts a batch, which supersedes the last and empties the session, then
 * gathers cards in the background and hands them to publish(). Decisions and undos go to
 * m_decisions along with the batch's token; the outcome returns as ReviewChanges, whose steps
 * apply() carries out on the queue, counters, undo history and reviewed set. Late cards are
 * dropped by that token, so startBatch() must run before a loader takes it. Reviewed paths outlive
 * a batch and are kept through m_reviewedStore.
 */
#include "Flickdeck/FlickdeckService.h"

#include "Flickdeck/ReviewedFilesStore.h"
#include "Demo/DemoDataService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Format/ByteFormat.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/ProtectedPaths.h"
#include "Platform/SystemSound.h"
#include "Services/SessionStatsService.h"

#include <QCoreApplication>
#include <QTimer>

#include <variant>

namespace kv {

FlickdeckService& FlickdeckService::shared()
{
    // Built on first use; the final true makes this engine read its reviewed files in the
    // background, which the other constructor does not do.
    static FlickdeckService instance(FlickdeckDecisions::Services::shared(), nullptr, {}, true);
    return instance;
}

FlickdeckService::FlickdeckService(QObject* parent, const QString& reviewedFile)
    : FlickdeckService(FlickdeckDecisions::Services::shared(), parent, reviewedFile)
{
}

FlickdeckService::FlickdeckService(const FlickdeckDecisions::Services& services, QObject* parent,
                                   const QString& reviewedFile, bool loadInBackground)
    : QObject(parent),
      m_services(services),
      m_reviewedStore(std::make_unique<ReviewedFilesStore>(reviewedFile)),
      m_decisions(std::make_unique<FlickdeckDecisions>(services))
{
    // Both results of a decision come back by signal: the pending state is passed straight on, the
    // changes go through apply().
    connect(m_decisions.get(), &FlickdeckDecisions::pendingChanged, this, &FlickdeckService::pendingChanged);
    connect(m_decisions.get(), &FlickdeckDecisions::changed, this, &FlickdeckService::apply);
    if (loadInBackground) {
        // On the store's writer, after the start's own file work: a data
        // folder that does not answer holds that thread, not the window's.
        m_changesBeforeLoad.emplace();
        // m_changesBeforeLoad is already engaged here, so markReviewed() notes what happens until
        // the read lands. With {a, b} read while c was marked and b was marked and then unmarked,
        // the result is {a, c}.
        m_reviewedStore->loadInBackground(this, [this](const QSet<QString>& loaded, bool valid) {
            // The exchange takes the notes and disengages the optional in one go, so later marks
            // are no longer collected.
            const QHash<QString, bool> changes = *std::exchange(m_changesBeforeLoad, std::nullopt);
            if (!valid && changes.isEmpty())
                return;
            // When nothing valid was read, the current set is the base; it already holds the noted
            // changes, and applying them again alters nothing.
            QSet<QString> set = valid ? loaded : m_reviewed;
            for (auto it = changes.begin(); it != changes.end(); ++it) {
                if (it.value())
                    set.insert(it.key());
                else
                    set.remove(it.key());
            }
            m_reviewed = std::move(set);
            emit reviewedFilesChanged();
        });
    } else {
        // Read at once on the calling thread, so the set is filled before the constructor returns.
        loadReviewedFiles();
    }
    // A decision under way finishes, and the reviewed files reach the disk, before the application goes.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FlickdeckService::waitForFileWork);
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this,
                                                    [this](const QVariant&) { onDemoModeChanged(); });
}

FlickdeckService::~FlickdeckService()
{
    // The decisions go first because their landings call back into this object and can record
    // reviewed files. With them gone nothing new reaches the store, and waiting for it covers all
    // that was recorded.
    m_decisions.reset();
    m_reviewedStore->waitForIdle();
}

void FlickdeckService::waitForFileWork()
{
    m_decisions->waitForWorker();
    m_reviewedStore->waitForIdle();
}

QString FlickdeckService::pendingFileId() const
{
    const std::optional<QUuid> id = m_decisions->pendingFileId();
    return id ? id->toString(QUuid::WithoutBraces) : QString();
}

void FlickdeckService::playSound(const QString& name) { SystemSound::play(name); }

// --- state ---------------------------------------------------------------

QString FlickdeckService::remainingSizeText() const
{
    return ByteFormat::file(m_queue.remainingSize()) + QStringLiteral(" left");
}

QString FlickdeckService::batchSizeText() const { return ByteFormat::file(m_batchSize); }

QString FlickdeckService::currentSourceName() const
{
    // These strings are what the currentSource property gives the screens, so renaming one also
    // changes what they must compare with.
    return m_source == QueueSource::systemHygiene ? QStringLiteral("systemHygiene")
           : m_source == QueueSource::manual      ? QStringLiteral("manual")
                                                  : QStringLiteral("flickdeck");
}

void FlickdeckService::setBellsAndWhistles(bool on)
{
    // Like the setters below, this returns early on an unchanged value, so that writing a property
    // back does not raise its signal again.
    if (on == m_bells)
        return;
    m_bells = on;
    emit flagsChanged();
}

void FlickdeckService::setVoiceFeedbackEnabled(bool on)
{
    if (on == m_voice)
        return;
    m_voice = on;
    emit flagsChanged();
}

void FlickdeckService::setShowReviewedFiles(bool on)
{
    if (on == m_showReviewed)
        return;
    m_showReviewed = on;
    emit flagsChanged();
}

void FlickdeckService::setDemoForceVictory(bool on)
{
    const bool changed = on != m_demoForceVictory;
    m_demoForceVictory = on;
    if (changed)
        emit demoForceVictoryChanged();
    // Runs on every call with true, even when the flag was already on, so the figures can be
    // filled again; the signal above still needs a real change.
    if (on)
        populateCongruentDemoStats();
}

void FlickdeckService::setLastActionFeedback(const QString& text)
{
    if (text == m_feedback)
        return;
    m_feedback = text;
    emit feedbackChanged();
}

void FlickdeckService::setScanning(bool on)
{
    if (on == m_isScanning)
        return;
    m_isScanning = on;
    emit isScanningChanged();
}

void FlickdeckService::setStats(const SessionStats& s)
{
    if (s == m_stats)
        return;
    m_stats = s;
    emit statsChanged();
}

void FlickdeckService::countDecision(FlickdeckAction action, qint64 reclaimed)
{
    // counted() returns a new value instead of changing m_stats, which lets setStats() compare old
    // and new and signal only a difference.
    setStats(m_stats.counted(action, reclaimed));
}

void FlickdeckService::uncountDecision(FlickdeckAction action, qint64 reclaimed)
{
    setStats(m_stats.uncounted(action, reclaimed));
}

void FlickdeckService::setQueue(QList<FlickdeckFile> q)
{
    // Signals without comparing, because the batch totals and the source are announced by
    // queueChanged too. Set those before calling this, or listeners read the old ones.
    m_queue.set(std::move(q));
    emit queueChanged();
}

void FlickdeckService::insertFront(const FlickdeckFile& f)
{
    if (m_queue.insertFront(f))
        emit queueChanged();
}

void FlickdeckService::removeFromQueue(const QUuid& id)
{
    if (m_queue.remove(id))
        emit queueChanged();
}

std::optional<FlickdeckFile> FlickdeckService::queuedFile(const QString& fileId) const
{
    return m_queue.find(fileId);
}

// --- reviewed files --------------------------------------------------------

void FlickdeckService::markReviewed(const QString& path, bool reviewed)
{
    // Unmarking already happens in this line: remove() takes the path out and tells whether it was
    // there. Marking only looks here and inserts below.
    const bool changed = reviewed ? !m_reviewed.contains(path) : m_reviewed.remove(path);
    if (reviewed)
        m_reviewed.insert(path);
    if (!changed)
        return;
    // One entry is kept per path, so the latest mark wins when the background read lands.
    if (m_changesBeforeLoad)
        m_changesBeforeLoad->insert(path, reviewed);
    // The store is told even while its first read is still under way; the notes above only correct
    // the set in memory.
    m_reviewedStore->record(path, reviewed);
    emit reviewedFilesChanged();
}

void FlickdeckService::loadReviewedFiles()
{
    bool valid = false;
    QSet<QString> set = m_reviewedStore->load(&valid);
    // An unsuccessful read leaves the set as it is and stays silent.
    if (!valid)
        return;
    m_reviewed = std::move(set);
    emit reviewedFilesChanged();
}

// --- batches ---------------------------------------------------------------

void FlickdeckService::clearSession()
{
    // Totals, source, scanning flag and reviewed set are left alone here, so a caller that wants
    // them changed has to do it.
    m_batch.supersede();  // a batch still loading is dropped when it lands
    setQueue({});
    clearHistory();
    setStats({});
    setLastActionFeedback({});
}

void FlickdeckService::holdSessionAside()
{
    // A second call must not replace the stored session with the empty or demo one now showing.
    if (m_held)
        return;
    // The copy has to be taken before clearSession() empties what it reads.
    m_held = HeldSession{m_queue.cards(), m_totalCount, m_batchSize, m_source, m_stats, m_feedback, m_undo.items()};
    clearSession();
    setScanning(false);
    m_totalCount = 0;
    m_batchSize = 0;
    // clearSession() signalled while the old totals were still in place, so the zeros need a
    // signal of their own.
    emit queueChanged();
}

void FlickdeckService::bringSessionBack()
{
    if (!m_held)
        return;
    // Moved out and released first, so isSessionHeldAside() is already false when the signals
    // below are raised.
    HeldSession held = std::move(*m_held);
    m_held.reset();
    clearSession();  // also drops a batch loaded meanwhile that has not landed
    setScanning(false);
    // Source and totals are put back before the setQueue() at the end, whose queueChanged then
    // shows them together with the cards.
    m_source = held.source;
    m_totalCount = held.totalCount;
    m_batchSize = held.batchSize;
    for (HistoryItem& item : held.undo)
        m_undo.push(std::move(item));
    // Moving the items out does not shorten the list, so this still tells whether any were pushed.
    if (!held.undo.isEmpty())
        emit undoStackChanged();
    setStats(held.stats);
    setLastActionFeedback(held.feedback);
    setQueue(std::move(held.cards));
}

void FlickdeckService::startBatch(QueueSource source)
{
    // The source and the scanning flag come first, so that listeners to the emptied queue see a
    // new scan and not a finished batch. clearSession() then supersedes the old batch, and a token
    // taken afterwards belongs to this one.
    m_source = source;
    setScanning(true);
    clearSession();
}

// `work` runs on another thread, so it should carry copies of what it needs and leave the members
// alone; only the completion touches the service.
template <typename Work>
void FlickdeckService::loadBatch(Work work, std::function<void()> done)
{
    // A later batch replaces this one: its cards are then dropped.
    runInBackground(this, std::move(work),
                    m_batch.current().ifCurrent([this, done = std::move(done)](QList<FlickdeckFile> cards) {
                        publish(std::move(cards), done);
                    }));
}

void FlickdeckService::publish(QList<FlickdeckFile> cards, const std::function<void()>& done)
{
    // Both totals describe the batch as loaded and do not shrink with decisions: cards of 3 MB and
    // 2 MB give 2 and 5 MB, even after one has left the queue.
    m_totalCount = int(cards.size());
    m_batchSize = 0;
    for (const FlickdeckFile& c : std::as_const(cards))
        m_batchSize += c.size;
    setQueue(std::move(cards));
    // Scanning ends before `done` runs, so the callback finds a filled queue and a finished load.
    setScanning(false);
    if (done)
        done();
}

void FlickdeckService::reset()
{
    clearSession();
    // A superseded batch never reaches publish(), which would otherwise switch this off.
    setScanning(false);
}

// Builds a snapshot by value on the calling thread, which the background walk can then read while
// marks and links go on changing here. Reviewed files are left in if either the caller or the
// showReviewedFiles flag asks for them.
FlickdeckBatches::Filter FlickdeckService::batchFilter(bool includeReviewed) const
{
    FlickdeckBatches::Filter filter;
    if (!includeReviewed && !m_showReviewed)
        filter.excluded = m_reviewed;
    filter.linked = m_services.links.linkedOriginalPaths();
    filter.protectedPaths = ProtectedPaths::current(ProtectedPaths::Reach::withUserSettings);
    return filter;
}

void FlickdeckService::scanForFiles(const QString& folder, bool viewableOnly, bool includeReviewed,
                                    const std::function<void()>& done)
{
    startBatch(QueueSource::flickdeck);

    if (DemoDataService::isDemoMode()) {
        // The token is taken now and checked when the timer fires, so a batch started, or a
        // session cleared, within the 500 ms keeps these cards from being shown.
        QTimer::singleShot(500, this, [this, batch = m_batch.current(), done] {
            QList<FlickdeckFile> cards = FlickdeckBatches::demoCards(m_services.demo.demoSwipeFiles());
            if (!batch.isCurrent())
                return;
            // publish() sums the card sizes into m_batchSize, so the earlier figure is saved here
            // and signalled again once restored.
            const qint64 keepBatchSize = m_batchSize;
            publish(cards, done);
            m_batchSize = keepBatchSize;  // the demo batch leaves it as it was
            emit queueChanged();
        });
        return;
    }

    // batchFilter() is evaluated as the lambda is created, on this thread, and not when the walk
    // runs.
    loadBatch([folder, viewableOnly, filter = batchFilter(includeReviewed)] {
        return FlickdeckBatches::folderCards(folder, viewableOnly, filter);
    }, done);
}

void FlickdeckService::loadRavaVozuvQueue(const QList<ScatteredFile>& files, const std::function<void()>& done)
{
    startBatch(QueueSource::systemHygiene);
    loadBatch([files, filter = batchFilter(false)] { return FlickdeckBatches::hygieneCards(files, filter); }, done);
}

void FlickdeckService::loadDownloadsQueue(const QString& folder, const std::function<void()>& done)
{
    startBatch(QueueSource::flickdeck);
    const FlickdeckBatches::Filter filter = batchFilter(false);
    // The overrides are resolved into locals, so the background work never reads these public
    // members, which may be reassigned meanwhile.
    const AppLocations where = appLocations.value_or(AppLocations::current());
    const CommandRunner runner = commandRunner ? commandRunner : systemCommandRunner();
    loadBatch([folder, filter, where, runner] { return FlickdeckBatches::downloadsCards(folder, filter, where, runner); },
              done);
}

void FlickdeckService::loadManualQueue(const QStringList& paths, const std::function<void()>& done)
{
    startBatch(QueueSource::manual);
    // Passing true keeps already reviewed files in, since these paths were named explicitly; the
    // linked and protected paths still go into the filter.
    loadBatch([paths, filter = batchFilter(true)] { return FlickdeckBatches::manualCards(paths, filter); }, done);
}

void FlickdeckService::loadRavaVozuvCategory(const QString& category)
{
    // An unknown category and one with no found files both end here before a batch starts, so the
    // current session stays and queueLoaded is not raised.
    const std::optional<RavaVozuvCategory> c = ravaVozuvCategoryFromRaw(category);
    const QList<ScatteredFile> files = c ? m_services.hygiene.foundFiles().value(*c) : QList<ScatteredFile>{};
    if (files.isEmpty())
        return;
    loadRavaVozuvQueue(files, [this] { emit queueLoaded(); });
}

void FlickdeckService::loadDownloads()
{
    // queueLoaded comes from the completion callback, so a load that is superseded does not raise
    // it.
    loadDownloadsQueue(Paths::downloads(), [this] { emit queueLoaded(); });
}

// --- decisions -------------------------------------------------------------

void FlickdeckService::returnToQueue(const FlickdeckFile& file)
{
    // Unmarked first, so that the path is no longer counted as reviewed when queueChanged
    // announces the card.
    markReviewed(file.path, false);
    insertFront(file);
}

void FlickdeckService::playFeedback(FlickdeckAction a)
{
    // Silences only the sounds tied to an action; a Sound step in apply() and direct calls to
    // playSound() do not look at this flag.
    if (!m_bells)
        return;
    // Haptic patterns have no counterpart on this platform; the sound stays.
    switch (a) {
    case FlickdeckAction::keep: playSound(QStringLiteral("Tink")); break;
    case FlickdeckAction::trash: playSound(QStringLiteral("Basso")); break;
    case FlickdeckAction::tetherfold: playSound(QStringLiteral("Glass")); break;
    case FlickdeckAction::tidyloom: playSound(QStringLiteral("Morse")); break;
    }
}

bool FlickdeckService::performActionOn(const QString& action, const QString& fileId)
{
    // True means that both names were resolved and the decision was handed on, not that its file
    // work succeeded; that shows later through apply().
    const std::optional<FlickdeckAction> a = actionFromName(action);
    const std::optional<FlickdeckFile> f = queuedFile(fileId);
    if (!a || !f)
        return false;
    performAction(*a, *f);
    return true;
}

void FlickdeckService::performAction(FlickdeckAction action, FlickdeckFile file)
{
    m_decisions->perform(action, file, m_batch.current());
}

void FlickdeckService::ignoreCurrentItem()
{
    m_decisions->ignore(m_queue.front());
}

void FlickdeckService::undoLastAction()
{
    m_decisions->undo(m_undo.last(), m_batch.current());
}

namespace {

// Inherits the call operators of several lambdas into one overload set, so std::visit can pick the
// handler by step type.
template <typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Lets the braces in apply() deduce the lambda types, which cannot be written out.
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace

void FlickdeckService::apply(const ReviewChanges& changes)
{
    using C = ReviewChanges;
    // std::visit needs a handler for every alternative of Step, so a new kind of step does not
    // compile until it is added here.
    const auto step = Overloaded{
        [this](const C::RemoveCard& s) { removeFromQueue(s.id); },
        [this](const C::ReturnCard& s) { returnToQueue(s.file); },
        [this](const C::MarkReviewed& s) { markReviewed(s.path, s.reviewed); },
        [this](const C::Count& s) { countDecision(s.action, s.reclaimed); },
        [this](const C::Uncount& s) { uncountDecision(s.action, s.reclaimed); },
        [this](const C::Feedback& s) { setLastActionFeedback(s.text); },
        [this](const C::ActionSound& s) { playFeedback(s.action); },
        [this](const C::Sound& s) { playSound(s.name); },
        [this](const C::PushHistory& s) { pushHistory(s.item); },
        [this](const C::RemoveHistory& s) { removeHistory(s.fileId); },
        [this](const C::UpdateHistory& s) { updateHistory(s.fileId, s.pending, s.reclaimed); },
        [this](const C::RecordTrashed& s) { m_services.stats.recordFileTrashed(s.freed); },
        [](const C::DiskUsageChanged&) {
            NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
        },
        [this](const C::DemoAction& s) { m_services.demo.simulateAction(s.bytes, s.action); },
        [this](const C::CheckBatchDone&) { checkBatchDone(); },
    };
    // Order matters: a CheckBatchDone step judges the queue and counters as the steps before it
    // left them.
    for (const C::Step& s : changes.steps)
        std::visit(step, s);
}

// --- the undo history ------------------------------------------------------

void FlickdeckService::pushHistory(HistoryItem item)
{
    m_undo.push(std::move(item));
    emit undoStackChanged();
}

void FlickdeckService::removeHistory(const QUuid& fileId)
{
    if (m_undo.remove(fileId))
        emit undoStackChanged();
}

void FlickdeckService::updateHistory(const QUuid& fileId, bool pending, std::optional<qint64> reclaimed)
{
    // The entry may have gone since the decision began, for instance when a new batch cleared the
    // history; the update is then dropped.
    HistoryItem* h = m_undo.find(fileId);
    if (!h)
        return;
    h->pending = pending;
    // Without a value the earlier byte count stays, so the pending flag can change alone.
    if (reclaimed)
        h->reclaimed = *reclaimed;
    emit undoStackChanged();
}

void FlickdeckService::clearHistory()
{
    if (m_undo.clear())
        emit undoStackChanged();
}

void FlickdeckService::checkBatchDone()
{
    // An empty queue is not enough: the last card can be gone while its link or file work still
    // runs. The count keeps a batch in which nothing was decided, such as a scan that found no
    // files, from being reported as completed.
    if (m_queue.isEmpty() && !m_isScanning && !m_decisions->hasPendingLinks() && !m_decisions->isPending() &&
        m_stats.decided() > 0)
        emit levelComplete();
}

// --- demo ------------------------------------------------------------------

void FlickdeckService::populateCongruentDemoStats()
{
    if (!DemoDataService::isDemoMode())
        return;
    // The victory figures stand for a finished batch, so no cards may remain beside them.
    setQueue({});
    const SessionStats s = SessionStats::demoVictory(m_services.demo.demoSwipeFiles());
    setStats(s);
    Console::line(QStringLiteral("Demo: Populated congruent stats for victory screen. Reclaimed: ") +
                  ByteFormat::file(s.sizeReclaimed));
}

void FlickdeckService::onDemoModeChanged()
{
    // Only leaving demo mode clears up; on entering it the session stays as it is.
    if (DemoDataService::isDemoMode())
        return;
    m_batch.supersede();  // a demo batch still on its way is dropped
    setQueue({});
    setScanning(false);
    setStats({});
    setLastActionFeedback({});
}

} // namespace kv
