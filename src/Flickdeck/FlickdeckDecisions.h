#pragma once

#include "Flickdeck/FlickdeckRules.h"
#include "Linking/LinkedFile.h"
#include "Platform/Result.h"
#include "Platform/Background.h"

#include <QObject>
#include <QThreadPool>
#include <QUuid>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

namespace kv {

class DemoDataService;
class LinkService;
class RavaVozuvService;
class SessionStatsService;
class Settings;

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

// What a decision, an exclusion or an undo does to the review it serves (its
// queue, reviewed files, counters, result line, sounds and undo history) and
// tells the rest of the application, step by step in the order it happens.
// The decisions say it; the review carries it out.
struct ReviewChanges {
    struct RemoveCard {
        QUuid id;
    };
    // The card back at the front of the queue, no longer reviewed.
    struct ReturnCard {
        FlickdeckFile file;
    };
    struct MarkReviewed {
        QString path;
        bool reviewed = true;
    };
    // Counts a decision and the bytes it freed.
    struct Count {
        FlickdeckAction action = FlickdeckAction::keep;
        qint64 reclaimed = 0;
    };
    // Takes a counted decision and its bytes back.
    struct Uncount {
        FlickdeckAction action = FlickdeckAction::keep;
        qint64 reclaimed = 0;
    };
    // The result line.
    struct Feedback {
        QString text;
    };
    // The action's own sound, when the review plays them.
    struct ActionSound {
        FlickdeckAction action = FlickdeckAction::keep;
    };
    struct Sound {
        QString name;
    };
    struct PushHistory {
        HistoryItem item;
    };
    // The file's newest history entry goes.
    struct RemoveHistory {
        QUuid fileId;
    };
    // The file's newest history entry: whether its work is under way and,
    // once a link has landed, what it freed.
    struct UpdateHistory {
        QUuid fileId;
        bool pending = false;
        std::optional<qint64> reclaimed;
    };
    // The session's statistics count a trashed file.
    struct RecordTrashed {
        qint64 freed = 0;
    };
    struct DiskUsageChanged {};
    // The demo's drives change as if the action had been carried out.
    struct DemoAction {
        FlickdeckAction action = FlickdeckAction::keep;
        qint64 bytes = 0;
    };
    // Tells when the last card of the batch has been decided.
    struct CheckBatchDone {};

    using Step = std::variant<RemoveCard, ReturnCard, MarkReviewed, Count, Uncount, Feedback, ActionSound, Sound,
                              PushHistory, RemoveHistory, UpdateHistory, RecordTrashed, DiskUsageChanged, DemoAction,
                              CheckBatchDone>;
    std::vector<Step> steps;

    ReviewChanges() = default;
    ReviewChanges(std::initializer_list<Step> s) : steps(s) {}
    ReviewChanges& operator<<(Step s)
    {
        steps.push_back(std::move(s));
        return *this;
    }
    ReviewChanges& operator<<(const ReviewChanges& more)
    {
        steps.insert(steps.end(), more.steps.begin(), more.steps.end());
        return *this;
    }
};

// The decisions on the swipe review's cards and their undo. Each is given
// what it needs of the review (the batch on show, the front card, the newest
// history entry) and answers with the changes the review is to carry out,
// through `changed`: at once where no work is needed, else when the work
// lands. The file work runs on a worker of its own, one at a time;
// meanwhile the card (or, for an undo, the review) is pending and further
// decisions and undos are ignored, as input is while a card flies out.
// Changes reach the review on the window's thread.
class FlickdeckDecisions : public QObject {
    Q_OBJECT
public:
    // What the decisions use of the rest of the application, handed in where
    // they are built: the application's engine gives the shared instances,
    // a test may give a link service and session figures of its own.
    struct Services {
        LinkService& links;
        DemoDataService& demo;
        Settings& settings;
        RavaVozuvService& hygiene;
        // What a trashed card frees counts here.
        SessionStatsService& stats;
        static Services shared();
    };

    explicit FlickdeckDecisions(const Services& services);
    ~FlickdeckDecisions() override;

    // Why `action` may not be taken on `file` now (FlickdeckRules::refusal
    // with the links as registered), or nothing. The screen asks it before a
    // card flies out; perform() asks it again.
    std::optional<QString> refusal(FlickdeckAction action, const FlickdeckFile& file) const;

    // `batch` is the batch on show: work that lands after it was replaced
    // leaves the new batch's queue and counters alone.
    void perform(FlickdeckAction action, const FlickdeckFile& file, const Latest::Ticket& batch);
    void ignore(const std::optional<FlickdeckFile>& front);
    void undo(const std::optional<HistoryItem>& newest, const Latest::Ticket& batch);

    bool isPending() const { return m_pending.has_value(); }
    std::optional<QUuid> pendingFileId() const { return m_pending; }
    bool hasPendingLinks() const { return m_pendingLinks > 0; }

    // Blocks until the worker is idle (tests, benchmarks, quitting); what it
    // finished still lands through the event loop.
    void waitForWorker();

signals:
    void pendingChanged();
    void changed(const kv::ReviewChanges& changes);

private:
    void setPending(std::optional<QUuid> id);
    template <typename Work, typename Land>
    void runOnWorker(const QUuid& id, Work work, Land land);
    void landTrashOrSort(FlickdeckAction action, const FlickdeckFile& file, const Latest::Ticket& batch,
                         const DecisionWork::Outcome& out);
    void landLinkPlan(const FlickdeckFile& file, const Latest::Ticket& batch, const DecisionWork::LinkPlan& plan);
    void landLink(const FlickdeckFile& file, const Latest::Ticket& batch, const FileIdentity& original,
                  const Result<LinkedFile, LinkError>& r);
    ReviewChanges landUndo(const HistoryItem& item, const DecisionWork::UndoOutcome& out) const;
    void undoLink(const HistoryItem& item, const Latest::Ticket& batch);
    ReviewChanges performDemo(FlickdeckAction action, const FlickdeckFile& file) const;
    // A decision that failed: its card comes back and the line says why.
    static ReviewChanges failed(const FlickdeckFile& file, const QString& message);

    Services m_services;
    std::optional<QUuid> m_pending;
    int m_pendingLinks = 0;
    WorkerPool m_pool;
};

} // namespace kv
