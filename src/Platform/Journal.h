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

private:
    QString m_id;
    QString m_kind;
    QString m_step;
    QJsonObject m_fields;
    qint64 m_started = 0;
};

} // namespace kv
