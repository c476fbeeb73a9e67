#pragma once

#include "Scanners/DuplicateScan.h"
#include "Scanners/TrashReport.h"
#include "Platform/Background.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

namespace kv {

class SessionStatsService;

// Trashing copies of duplicates, each behind the demo guard. Every copy is
// looked at right before it goes (the disk may have changed since the scan)
// and every file is tried; what went is recorded in the session statistics.
// Every action (one copy, Keep Newest, Delete All) compares whole files and
// may copy a file to the Trash of another drive, which takes long for large
// copies: it runs on this object's worker, one group after another, and is
// pending until it lands.
class DuplicateTrash : public QObject {
    Q_OBJECT
public:
    // What a trashed copy frees counts in `stats`.
    explicit DuplicateTrash(SessionStatsService& stats, QObject* parent = nullptr);
    ~DuplicateTrash() override;

    // What trashing some copies did: the outcome, the copies that leave the
    // list and the bytes each trashed copy freed.
    struct Work {
        TrashOutcome outcome;
        QSet<QUuid> gone;
        QList<qint64> freed;
    };
    // Why a copy must stay, or nothing when it may go.
    using Check = std::function<std::optional<QString>(const DuplicateFile&)>;

    using Apply = std::function<void(const Work&)>;
    using TrashDone = std::function<void(const TrashOutcome&)>;
    // Starts `group`'s action on the worker. When it lands, `apply` takes the
    // work while the group is still pending, then `done` (unless `context`
    // is gone) gets the outcome. False, and nothing happens, while an action
    // of that group is on its way; a refusal of the guard goes to `done` at
    // once.
    bool start(const QUuid& group, const QList<DuplicateFile>& files, const QString& action, Check check, Apply apply,
               QObject* context, TrashDone done);

    bool isPending(const QUuid& group) const { return m_pending.contains(group); }
    double pendingProgress(const QUuid& group) const { return m_pending.value(group, 0.0); }
    bool hasPending() const { return !m_pending.isEmpty(); }
    // Blocks until every action has landed.
    void waitForActions();

    // Why `file` is no longer a copy of `reference` (a group of copies of
    // `size` bytes), or nothing when it is: the same file, or both as the
    // scan saw them (size, modification time), or the same bytes now.
    static std::optional<QString> differsFrom(const DuplicateFile& file, const DuplicateFile& reference, qint64 size);
    // The checks of the three ways copies go. Keep Newest: each copy must
    // still be a copy of the one kept. One copy: another copy of the group
    // must still hold the same bytes, or this one may be the last of them.
    // Delete All: each copy must still hold the bytes the scan found.
    static Check stillCopyOf(const DuplicateFile& kept, qint64 size);
    static Check anotherCopyLeft(const QList<DuplicateFile>& others, qint64 size);
    static Check asScanned(const DuplicateGroup& group);

signals:
    void pendingChanged();

private:
    SessionStatsService& m_stats;
    // Touches no member, so it runs on the worker as well as here.
    static Work trash(const QList<DuplicateFile>& files, const Check& check, bool checked,
                      const std::function<void(int handled)>& progress = {});
    void record(const Work& work);

    QHash<QUuid, double> m_pending;     // group id -> progress of its action
    WorkerPool m_pool;
};

} // namespace kv
