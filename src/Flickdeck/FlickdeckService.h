#pragma once

#include "Apps/InstalledApps.h"
#include "Platform/SettingsKeys.h"
#include "Flickdeck/FlickdeckBatches.h"
#include "Flickdeck/FlickdeckDecisions.h"
#include "Flickdeck/FlickdeckQueue.h"
#include "Flickdeck/FlickdeckRules.h"
#include "Flickdeck/FlickdeckSessionStats.h"
#include "Flickdeck/FlickdeckUndoHistory.h"
#include "Hygiene/ScatteredFile.h"
#include "Platform/Background.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kv {

class ReviewedFilesStore;

// The engine of the swipe review, published to the screens: it composes the
// queue of cards (FlickdeckQueue), what goes into a batch (FlickdeckBatches),
// the decisions (FlickdeckDecisions) with their undo history
// (FlickdeckUndoHistory), the batch's counters and the demo's victory figures
// (FlickdeckSessionStats) and the remembered reviewed files
// (ReviewedFilesStore). One instance for the process; used on the main thread.
//
// A decision that fails (trash, link, sort) is shown in lastActionFeedback,
// counted nowhere and its card comes back to the front of the queue; undo
// says "Undid …" only once the file is back where it was. The decisions and
// their undo are FlickdeckDecisions': it is told what it needs of the review
// and answers with the changes (ReviewChanges) that the service carries out
// here, in their order. Their file work runs on its worker, and while it runs
// the card is pending (pendingFileId).
class FlickdeckService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int queueCount READ queueCount NOTIFY queueChanged)
    Q_PROPERTY(QVariantMap topCard READ topCard NOTIFY queueChanged)
    Q_PROPERTY(QVariantMap nextCard READ nextCard NOTIFY queueChanged)
    Q_PROPERTY(QString remainingSizeText READ remainingSizeText NOTIFY queueChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY queueChanged)
    Q_PROPERTY(double originalBatchSize READ originalBatchSizeValue NOTIFY queueChanged)
    Q_PROPERTY(QString batchSizeText READ batchSizeText NOTIFY queueChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QString currentSource READ currentSourceName NOTIFY queueChanged)
    Q_PROPERTY(bool bellsAndWhistles READ bellsAndWhistles WRITE setBellsAndWhistles NOTIFY flagsChanged)
    Q_PROPERTY(bool voiceFeedbackEnabled READ voiceFeedbackEnabled WRITE setVoiceFeedbackEnabled NOTIFY flagsChanged)
    Q_PROPERTY(bool showReviewedFiles READ showReviewedFiles WRITE setShowReviewedFiles NOTIFY flagsChanged)
    Q_PROPERTY(bool demoForceVictory READ demoForceVictory WRITE setDemoForceVictory NOTIFY demoForceVictoryChanged)
    Q_PROPERTY(QString lastActionFeedback READ lastActionFeedback WRITE setLastActionFeedback NOTIFY feedbackChanged)
    Q_PROPERTY(int reviewedCount READ reviewedCount NOTIFY reviewedFilesChanged)
    Q_PROPERTY(int undoCount READ undoCount NOTIFY undoStackChanged)
    Q_PROPERTY(int kept READ kept NOTIFY statsChanged)
    Q_PROPERTY(int trashed READ trashed NOTIFY statsChanged)
    Q_PROPERTY(int tetherfolded READ tetherfolded NOTIFY statsChanged)
    Q_PROPERTY(int sorted READ sorted NOTIFY statsChanged)
    Q_PROPERTY(double sizeReclaimed READ sizeReclaimedValue NOTIFY statsChanged)
    // The card whose decision (or the entry whose undo) is being carried out;
    // empty when none. Decisions, exclusions and undos wait until it lands.
    Q_PROPERTY(QString pendingFileId READ pendingFileId NOTIFY pendingChanged)
    Q_PROPERTY(bool isDecisionPending READ isDecisionPending NOTIFY pendingChanged)
public:
    using SessionStats = FlickdeckSessionStats;
    static inline const QString& reviewedKey = SettingsKeys::FlickdeckReviewedFiles;
    static constexpr int maxQueueSize = FlickdeckBatches::maxQueueSize;
    static constexpr qint64 minFileSize = FlickdeckBatches::minFileSize;
    static constexpr int maxLoadedCards = FlickdeckBatches::maxLoadedCards;
    static constexpr int maxUndo = FlickdeckUndoHistory::maxUndo;

    static FlickdeckService& shared();
    // Separate engines serve tests; `reviewedFile` empty keeps the reviewed
    // files in the data folder. The decisions, and what a batch counts as
    // linked, use `services`; the shared ones unless given.
    explicit FlickdeckService(QObject* parent = nullptr, const QString& reviewedFile = {});
    // With `loadInBackground` (the application's engine) the reviewed files
    // are read off the window's thread and land later.
    explicit FlickdeckService(const FlickdeckDecisions::Services& services, QObject* parent = nullptr,
                              const QString& reviewedFile = {}, bool loadInBackground = false);
    ~FlickdeckService() override;

    // State.
    const QList<FlickdeckFile>& queue() const { return m_queue.cards(); }
    int queueCount() const { return m_queue.count(); }
    QVariantMap topCard() const { return cardAt(0); }
    QVariantMap nextCard() const { return cardAt(1); }
    Q_INVOKABLE QVariantMap cardAt(int index) const { return m_queue.cardAt(index); }
    QString remainingSizeText() const;
    int totalCount() const { return m_totalCount; }
    qint64 originalBatchSize() const { return m_batchSize; }
    double originalBatchSizeValue() const { return double(m_batchSize); }
    QString batchSizeText() const;
    bool isScanning() const { return m_isScanning; }
    QueueSource currentSource() const { return m_source; }
    QString currentSourceName() const;
    bool bellsAndWhistles() const { return m_bells; }
    void setBellsAndWhistles(bool on);
    bool voiceFeedbackEnabled() const { return m_voice; }
    void setVoiceFeedbackEnabled(bool on);
    bool showReviewedFiles() const { return m_showReviewed; }
    void setShowReviewedFiles(bool on);
    bool demoForceVictory() const { return m_demoForceVictory; }
    void setDemoForceVictory(bool on);
    QString lastActionFeedback() const { return m_feedback; }
    void setLastActionFeedback(const QString& text);
    const QSet<QString>& reviewedFiles() const { return m_reviewed; }
    int reviewedCount() const { return int(m_reviewed.size()); }
    const QList<HistoryItem>& undoStack() const { return m_undo.items(); }
    int undoCount() const { return m_undo.count(); }
    QString pendingFileId() const;
    bool isDecisionPending() const { return m_decisions->isPending(); }
    const SessionStats& sessionStats() const { return m_stats; }
    int kept() const { return m_stats.kept; }
    int trashed() const { return m_stats.trashed; }
    int tetherfolded() const { return m_stats.tetherfolded; }
    int sorted() const { return m_stats.sorted; }
    double sizeReclaimedValue() const { return double(m_stats.sizeReclaimed); }

    // Loaders. Each starts a new batch at once and publishes its cards,
    // largest first, when its walk ends; a later load supersedes an earlier one.
    void scanForFiles(const QString& folder, bool viewableOnly, bool includeReviewed,
                      const std::function<void()>& done = {});
    Q_INVOKABLE void scanFolder(const QString& folder, bool viewableOnly, bool includeReviewed)
    {
        scanForFiles(folder, viewableOnly, includeReviewed);
    }
    void loadRavaVozuvQueue(const QList<ScatteredFile>& files, const std::function<void()>& done = {});
    void loadDownloadsQueue(const QString& folder, const std::function<void()>& done = {});
    void loadManualQueue(const QStringList& paths, const std::function<void()>& done = {});
    // For the System Hygiene screen: a category's found files (its label) or
    // the user's Downloads folder, then queueLoaded.
    Q_INVOKABLE void loadRavaVozuvCategory(const QString& category);
    Q_INVOKABLE void loadDownloads();

    // Decisions.
    // Takes its own copy: the card may be the queue's own entry, which the decision removes.
    void performAction(FlickdeckAction action, FlickdeckFile file);
    // Why `action` may not be taken on `file` now, as the result line says
    // it, or nothing: the screen asks before a card flies out.
    std::optional<QString> refusal(FlickdeckAction action, const FlickdeckFile& file) const
    {
        return m_decisions->refusal(action, file);
    }
    // The same for a queued card named by its id ("keep", "trash", …);
    // false when no such card or action.
    Q_INVOKABLE bool performActionOn(const QString& action, const QString& fileId);
    Q_INVOKABLE void ignoreCurrentItem();
    Q_INVOKABLE void undoLastAction();
    Q_INVOKABLE void reset();
    // Sets the session (queue, undo history, counters, feedback) aside and
    // leaves an empty review, which demo cards may fill: the pictures made
    // for publishing show none of the user's files. bringSessionBack() puts
    // it back as it was, in place of whatever was shown meanwhile; a scan
    // still running when it is set aside is dropped.
    void holdSessionAside();
    void bringSessionBack();
    bool isSessionHeldAside() const { return m_held.has_value(); }
    // A queued card by id.
    std::optional<FlickdeckFile> queuedFile(const QString& fileId) const;
    // Whether a link is still being made.
    bool hasPendingLinks() const { return m_decisions->hasPendingLinks(); }
    // Blocks until the decisions' worker and the reviewed files' writer are
    // idle (tests, benchmarks, quitting); what finished lands through the
    // event loop.
    void waitForFileWork();

    // Sounds and haptic feedback go through here ("Tink", "Basso", …): the
    // named sound plays, when it exists.
    Q_INVOKABLE void playSound(const QString& name);
    // Where the Downloads queue's installer hints look for installed
    // applications (the App Manager's scan) and how that scan runs its
    // tools; unset, the machine's own. Tests point them at fixtures.
    std::optional<AppLocations> appLocations;
    CommandRunner commandRunner;

signals:
    void queueChanged();
    void isScanningChanged();
    void flagsChanged();
    void demoForceVictoryChanged();
    void feedbackChanged();
    void reviewedFilesChanged();
    void undoStackChanged();
    void statsChanged();
    void pendingChanged();
    void queueLoaded();
    // The last card of a batch was decided (some decision counted).
    void levelComplete();

private:
    // Carries out what a decision, an exclusion or an undo changed, step by step.
    void apply(const ReviewChanges& changes);
    void removeFromQueue(const QUuid& id);
    // The card back at the front of the queue, no longer reviewed.
    void returnToQueue(const FlickdeckFile& file);
    void markReviewed(const QString& path, bool reviewed);
    // Counts a decision and the bytes it freed, or takes them back.
    void countDecision(FlickdeckAction action, qint64 reclaimed);
    void uncountDecision(FlickdeckAction action, qint64 reclaimed);
    void playFeedback(FlickdeckAction a);
    // Tells when the last card of the batch has been decided.
    void checkBatchDone();
    void pushHistory(HistoryItem item);
    void removeHistory(const QUuid& fileId);
    void updateHistory(const QUuid& fileId, bool pending, std::optional<qint64> reclaimed);
    void clearHistory();

    // Empties the queue, the undo stack, the statistics and the feedback.
    void clearSession();
    void startBatch(QueueSource source);
    void publish(QList<FlickdeckFile> cards, const std::function<void()>& done);
    // Runs `work` (it returns the cards) off the window's thread and hands its
    // cards to publish(), unless the service is gone or the batch replaced by then.
    template <typename Work>
    void loadBatch(Work work, std::function<void()> done);
    void setScanning(bool on);
    void setStats(const SessionStats& s);
    void setQueue(QList<FlickdeckFile> q);
    void insertFront(const FlickdeckFile& f);
    void populateCongruentDemoStats();
    // What a batch leaves out: the reviewed files unless `includeReviewed`.
    FlickdeckBatches::Filter batchFilter(bool includeReviewed) const;
    void loadReviewedFiles();
    void onDemoModeChanged();

    FlickdeckDecisions::Services m_services;
    FlickdeckQueue m_queue;
    int m_totalCount = 0;
    qint64 m_batchSize = 0;
    bool m_isScanning = false;
    bool m_bells = true;
    QueueSource m_source = QueueSource::flickdeck;
    bool m_demoForceVictory = false;
    QString m_feedback;
    QSet<QString> m_reviewed;
    // While the reviewed files are read in the background: what was marked
    // (true) or unmarked meanwhile, applied on top of what is read.
    std::optional<QHash<QString, bool>> m_changesBeforeLoad;
    std::unique_ptr<ReviewedFilesStore> m_reviewedStore;
    SessionStats m_stats;
    FlickdeckUndoHistory m_undo;
    bool m_voice = true;
    bool m_showReviewed = false;
    Latest m_batch;   // a new batch or a demo switch supersedes the one before
    struct HeldSession {
        QList<FlickdeckFile> cards;
        int totalCount = 0;
        qint64 batchSize = 0;
        QueueSource source = QueueSource::flickdeck;
        SessionStats stats;
        QString feedback;
        QList<HistoryItem> undo;
    };
    std::optional<HeldSession> m_held;
    // Last: its worker's landings use the members above.
    std::unique_ptr<FlickdeckDecisions> m_decisions;
};

} // namespace kv
