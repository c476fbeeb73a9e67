#pragma once

#include "Platform/Result.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace kv {

// One file operation in progress (a move, a restore), kept as a small JSON
// file in the data folder and rewritten whole before each of its steps, so
// that an operation cut short by a crash or a kill can be finished or undone
// at the next start.
class JournalRecord {
public:
    JournalRecord() = default;
    // A new record of `kind` holding `fields`; nothing is written until the
    // first step.
    JournalRecord(const QString& kind, const QJsonObject& fields);

    // Records that `step` starts now, with `more` fields added, and flushes
    // the record to the device before returning.
    Result<void, QString> step(const QString& step, const QJsonObject& more = {});
    // The operation has ended, one way or the other: the record goes.
    void finish();

    bool isValid() const { return !m_id.isEmpty(); }
    QString id() const { return m_id; }
    QString kind() const { return m_kind; }
    QString currentStep() const { return m_step; }
    QString text(const QString& key) const;
    QJsonObject fields() const { return m_fields; }

    // Records left by operations that did not finish, oldest first. A record
    // that cannot be read is renamed aside and left out.
    static QList<JournalRecord> pending();
    static QString folder();

    // A record whose fields name a working copy ("staging") also notes the
    // file system it is written to. At recovery, a working copy on a drive
    // that is not there now cannot be removed: it is handed to a record of
    // its own ("leftover") that removeLeftovers() clears at a later start.
    // True when the working copy's file system is the one noted (or none was).
    bool stagingReachable() const;
    void leaveStagingForLater() const;

    // Notes `path`, a hidden working file or folder of ours on the file
    // system `fileSystem`, for removal at a later start; gives the note's
    // record, to finish once the path is gone by other means.
    static JournalRecord noteLeftover(const QString& path, const QString& fileSystem);
    // Removes every noted leftover whose file system is mounted again, and
    // forgets those that are gone; the others wait. Run at start.
    static void removeLeftovers();
    // The identity of the file system holding `folder`: its id from statfs
    // (from the file system's UUID where it has one, so the same across
    // mounts), else its device; empty when the folder cannot be seen.
    static QString fileSystemOf(const QString& folder);
    // The same for the open folder `folderFd`, wherever its path leads now.
    static QString fileSystemOfOpen(int folderFd);
    // Whether `name` is one of the hidden working names that removeLeftovers()
    // may remove; no other name is ever noted or removed as a leftover.
    static bool isWorkingName(const QString& name);

private:
    QString m_id;
    QString m_kind;
    QString m_step;
    QJsonObject m_fields;
    qint64 m_started = 0;
};

} // namespace kv
