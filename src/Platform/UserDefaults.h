#pragma once

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QVariant>
#include <QWaitCondition>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>


namespace kv {

// Per-user preferences, stored as one INI file in $XDG_CONFIG_HOME/Kestrelvault.
// Keys are written exactly as the screens name them. Readers give the default
// when a value is missing or cannot be converted; the one-argument readers
// take it from the key table (SettingsKeys.h). Safe to call from any thread;
// valueChanged is emitted on the thread that wrote the value.
//
// Values live in memory: a write is seen by every reader at once and reaches
// the file from a writer thread, gathered with the writes that follow it
// within writeDelayMs, so a slider dragged through a hundred values costs a
// few file writes and the calling thread never waits for the disk. flush()
// waits until everything is written; it runs when the application object
// goes, and changes made after that are not written.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // How long a change waits for others before the file is written; with
    // the write itself, well under a second.
    static constexpr int writeDelayMs = 250;
    // A settings file larger than this is not read, nor written over (the
    // user is told): the settings then live in memory. Ours takes a few
    // kilobytes; 1 MiB is far beyond any real one, and reads in an instant.
    static constexpr qint64 maxFileBytes = qint64(1) << 20;
    // How long a reader waits for the settings file. The file is read on a
    // thread of its own: one on a drive that does not answer (a stalled
    // network or user-space file system) must not hold the window. When the
    // wait runs out the settings are the defaults, kept in memory; nothing
    // is written to that file until the next start, so the user's own
    // settings are not overwritten, and the user is told.
    static constexpr int readWaitMs = 2000;

    static UserDefaults& standard();
    ~UserDefaults() override;
    // Starts reading the settings file on a thread of its own, so that its
    // time limit runs alongside the rest of the start. Called on the main
    // thread.
    static void readAhead();

    QVariant value(const QString& key, const QVariant& defaultValue = {}) const;
    bool contains(const QString& key) const;
    // Every key stored.
    QStringList keys() const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    QString string(const QString& key) const;
    QString string(const QString& key, const QString& defaultValue) const;
    bool boolean(const QString& key) const;
    bool boolean(const QString& key, bool defaultValue) const;
    qint64 integer(const QString& key) const;
    qint64 integer(const QString& key, qint64 defaultValue) const;
    double real(const QString& key) const;
    double real(const QString& key, double defaultValue) const;
    QStringList stringList(const QString& key, const QStringList& defaultValue = {}) const;

    // Blocks until every change made before the call is in the file.
    void flush();

    // The file behind the defaults (resolved at call time).
    static QString filePath();

    // True when the settings file did not answer in time: the values are
    // kept in memory only.
    bool isMemoryOnly() const;

    // For tests: runs `hook` on the reading thread before each read of the
    // file (one that blocks stands for a drive that stalls), and waits
    // `waitMs` for a read instead of readWaitMs (0 restores it).
    static void setReadHookForTests(std::function<void()> hook);
    static void setReadWaitForTests(int waitMs);

signals:
    void valueChanged(const QString& key);

private:
    using Changes = QMap<QString, std::optional<QVariant>>;

    UserDefaults();
    void loadLocked() const;
    void changeLocked(const QString& key, std::optional<QVariant> value);
    void writerLoop();
    static bool writeChanges(const QString& path, const Changes& changes);

    mutable QMutex m_mutex;
    mutable QString m_path;                  // the file m_values came from
    mutable bool m_memoryOnly = false;       // m_path did not answer: never written
    mutable QHash<QString, QVariant> m_values;
    mutable Changes m_dirty;                 // for m_path, not yet handed to the writer
    mutable std::chrono::steady_clock::time_point m_dirtySince;
    mutable quint64 m_changeSerial = 0;      // counts changes
    mutable quint64 m_writtenSerial = 0;     // every change up to this one is written
    bool m_flushNow = false;
    bool m_stop = false;
    QWaitCondition m_wake;                   // the writer waits here
    mutable QWaitCondition m_written;        // flush() waits here
    // One file write at a time, whichever thread makes it.
    mutable QMutex m_fileMutex;
    std::thread m_writer;
};

} // namespace kv
