#pragma once

#include "Platform/DocumentText.h"

#include <QList>
#include <QString>
#include <atomic>
#include <optional>

namespace kv {

// Identifies one version of a file: a changed size or modification time, or
// another file at the same place, is a different key.
struct TextCacheKey {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    // Reads the key of a file (following links); nothing when it cannot be read.
    static std::optional<TextCacheKey> of(const QString& path);
};

// Extracted document text kept between scans in an SQLite file, so unchanged
// documents are never read twice. Unreadable documents are remembered too.
// Each thread talks to the file through its own connection; writes are
// transactions, so a crash loses at most the batch being written. A file that
// cannot be read as a cache is set aside and started afresh, and the oldest
// entries go when the texts outgrow the size limit.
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
    bool isOpen() const { return m_open; }

    // The stored text for this key when it was read with at least `maxChars`
    // (or was whole), cut to `maxChars`.
    std::optional<DocumentText> lookup(const TextCacheKey& key, qsizetype maxChars);

    struct Entry {
        TextCacheKey key;
        qsizetype maxChars = 0;
        DocumentText text;
    };
    // Stores many texts in one transaction.
    void store(const QList<Entry>& entries);

    // The text of a document: from the cache when its key is there, else
    // extracted and stored.
    DocumentText text(const QString& path, qsizetype maxChars, bool* fromCache = nullptr);

    // Bytes of text held (as counted when stored).
    qint64 storedBytes() const { return m_bytes.load(); }

private:
    QString connectionName();
    bool openAndCheck();
    void trim();

    QString m_path;
    qint64 m_maxBytes;
    quint64 m_id;
    bool m_open = false;
    std::atomic<qint64> m_bytes{0};
};

} // namespace kv
