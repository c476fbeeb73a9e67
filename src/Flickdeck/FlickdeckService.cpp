#include "Flickdeck/FlickdeckService.h"

#include "Flickdeck/ReviewedFilesStore.h"
#include "Demo/DemoDataService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Format/ByteFormat.h"
#include "Format/FileKinds.h"
#include "Format/NameText.h"
#include "Platform/Console.h"
#include "Format/DateText.h"
#include "Platform/FileDates.h"
#include "Files/FileWalker.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PackageFolders.h"
#include "Platform/Paths.h"
#include "Platform/ProtectedPaths.h"
#include "Platform/SystemSound.h"
#include "Services/SessionStatsService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <variant>

namespace kv {

namespace {

// Whether a queue counts a file as one a card can show.
bool viewableOn(const QString& path, FileKinds::Use queue)
{
    return FileKinds::kindOf(path, queue) != FileKinds::Kind::None;
}

void sortLargestFirst(QList<FlickdeckFile>& cards)
{
    std::stable_sort(cards.begin(), cards.end(),
                     [](const FlickdeckFile& a, const FlickdeckFile& b) { return a.size > b.size; });
}

QDateTime fromSecs(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs); }

// A card's fields from what the walker saw of one file.
FlickdeckFile cardFromWalk(const QString& path, const WalkEntry& e, const QDateTime& now)
{
    FlickdeckFile f;
    f.path = path;
    f.name = QFileInfo(path).fileName();
    f.size = e.logicalSize;
    f.dateModified = e.modifiedSecs > 0 ? fromSecs(e.modifiedSecs) : now;
    f.dateCreated = FileDates::creationDate(path).value_or(now);
    if (e.accessedSecs > 0)
        f.dateAccessed = fromSecs(e.accessedSecs);
    return f;
}

// Walks `folder` for a batch's cards: the regular files below it larger
// than `minSize` that `card` makes a card of, until there are `cap`.
// `descend` (called on the walker's threads) keeps the walk out of folders.
using CardOf = std::function<std::optional<FlickdeckFile>(const QString& path, const WalkEntry& e)>;
QList<FlickdeckFile> walkForCards(const QString& folder, qint64 minSize, qsizetype cap, const CardOf& card,
                                  std::function<bool(const WalkEntry&)> descend = {})
{
    QList<FlickdeckFile> cards;
    std::atomic<bool> stop = false;
    WalkOptions o;
    o.skipHidden = true;
    o.entryPaths = false;
    o.cancel = &stop;
    o.shouldDescend = std::move(descend);
    o.visit = [&](const WalkEntry& e) {
        if (stop.load() || e.depth == 0 || !e.isRegular || e.logicalSize <= minSize)
            return;
        std::optional<FlickdeckFile> f = card(e.filePath(), e);
        if (!f)
            return;
        cards << std::move(*f);
        if (cards.size() >= cap)
            stop = true;
    };
    FileWalker::walk(folder, o);
    return cards;
}

} // namespace

FlickdeckService& FlickdeckService::shared()
{
    static FlickdeckService instance;
    return instance;
}

FlickdeckService::FlickdeckService(QObject* parent, const QString& reviewedFile)
    : QObject(parent),
      m_reviewedStore(std::make_unique<ReviewedFilesStore>(reviewedFile)),
      m_decisions(std::make_unique<FlickdeckDecisions>())
{
    connect(m_decisions.get(), &FlickdeckDecisions::pendingChanged, this, &FlickdeckService::pendingChanged);
    connect(m_decisions.get(), &FlickdeckDecisions::changed, this, &FlickdeckService::apply);
    loadReviewedFiles();
    // A decision under way finishes, and the reviewed files reach the disk, before the application goes.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FlickdeckService::waitForFileWork);
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this,
                                                    [this](const QVariant&) { onDemoModeChanged(); });
}

FlickdeckService::~FlickdeckService()
{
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

QVariantMap FlickdeckService::cardAt(int index) const
{
    if (index < 0 || index >= m_queue.size())
        return {};
    const FlickdeckFile& f = m_queue[index];
    QVariantMap m;
    m[QStringLiteral("id")] = f.id.toString(QUuid::WithoutBraces);
    m[QStringLiteral("path")] = f.path;
    m[QStringLiteral("name")] = f.name;
    m[QStringLiteral("size")] = double(f.size);
    m[QStringLiteral("sizeText")] = ByteFormat::file(f.size);
    m[QStringLiteral("folder")] = QFileInfo(f.path).absolutePath();
    // As shown: a line break in a name stays on the card's one line.
    m[QStringLiteral("nameText")] = NameText::oneLine(f.name);
    m[QStringLiteral("folderText")] = NameText::oneLine(QFileInfo(f.path).absolutePath());
    m[QStringLiteral("extension")] = FileKinds::extension(f.path);
    m[QStringLiteral("fileAge")] = f.fileAge();
    m[QStringLiteral("createdText")] =
        QStringLiteral("Created: ") + DateText::date(f.dateCreated, DateText::DateStyle::Medium);
    m[QStringLiteral("secondDateText")] =
        f.dateAccessed ? QStringLiteral("Last Opened: ") + DateText::date(*f.dateAccessed, DateText::DateStyle::Medium)
                       : QStringLiteral("Modified: ") + DateText::date(f.dateModified, DateText::DateStyle::Medium);
    m[QStringLiteral("isViewable")] = f.isViewable;
    m[QStringLiteral("isManaged")] = f.isManaged;
    m[QStringLiteral("matchedReason")] = f.matchedReason.value_or(QString());
    m[QStringLiteral("thumbnail")] = f.thumbnail.value_or(QString());
    m[QStringLiteral("hasThumbnail")] = f.thumbnail.has_value();
    m[QStringLiteral("smartHint")] = f.smartHint.value_or(QString());
    return m;
}

QString FlickdeckService::remainingSizeText() const
{
    qint64 total = 0;
    for (const FlickdeckFile& f : m_queue)
        total += f.size;
    return ByteFormat::file(total) + QStringLiteral(" left");
}

QString FlickdeckService::batchSizeText() const { return ByteFormat::file(m_batchSize); }

QString FlickdeckService::currentSourceName() const
{
    return m_source == QueueSource::systemHygiene ? QStringLiteral("systemHygiene")
           : m_source == QueueSource::manual      ? QStringLiteral("manual")
                                                  : QStringLiteral("flickdeck");
}

void FlickdeckService::setBellsAndWhistles(bool on)
{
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

namespace {

int& counterOf(FlickdeckService::SessionStats& s, FlickdeckAction action)
{
    switch (action) {
    case FlickdeckAction::keep: return s.kept;
    case FlickdeckAction::trash: return s.trashed;
    case FlickdeckAction::tetherfold: return s.tetherfolded;
    case FlickdeckAction::tidyloom: break;
    }
    return s.sorted;
}

} // namespace

void FlickdeckService::countDecision(FlickdeckAction action, qint64 reclaimed)
{
    SessionStats s = m_stats;
    ++counterOf(s, action);
    s.sizeReclaimed += reclaimed;
    setStats(s);
}

void FlickdeckService::uncountDecision(FlickdeckAction action, qint64 reclaimed)
{
    SessionStats s = m_stats;
    int& counter = counterOf(s, action);
    counter = std::max(0, counter - 1);
    s.sizeReclaimed = std::max<qint64>(0, s.sizeReclaimed - reclaimed);
    setStats(s);
}

void FlickdeckService::setQueue(QList<FlickdeckFile> q)
{
    m_queue = std::move(q);
    emit queueChanged();
}

void FlickdeckService::insertFront(const FlickdeckFile& f)
{
    for (const FlickdeckFile& q : std::as_const(m_queue))
        if (q.id == f.id)
            return;
    m_queue.prepend(f);
    emit queueChanged();
}

void FlickdeckService::removeFromQueue(const QUuid& id)
{
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].id == id) {
            m_queue.removeAt(i);
            emit queueChanged();
            return;
        }
    }
}

std::optional<FlickdeckFile> FlickdeckService::queuedFile(const QString& fileId) const
{
    const QUuid id(fileId);
    for (const FlickdeckFile& f : m_queue)
        if (f.id == id)
            return f;
    return std::nullopt;
}

// --- reviewed files --------------------------------------------------------

void FlickdeckService::markReviewed(const QString& path, bool reviewed)
{
    const bool changed = reviewed ? !m_reviewed.contains(path) : m_reviewed.remove(path);
    if (reviewed)
        m_reviewed.insert(path);
    if (!changed)
        return;
    m_reviewedStore->record(path, reviewed);
    emit reviewedFilesChanged();
}

void FlickdeckService::loadReviewedFiles()
{
    bool valid = false;
    QSet<QString> set = m_reviewedStore->load(&valid);
    if (!valid)
        return;
    m_reviewed = std::move(set);
    emit reviewedFilesChanged();
}

// --- batches ---------------------------------------------------------------

void FlickdeckService::clearSession()
{
    m_batch.supersede();  // a batch still loading is dropped when it lands
    setQueue({});
    clearHistory();
    setStats({});
    setLastActionFeedback({});
}

void FlickdeckService::startBatch(QueueSource source)
{
    m_source = source;
    setScanning(true);
    clearSession();
}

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
    m_totalCount = int(cards.size());
    m_batchSize = 0;
    for (const FlickdeckFile& c : std::as_const(cards))
        m_batchSize += c.size;
    setQueue(std::move(cards));
    setScanning(false);
    if (done)
        done();
}

void FlickdeckService::reset()
{
    clearSession();
    setScanning(false);
}

void FlickdeckService::scanForFiles(const QString& folder, bool viewableOnly, bool includeReviewed,
                                    const std::function<void()>& done)
{
    startBatch(QueueSource::flickdeck);

    if (DemoDataService::isDemoMode()) {
        QTimer::singleShot(500, this, [this, batch = m_batch.current(), done] {
            const QDateTime now = QDateTime::currentDateTime();
            QList<FlickdeckFile> cards;
            for (const DemoDataService::SwipeFile& s : DemoDataService::shared().demoSwipeFiles()) {
                FlickdeckFile f;
                f.path = s.path;
                f.name = s.name;
                f.size = s.size;
                f.dateModified = s.date;
                f.dateCreated = s.date.addSecs(-2592000);
                f.dateAccessed = now.addSecs(-86400);
                const QString lower = s.name.toLower();
                f.isViewable = lower.endsWith(".jpg") || lower.endsWith(".png") || lower.endsWith(".pdf") ||
                               lower.endsWith(".mov");
                f.thumbnail = s.thumbnail;
                cards << f;
            }
            sortLargestFirst(cards);
            if (!batch.isCurrent())
                return;
            const qint64 keepBatchSize = m_batchSize;
            publish(cards, done);
            m_batchSize = keepBatchSize;  // the demo batch leaves it as it was
            emit queueChanged();
        });
        return;
    }

    const QSet<QString> excluded = (includeReviewed || m_showReviewed) ? QSet<QString>{} : m_reviewed;
    const QSet<QString> linked = LinkService::shared().linkedOriginalPaths();
    const ProtectedPaths protectedPaths = ProtectedPaths::current(ProtectedPaths::Reach::withUserSettings);
    loadBatch([folder, viewableOnly, excluded, linked, protectedPaths] {
        const QDateTime now = QDateTime::currentDateTime();
        // Package contents, the sort folders and the link folders are never
        // offered, nor anything under a system path.
        const auto descend = [&protectedPaths](const WalkEntry& e) {
            if (PackageFolders::isPackageName(e.name))
                return false;
            if (e.name == QByteArrayView("Sorted") || e.name == QByteArrayView("Tetherfold"))
                return false;
            return !protectedPaths.covers(e.filePath());
        };
        const auto card = [&](const QString& path, const WalkEntry& e) -> std::optional<FlickdeckFile> {
            if (!excluded.isEmpty() && excluded.contains(path))
                return std::nullopt;
            if (path.contains(QLatin1String("/Sorted/")) || path.contains(QLatin1String("/Tetherfold/")))
                return std::nullopt;
            const bool viewable = viewableOn(path, FileKinds::CardViewable);
            if (viewableOnly && !viewable)
                return std::nullopt;
            if (protectedPaths.covers(path))
                return std::nullopt;
            FlickdeckFile f = cardFromWalk(path, e, now);
            f.isViewable = viewable;
            f.isManaged = linked.contains(path);
            return f;
        };
        QList<FlickdeckFile> cards = walkForCards(folder, minFileSize, maxQueueSize, card, descend);
        sortLargestFirst(cards);
        return cards;
    }, done);
}

void FlickdeckService::loadRavaVozuvQueue(const QList<ScatteredFile>& files, const std::function<void()>& done)
{
    startBatch(QueueSource::systemHygiene);
    const QSet<QString> linked = LinkService::shared().linkedOriginalPaths();
    const QSet<QString> reviewed = m_showReviewed ? QSet<QString>{} : m_reviewed;
    const ProtectedPaths protectedPaths = ProtectedPaths::current(ProtectedPaths::Reach::withUserSettings);
    loadBatch([files, linked, reviewed, protectedPaths] {
        const QDateTime now = QDateTime::currentDateTime();
        QList<FlickdeckFile> cards;
        for (const ScatteredFile& s : files) {
            if (s.path.contains(QLatin1String("/Sorted/")) || protectedPaths.covers(s.path))
                continue;
            if (!reviewed.isEmpty() && reviewed.contains(s.path))
                continue;
            // A file gone since the search would only fail every decision.
            const QFileInfo info(s.path);
            if (!info.exists() && !info.isSymLink())
                continue;
            FlickdeckFile f;
            f.path = s.path;
            f.name = s.name.isEmpty() ? info.fileName() : s.name;
            f.size = s.size;
            const QDateTime modified = info.lastModified();
            f.dateModified = modified.isValid() ? modified : now;
            f.dateCreated = FileDates::creationDate(s.path).value_or(f.dateModified);
            const QDateTime read = info.lastRead();
            if (read.isValid())
                f.dateAccessed = read;
            f.isViewable = viewableOn(s.path, FileKinds::CardViewable);
            f.isManaged = linked.contains(s.path);
            f.matchedReason = s.matchedReason();
            cards << f;
        }
        sortLargestFirst(cards);
        if (cards.size() > maxLoadedCards)
            cards.resize(maxLoadedCards);
        return cards;
    }, done);
}

void FlickdeckService::loadDownloadsQueue(const QString& folder, const std::function<void()>& done)
{
    startBatch(QueueSource::flickdeck);
    const QSet<QString> linked = LinkService::shared().linkedOriginalPaths();
    const QSet<QString> reviewed = m_showReviewed ? QSet<QString>{} : m_reviewed;
    const ProtectedPaths protectedPaths = ProtectedPaths::current(ProtectedPaths::Reach::withUserSettings);
    const AppLocations where = appLocations.value_or(AppLocations::current());
    const CommandRunner runner = commandRunner ? commandRunner : systemCommandRunner();
    loadBatch([folder, linked, reviewed, protectedPaths, where, runner] {
        const QDateTime now = QDateTime::currentDateTime();
        const auto card = [&](const QString& path, const WalkEntry& e) -> std::optional<FlickdeckFile> {
            if (!reviewed.isEmpty() && reviewed.contains(path))
                return std::nullopt;
            if (path.contains(QLatin1String("/Sorted/")) || protectedPaths.covers(path))
                return std::nullopt;
            FlickdeckFile f = cardFromWalk(path, e, now);
            f.isViewable = viewableOn(path, FileKinds::DownloadsViewable);
            f.isManaged = linked.contains(path);
            return f;
        };
        QList<FlickdeckFile> cards = walkForCards(folder, 10000, maxLoadedCards, card);
        // The installed applications are read only when an installer is
        // there to be matched: the scan reads package lists and runs tools.
        FlickdeckRules::InstalledAppNames installed;
        if (std::any_of(cards.cbegin(), cards.cend(), [](const FlickdeckFile& f) {
                return FlickdeckRules::isInstaller(f.name);
            }))
            installed = FlickdeckRules::InstalledAppNames(InstalledApps::scan(where, runner, {}));
        for (FlickdeckFile& f : cards)
            f.smartHint = FlickdeckRules::smartHint(f.path, f.dateCreated, now, installed);
        sortLargestFirst(cards);
        return cards;
    }, done);
}

void FlickdeckService::loadManualQueue(const QStringList& paths, const std::function<void()>& done)
{
    startBatch(QueueSource::manual);
    const QSet<QString> linked = LinkService::shared().linkedOriginalPaths();
    const ProtectedPaths protectedPaths = ProtectedPaths::current(ProtectedPaths::Reach::withUserSettings);
    loadBatch([paths, linked, protectedPaths] {
        const QDateTime now = QDateTime::currentDateTime();
        QList<FlickdeckFile> cards;
        for (const QString& path : paths) {
            const QFileInfo info(path);
            if (!info.isFile() || info.isSymLink() || protectedPaths.covers(path))
                continue;
            FlickdeckFile f;
            f.path = path;
            f.name = info.fileName();
            f.size = info.size();
            f.dateModified = info.lastModified().isValid() ? info.lastModified() : now;
            f.dateCreated = FileDates::creationDate(path).value_or(now);
            if (info.lastRead().isValid())
                f.dateAccessed = info.lastRead();
            f.isViewable = viewableOn(path, FileKinds::CardViewable);
            f.isManaged = linked.contains(path);
            cards << f;
        }
        sortLargestFirst(cards);
        return cards;
    }, done);
}

void FlickdeckService::loadRavaVozuvCategory(const QString& category)
{
    const std::optional<RavaVozuvCategory> c = ravaVozuvCategoryFromRaw(category);
    const QList<ScatteredFile> files = c ? RavaVozuvService::shared().foundFiles().value(*c) : QList<ScatteredFile>{};
    if (files.isEmpty())
        return;
    loadRavaVozuvQueue(files, [this] { emit queueLoaded(); });
}

void FlickdeckService::loadDownloads()
{
    loadDownloadsQueue(Paths::downloads(), [this] { emit queueLoaded(); });
}

// --- decisions -------------------------------------------------------------

void FlickdeckService::returnToQueue(const FlickdeckFile& file)
{
    markReviewed(file.path, false);
    insertFront(file);
}

void FlickdeckService::playFeedback(FlickdeckAction a)
{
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
    m_decisions->ignore(m_queue.isEmpty() ? std::nullopt : std::optional<FlickdeckFile>(m_queue.first()));
}

void FlickdeckService::undoLastAction()
{
    m_decisions->undo(m_undo.isEmpty() ? std::nullopt : std::optional<HistoryItem>(m_undo.last()), m_batch.current());
}

namespace {

template <typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace

void FlickdeckService::apply(const ReviewChanges& changes)
{
    using C = ReviewChanges;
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
        [this](const C::UpdateHistory& s) {
            if (HistoryItem* h = historyOf(s.fileId)) {
                h->pending = s.pending;
                if (s.reclaimed)
                    h->reclaimed = *s.reclaimed;
                emit undoStackChanged();
            }
        },
        [](const C::RecordTrashed& s) { SessionStatsService::shared().recordFileTrashed(s.freed); },
        [](const C::DiskUsageChanged&) {
            NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
        },
        [](const C::DemoAction& s) { DemoDataService::shared().simulateAction(s.bytes, s.action); },
        [this](const C::CheckBatchDone&) { checkBatchDone(); },
    };
    for (const C::Step& s : changes.steps)
        std::visit(step, s);
}

// --- the undo history ------------------------------------------------------

void FlickdeckService::pushHistory(HistoryItem item)
{
    m_undo.append(std::move(item));
    while (m_undo.size() > maxUndo)
        m_undo.removeFirst();
    emit undoStackChanged();
}

void FlickdeckService::removeHistory(const QUuid& fileId)
{
    for (qsizetype i = m_undo.size() - 1; i >= 0; --i) {
        if (m_undo[i].file.id == fileId) {
            m_undo.removeAt(i);
            emit undoStackChanged();
            return;
        }
    }
}

HistoryItem* FlickdeckService::historyOf(const QUuid& fileId)
{
    for (qsizetype i = m_undo.size() - 1; i >= 0; --i)
        if (m_undo[i].file.id == fileId)
            return &m_undo[i];
    return nullptr;
}

void FlickdeckService::clearHistory()
{
    if (m_undo.isEmpty())
        return;
    m_undo.clear();
    emit undoStackChanged();
}

void FlickdeckService::checkBatchDone()
{
    const SessionStats& s = m_stats;
    if (m_queue.isEmpty() && !m_isScanning && !m_decisions->hasPendingLinks() && !m_decisions->isPending() &&
        s.kept + s.trashed + s.tetherfolded + s.sorted > 0)
        emit levelComplete();
}

// --- demo ------------------------------------------------------------------

void FlickdeckService::populateCongruentDemoStats()
{
    if (!DemoDataService::isDemoMode())
        return;
    setQueue({});
    SessionStats s;
    const QList<DemoDataService::SwipeFile> files = DemoDataService::shared().demoSwipeFiles();
    for (int i = 0; i < files.size(); ++i) {
        if (i % 5 == 0) {
            ++s.kept;
        } else if (i % 3 == 0) {
            ++s.tetherfolded;
        } else {
            ++s.trashed;
            s.sizeReclaimed += files[i].size;
        }
    }
    setStats(s);
    Console::line(QStringLiteral("Demo: Populated congruent stats for victory screen. Reclaimed: ") +
                  ByteFormat::file(s.sizeReclaimed));
}

void FlickdeckService::onDemoModeChanged()
{
    if (DemoDataService::isDemoMode())
        return;
    m_batch.supersede();  // a demo batch still on its way is dropped
    setQueue({});
    setScanning(false);
    setStats({});
    setLastActionFeedback({});
}

} // namespace kv
