#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace kv {

// The settings a scripted marketing run changes, and what each goes back to.
// A key the run changes (itself, or a screen it shows) is written down in a
// small record file before the run's own writes and as soon as a screen's is
// seen, so that a run killed half-way is undone at the next start. At the end
// a key is put back only while it still holds the value the run gave it: one
// the user changed since keeps the user's value.
class RunSettings {
public:
    // An absent value is a key not stored.
    using Value = std::optional<QVariant>;

    // The record goes to `recordPath`, or where defaultRecordPath() leads
    // when the run begins.
    explicit RunSettings(QString recordPath = {});

    // Takes every setting as it is now, and writes an empty record.
    void begin();
    // The run (or a screen it shows) gives `key` the value `value`: noted
    // and written down. Call it before the run's own write.
    void runSets(const QString& key, const Value& value);
    // The user gives `key` the value `value` during the run: that value is
    // the one to go back to, should the run change the key again.
    void userSets(const QString& key, const Value& value);
    // Puts back every key that still holds the run's value, and removes the
    // record. Gives the keys put back.
    QStringList putBack();
    bool isActive() const { return m_active; }

    // Undoes what an interrupted run left, from its record, and removes the
    // record. Gives the lines to tell the user (none when there was no run).
    static QStringList recoverInterrupted(const QString& recordPath = defaultRecordPath());
    static QString defaultRecordPath();

    // The value's text as the settings file keeps it, to compare a value
    // read back from the file with one set in memory.
    static QString comparable(const Value& value);

private:
    struct Change {
        Value before;   // what goes back
        Value run;      // what the run gave it
    };
    void writeRecord() const;

    QString m_fixedPath;
    QString m_recordPath;
    bool m_active = false;
    QHash<QString, QVariant> m_before;   // every setting when the run began
    QHash<QString, Change> m_changes;
};

} // namespace kv
