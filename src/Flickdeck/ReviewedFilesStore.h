#pragma once

#include "Platform/Background.h"
#include "Platform/SettingsKeys.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace kv {

// The swipe review's reviewed paths, kept in a data file of their own that
// grows by one line per change ("+path" or "-path") and is rewritten whole
// only now and then, when old lines outnumber the live ones. Changes are
// written and flushed to the device on a worker of its own, in the order
// they were made, a moment after each change; the window's thread never
// waits for the disk. A line cut short by a crash is ignored when read.
class ReviewedFilesStore {
public:
    static inline const QString fileName = QStringLiteral("flickdeck_reviewed_files.log");
    // The settings key the list lived under before it had its own file.
    static inline const QString& legacyKey = SettingsKeys::FlickdeckReviewedFiles;

    // `path` empty: the file in the data folder.
    explicit ReviewedFilesStore(const QString& path = {});
    // Waits until every change is on disk.
    ~ReviewedFilesStore();
    ReviewedFilesStore(const ReviewedFilesStore&) = delete;
    ReviewedFilesStore& operator=(const ReviewedFilesStore&) = delete;

    // A longer file is not read: it is set aside (DataFiles) and a new list
    // begun.
    static constexpr qint64 maxBytes = qint64(64) * 1000 * 1000;

    // Reads the file. Without a file, a list stored under the legacy key is
    // taken over once: written to the file, then the key is removed.
    // `valid` is false when neither the file nor a usable legacy list exists.
    QSet<QString> load(bool* valid = nullptr);

    // load() on the writer's thread once the start's own file work is done;
    // `done` gets the set and `valid` on `receiver`'s thread.
    void loadInBackground(QObject* receiver, std::function<void(const QSet<QString>&, bool valid)> done);

    // One change; returns at once.
    void record(const QString& path, bool reviewed);

    // Blocks until every change made so far is on disk (tests, quitting).
    void waitForIdle();

    QString path() const;
    static QString defaultPath();

    // Encoding of one path on a line: the path's bytes as the file system
    // has them (Paths::toNative), "\" and line breaks escaped. Lines are read
    // back with Paths::fromNative, so lines of valid UTF-8 written before
    // read as they always did.
    static QByteArray encodeLine(char op, const QString& path);
    // The set a file's bytes describe; `clean` is false when a line was cut
    // short or could not be read, so the file wants rewriting.
    static QSet<QString> decode(const QByteArray& bytes, bool* clean = nullptr);

    // What the writer works on; shared with its jobs.
    struct State;

private:
    void schedule();

    std::shared_ptr<State> m_state;
    WorkerPool m_pool;
};

} // namespace kv
