#pragma once

#include "Search/DocumentText.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QSqlQuery;
struct sqlite3;

namespace kv {

struct TextCacheConnection;

// Identifies one version of a file: a changed size or modification time, or
// another file at the same place, is a different key.
struct TextCacheKey {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const TextCacheKey&) const = default;
    // Reads the key of a file (following links); nothing when it cannot be read.
    static std::optional<TextCacheKey> of(const QString& path);
    // The key of an open file.
    static std::optional<TextCacheKey> ofDescriptor(int fd);
};

// Extracted document text kept between scans in an SQLite file, so unchanged
// documents are never read twice. Unreadable documents are remembered too.
// Texts are kept compressed (zstd). Each thread talks to the file through its
// own connection; writes are transactions, so a crash loses at most the batch
// being written. Texts handed over for later are compressed and written by a
// thread of the cache's own, a batch to a transaction, once no scan holds it
// back; closing the cache (or quitting) writes what is still waiting before
// it returns. A file that cannot be read as a cache is set aside and started
// afresh, and the oldest entries go when the texts outgrow the size limit.
class TextCache {
public:
    // The cache in $XDG_CACHE_HOME/Kestrelvault/document-text.sqlite, reopened
    // when that folder changes.
    static TextCache& shared();

    explicit TextCache(const QString& filePath, qint64 maxBytes = qint64(512) << 20);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    QString filePath() const { return m_path; }
    // Opens the file at its first use (this or any other call that needs it).
    bool isOpen() { return opened(); }

    // The stored text for this key when it was read with at least `maxChars`
    // (or was whole), cut to `maxChars`.
    std::optional<DocumentText> lookup(const TextCacheKey& key, qsizetype maxChars);

    struct Entry {
        TextCacheKey key;
        qsizetype maxChars = 0;
        DocumentText text;
        // What a caller found in the text, in a form of its own (see Facts).
        QByteArray answers;
        // The text as stored (packText), when pack() was called: then
        // text.text is empty and `chars` is its length.
        QByteArray packed;
        qsizetype chars = 0;
        // A plain-text document of ASCII alone, whose bytes are its text,
        // handed over without its text: the writer reads it again and keeps
        // it only while the file is still the version of `key` (then `chars`
        // is its length).
        QString rereadPath;
        // Packs the text here, so that the caller's threads do the work and
        // the writer only writes.
        void pack();
        qsizetype length() const { return packed.isNull() && rereadPath.isEmpty() ? text.text.size() : chars; }
    };

    // What is known of a document without its text: whether it could be
    // read, and the answers stored with its text, when they hold for the
    // text as cut to `maxChars` now.
    struct Facts {
        bool readable = false;
        bool truncated = false;
        QString error;
        QByteArray answers;
    };
    // Every stored document's facts, read ahead for lookupFacts() while the
    // caller still gathers its keys. Nothing when more than `maxRows` are
    // stored, when `abandon` is set meanwhile, or on a read error.
    struct StoredFacts;
    std::shared_ptr<const StoredFacts> readAllFacts(qint64 maxRows, const std::atomic<bool>* abandon = nullptr);
    // The facts of many documents at once, in the order of `keys`; from
    // `readAhead` when given, else from the file. `stored`, when given, tells
    // for each key whether a text is kept under it at all (so that looking
    // it up can be skipped).
    std::vector<std::optional<Facts>> lookupFacts(const QList<TextCacheKey>& keys, qsizetype maxChars,
                                                  const StoredFacts* readAhead = nullptr,
                                                  std::vector<char>* stored = nullptr);
    // Whether a text read from now on may be kept under `key`: only when any
    // later change of the document must give it another key. `fineTimes` is
    // keepsLocalFineTimes() of the document's file system. Waits, a few
    // milliseconds at most, for the clock to pass a time it has just given.
    static bool readyToKeep(const TextCacheKey& key, bool fineTimes);
    // Stores many texts in one transaction.
    void store(const QList<Entry>& entries);
    // Stores texts while the caller goes on: lookup() answers them at once,
    // and the cache's writer thread compresses and writes them, a batch to a
    // transaction. Closing the cache (or quitting the application) writes
    // what is still waiting first.
    void storeLater(const QList<Entry>& entries);
    // Returns when every text handed to storeLater() is written, or when
    // `timeoutMs` (when not negative) has passed; true when all are written.
    bool waitForWrites(int timeoutMs = -1);
    // While held, the writer leaves the processors to a scan: texts handed
    // over meanwhile wait until the last hold is released (or the cache
    // closes). Each holdWrites() needs one releaseWrites().
    void holdWrites();
    void releaseWrites();
    // Bytes of texts waiting to be written that are held whole (neither
    // packed nor to be read again).
    qint64 unpackedWaitingBytes() const { return m_unpackedBytes.load(); }

    // Kept texts in the form they are stored in, and back; empty bytes give
    // an empty text, and bytes that do not decode give nothing.
    static QByteArray packText(const QString& text);
    static QByteArray packUtf8(QByteArrayView utf8);
    static std::optional<QString> unpackText(const char* data, qsizetype size);
    // The text of a plain-text document of ASCII alone (its bytes), read only
    // while the file is the version `key` names and the text fits in
    // `maxChars`; nothing otherwise.
    static std::optional<QByteArray> readAsciiVersion(const QString& path, const TextCacheKey& key,
                                                      qsizetype maxChars);

    // The text of a document: from the cache when its key is there, else
    // extracted and stored (later).
    DocumentText text(const QString& path, qsizetype maxChars, bool* fromCache = nullptr);

    // Bytes of text held (as counted when stored).
    qint64 storedBytes() const { return m_bytes.load(); }
    // Documents stored: at least this many rows, perhaps fewer.
    qint64 storedRows() const { return m_rows.load(); }

private:
    TextCacheConnection& connection();
    QSqlQuery* prepared(std::unique_ptr<QSqlQuery>& slot, const QString& sql);
    QString connectionName();
    bool openAndCheck();
    void openReader();
    void trim(sqlite3* db);
    void writerLoop();
    bool writeBatch(sqlite3* db, const QList<Entry>& batch);
    void stopWriter();
    static qint64 unpackedBytesOf(const Entry& e);
    static std::optional<DocumentText> answer(DocumentText d, qsizetype storedMaxChars, qsizetype maxChars);

    QString m_path;
    qint64 m_maxBytes;
    quint64 m_id;
    bool m_open = false;
    std::once_flag m_openOnce;
    bool opened();
    void open();
    std::atomic<qint64> m_bytes{0};
    std::atomic<qint64> m_rows{0};
    std::atomic<quint64> m_writes{0};   // batches written

    // A connection of its own for lookupFacts(), usable from any thread.
    sqlite3* m_reader = nullptr;
    QMutex m_readerMutex;

    std::mutex m_pendingMutex;
    std::condition_variable m_wake;      // the writer: work or stop
    std::condition_variable m_written;   // waiters: a batch is done
    QHash<QPair<quint64, quint64>, Entry> m_pending;   // by device and inode
    bool m_writing = false;              // a batch is being written
    std::atomic<bool> m_stopping{false}; // closing: nothing more is taken
    int m_holds = 0;
    std::atomic<qint64> m_unpackedBytes{0};
    std::thread m_writer;
    sqlite3* m_writerDb = nullptr;       // the writer's connection, while open
    QMetaObject::Connection m_quitHook;
    QMetaObject::Connection m_appGone;
};

} // namespace kv
