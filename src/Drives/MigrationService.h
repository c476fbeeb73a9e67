#pragma once

#include "Linking/LinkedFile.h"
#include "Files/CopyFolder.h"
#include "Files/Journal.h"
#include "Files/TreeCopy.h"
#include "Platform/Background.h"
#include "Platform/Result.h"

#include "Drives/TimedRun.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

namespace kv {

class LinkService;

// One linked item that a migration moves from the old target to the new.
struct MigrationItem {
    LinkedFile row;
    QString from;      // the item's copy on the old drive
    QString to;        // where its copy goes on the new drive
    QString staging;   // hidden working name of the copy while it is made
    // The new drive's folder that receives the copy, held from before the
    // copy: what is discarded goes through it, wherever its path leads then.
    std::shared_ptr<const CopyFolder> folder;
    qint64 size = 0;
    QString failure;   // why it was not moved; empty while it goes on
    // Open from the first write on the new drive until the item is linked
    // there or every trace of it is gone again.
    JournalRecord record;
    // What the copy saw of the item's old copy: an edit made through the
    // link before the link moves keeps the item where it is.
    TreeCopy::SourceState seen;
    bool copied = false;
    bool placed = false;   // verified and under its final name
    bool relinked = false;
};

// Moves every linked item whose copy lies in the link target folder to a
// folder on another drive: copies, checks each copy's content against its
// original, then points each link at the new copy and records it. The old
// drive keeps its copies. Published state changes on the main thread only.
// The base is named in full: the QML type registrar looks it up by that name.
class MigrationService : public kv::TimedRun {
    Q_OBJECT
    Q_PROPERTY(bool isMigrating READ isMigrating NOTIFY isMigratingChanged)
public:
    struct MigrationError {
        enum class Kind { copyFailed, destinationFull, verificationFailed, cancelled };
        Kind kind = Kind::copyFailed;
        QString detail;
        QString message() const;
    };
    using Done = std::function<void(const Result<void, MigrationError>&)>;

    static MigrationService& shared();
    explicit MigrationService(LinkService& links, QObject* parent = nullptr);
    ~MigrationService() override;

    bool isMigrating() const { return m_isMigrating; }

    // Starts moving the items linked into `source` to the same places below
    // `destination`; returns at once, `done` runs later on the main thread.
    void migrate(const QString& source, const QString& destination, Done done);

    // The items linked into `source`, each given its place below
    // `destination` (whole path components compared).
    static QList<MigrationItem> plan(const QString& source, const QString& destination, const QList<LinkedFile>& rows);

    // Finishes what an interrupted migration left, from its journal
    // records: working copies and copies no link points to are removed, and
    // each row records where its link points. One sentence per item set
    // right. Run at start-up, before the registry is first read.
    static QStringList recoverInterrupted();
    static inline const QString journalKind = QStringLiteral("migrate");

    // Stops a run as the application quits: copies under way end and every
    // copy not yet linked is removed, so each item stays linked where it was.
    // It runs as the event loop ends, so it waits here, but no longer than
    // quitDiscardBudgetMs for the removals (and one removal under way): the
    // copies it did not reach keep their journal records, and the next
    // start's recovery removes them.
    void prepareToQuit();
    int quitDiscardBudgetMs = 5000;

signals:
    void isMigratingChanged();

private:
    void setMigrating(bool on);
    void relinkAll();
    // Removes the copies of the items at `indexes` on the worker, then
    // calls `then` here within the same run.
    void discardThen(const QList<int>& indexes, std::function<void()> then);
    void finish(std::optional<MigrationError> error);

    LinkService& m_links;
    bool m_isMigrating = false;

    QList<MigrationItem> m_items;
    Done m_done;
    Latest m_runs;
    bool m_relinking = false;   // the link service is swapping this run's links
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    WorkerPool m_pool;
};

} // namespace kv
