#pragma once

#include "Files/Journal.h"
#include "Linking/LinkedFile.h"
#include "Platform/Background.h"
#include "Platform/Result.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QThreadPool;

namespace kv {

// The only reader and writer of "link_registry.json" in this process: what
// the file held when last read or written, the rows added and dropped here
// since, and who waits for those changes to reach the file. Writes run on
// the worker it is given (the link service's, so they queue behind its file
// work) and never while an operation counted with operationStarted() is
// under way, so a batch writes the file once. Used on the main thread.
class LinkRegistryStore : public QObject {
    Q_OBJECT
public:
    static inline const QString fileName = QStringLiteral("link_registry.json");

    explicit LinkRegistryStore(QThreadPool& worker, QObject* parent = nullptr);

    // The file in the application's data folder (created when missing).
    static QString path();
    // Reads the file under its lock, lets `change` edit the rows and writes
    // them back whole (temporary file, flush, rename). Fails, leaving the
    // file as it was, when it cannot be read or written.
    static Result<QList<LinkedFile>, QString> update(const std::function<void(QList<LinkedFile>&)>& change);
    // What the file holds now, read without its lock; nothing when it is
    // missing or cannot be read.
    static QList<LinkedFile> readRows();
    // What the user reads when the list could not be written to `path`.
    static QString notSavedMessage(const QString& path, const QString& error);

    // Reads the file again. An unreadable file is set aside under a dated
    // name (or, when that fails, left alone and never written) and the
    // warning says so.
    void read();
    // The same on the worker, once the start's own file work is done (a
    // drive that does not answer holds the worker, not this thread): the
    // rows land here with rowsChanged, and no write starts before.
    void readInBackground();
    bool isReading() const { return m_readsOut > 0; }
    // The file's rows with this process's unsaved changes applied.
    QList<LinkedFile> rows() const;
    // Set when an unreadable file could not be set aside.
    bool isSaveBlocked() const { return m_saveBlocked; }

    // Changes made here; each record stays open until the file holds its
    // change, so a crash before that is recovered from the journal.
    void rowAdded(const LinkedFile& row, const JournalRecord& record);
    void rowRemoved(const QUuid& id, const JournalRecord& record);
    // A relink wrote the file itself: it now holds `written`, and `moved`
    // are the rows whose copy has a new place.
    void relinked(const QList<LinkedFile>& written, const QList<LinkedFile>& moved);

    // Work that changes links counts itself here; no write starts while any
    // is under way.
    void operationStarted() { ++m_activeOperations; }
    void operationFinished() { --m_activeOperations; }
    // No counted operation and no write under way.
    bool isIdle() const { return m_activeOperations == 0 && !m_saving && m_readsOut == 0; }

    // Writes even when nothing changed here (rows another process wrote
    // are then picked up too), once the store is idle.
    void save();
    // Writes the changes made here, merged by row id with whatever another
    // process wrote meanwhile, once the store is idle; rowsChanged and
    // saveFinished tell when it is done.
    void saveWhenIdle();

    using SavedDone = std::function<void(const QString& failure)>;
    // Runs `done` on the main thread (unless `context` is gone) once every
    // change made so far is in the file, with an empty text, or once writing
    // them failed, with the sentence that tells the user so.
    void whenSaved(QObject* context, SavedDone done);

    // Set when the file could not be read and was set aside, or could not be
    // saved.
    QString warning() const { return m_warning; }
    QString warningTitle() const { return m_warningTitle; }
    void dismissWarning();

signals:
    void warningChanged();
    // After a write: rows() may now hold rows another process wrote.
    void rowsChanged();
    void saveFinished(bool ok);

private:
    // What a read found: the rows, or why the file could not be read and
    // where it was set aside (empty when that failed).
    struct Loaded {
        QString path;
        QList<LinkedFile> rows;
        QString error;
        QString aside;
    };
    static Loaded load();
    void apply(const Loaded& loaded);
    void saved(const QList<LinkedFile>& adds, const QSet<QUuid>& removals, const QList<JournalRecord>& records,
               const QList<LinkedFile>& before, const Result<QList<LinkedFile>, QString>& merged);
    bool hasUnsavedChanges() const;
    void settleWaiters(const QString& failure);
    void warn(const QString& title, const QString& message);

    struct SaveWaiter {
        QPointer<QObject> context;
        bool hasContext = false;
        QSet<QUuid> adds;
        QSet<QUuid> removals;
        SavedDone done;
    };

    QThreadPool& m_worker;
    QList<LinkedFile> m_persisted;     // what the file held when last read or written
    QList<LinkedFile> m_pendingAdds;   // rows made here and not yet in the file
    QSet<QUuid> m_pendingRemovals;     // rows dropped here and still in the file
    bool m_saveBlocked = false;        // an unreadable file could not be set aside
    QList<JournalRecord> m_unsavedRecords; // operations done whose change the file does not hold yet
    int m_activeOperations = 0;
    int m_readsOut = 0;                // reads on the worker not yet landed
    Latest m_reads;                    // only the newest read's rows are taken        // moves, restores and relinks queued or running
    bool m_saving = false;             // a write is on the worker
    bool m_saveWanted = false;
    QList<SaveWaiter> m_saveWaiters;
    QString m_warning;
    QString m_warningTitle;
};

} // namespace kv
