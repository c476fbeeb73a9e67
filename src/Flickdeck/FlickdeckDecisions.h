#pragma once

#include "Flickdeck/FlickdeckRules.h"
#include "Platform/Background.h"

#include <QObject>
#include <QThreadPool>
#include <QUuid>
#include <optional>

namespace kv {

struct LinkedFile;

// Which file a decision left behind, so that an undo moves that file and no
// other that took its name since: device, inode, size and modification time.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;

    bool isValid() const { return size >= 0; }
    // The item at `path` itself (a link is not followed); invalid when none.
    static FileIdentity of(const QString& path);
    bool operator==(const FileIdentity&) const = default;
};

// One entry of the undo history: the card as decided, the decision and,
// after a trash or a sort, where the file went.
struct HistoryItem {
    FlickdeckFile file;
    FlickdeckAction action = FlickdeckAction::keep;
    std::optional<QString> resultingPath;
    // A link still being made, or its undo under way: undo waits for it.
    bool pending = false;
    // The file as the decision left it: at resultingPath after a trash or a
    // sort; the original before it was linked.
    FileIdentity identity;
    // What the decision added to the batch's reclaimed bytes; its undo takes
    // away the same.
    qint64 reclaimed = 0;
};

// The file work of the decisions, without the review's state; each runs on
// the decisions' worker and gives what the window's thread then publishes.
namespace DecisionWork {

struct Outcome {
    bool ok = false;
    // The result line: "Moved to Trash", "Sorted to Pictures", or why not.
    QString message;
    std::optional<QString> resultingPath;
    FileIdentity identity;
    // Bytes that left the disk.
    qint64 freed = 0;
};

// Moves the file to the Trash of its drive.
Outcome trash(const FlickdeckFile& file);
// Sorts the file into its folder under `home` by its type, under the next
// free numbered name; across file systems through the journaled move. A
// file already in that folder is left alone: not ok, "Already in <folder>".
Outcome sort(const FlickdeckFile& file, const QString& home);

struct LinkPlan {
    // The warning when there is nowhere to link to.
    QString warning;
    QString destination;
    // The mount point of the target's drive, when it is not the startup disk.
    QString volume;
    FileIdentity original;
};
// Where a link of `file` goes on `target` (the setting "tetherfoldTarget").
LinkPlan planLink(const FlickdeckFile& file, const QString& target);
// Bytes a finished link took off the disk: none when the copy stayed on the
// original's file system or the original was only renamed aside.
qint64 linkFreedBytes(const LinkedFile& row, const FileIdentity& original);

struct UndoOutcome {
    bool ok = false;
    QString message;
    // The file can never come back (it is no longer where the decision put
    // it): the history entry goes.
    bool gone = false;
};
// Puts a trashed or sorted file back, only if it is still the one the
// decision moved and nothing stands at its old place.
UndoOutcome moveBack(const HistoryItem& item);
// After a link was undone: removes the original the link had put in the
// Trash, found by its identity. Gives the removed path, if any.
std::optional<QString> removeTrashedOriginal(const FileIdentity& original);

} // namespace DecisionWork

// The decisions on the swipe review's cards and their undo. The file work
// of each runs on a worker of its own, one at a time; meanwhile the card
// (or, for an undo, the review) is pending and further decisions and undos
// are ignored, as input is while a card flies out. Results, counters and
// history entries are published on the window's thread when the work lands.
class FlickdeckDecisions : public QObject {
    Q_OBJECT
public:
    static constexpr int maxUndo = 10;

    // What the decisions do to the review they serve: its queue, its
    // reviewed files, its counters, its result line and its sounds.
    class Service {
    public:
        virtual ~Service() = default;
        // The batch on show; work that lands after it was replaced leaves
        // the new batch's queue and counters alone.
        virtual Latest::Ticket currentBatch() const = 0;
        virtual std::optional<FlickdeckFile> frontCard() const = 0;
        virtual void removeFromQueue(const QUuid& id) = 0;
        // The card back at the front of the queue, no longer reviewed.
        virtual void returnToQueue(const FlickdeckFile& file) = 0;
        virtual void markReviewed(const QString& path, bool reviewed) = 0;
        // Counts a decision and the bytes it freed, or takes them back.
        virtual void countDecision(FlickdeckAction action, qint64 reclaimed) = 0;
        virtual void uncountDecision(FlickdeckAction action, qint64 reclaimed) = 0;
        virtual void setLastActionFeedback(const QString& text) = 0;
        virtual void playFeedback(FlickdeckAction action) = 0;
        virtual void playSound(const QString& name) = 0;
        // Tells when the last card of the batch has been decided.
        virtual void checkBatchDone() = 0;
    };

    explicit FlickdeckDecisions(Service& service);
    ~FlickdeckDecisions() override;

    void perform(FlickdeckAction action, const FlickdeckFile& file);
    void ignoreCurrentItem();
    void undoLastAction();

    const QList<HistoryItem>& undoStack() const { return m_undo; }
    void clearHistory();
    bool isPending() const { return m_pending.has_value(); }
    std::optional<QUuid> pendingFileId() const { return m_pending; }
    bool hasPendingLinks() const { return m_pendingLinks > 0; }

    // Blocks until the worker is idle (tests, benchmarks, quitting); what it
    // finished still lands through the event loop.
    void waitForWorker();

signals:
    void pendingChanged();
    void historyChanged();

private:
    void setPending(std::optional<QUuid> id);
    template <typename Work, typename Land>
    void runOnWorker(const QUuid& id, Work work, Land land);
    void pushHistory(HistoryItem item);
    void removeHistory(const QUuid& fileId);
    HistoryItem* historyOf(const QUuid& fileId);
    void landTrashOrSort(FlickdeckAction action, const FlickdeckFile& file, const Latest::Ticket& batch,
                         const DecisionWork::Outcome& out);
    void landLinkPlan(const FlickdeckFile& file, const Latest::Ticket& batch, const DecisionWork::LinkPlan& plan);
    void landUndo(const HistoryItem& item, const DecisionWork::UndoOutcome& out);
    void undoLink(const HistoryItem& item);
    void performDemo(FlickdeckAction action, const FlickdeckFile& file);
    // A decision that failed: its card comes back and the line says why.
    void failed(const FlickdeckFile& file, const QString& message);

    Service& m_service;
    QList<HistoryItem> m_undo;
    std::optional<QUuid> m_pending;
    int m_pendingLinks = 0;
    QThreadPool m_pool;
};

} // namespace kv
