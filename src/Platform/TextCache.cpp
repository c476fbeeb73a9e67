/*
 * Remembers the text extracted from documents in an SQLite table, one row per device and inode. A
 * request stats the file, looks for a row whose size and modification time still match, and on a
 * miss extracts the text and stores it. Threads may share a cache object but not a connection:
 * each call fetches its own thread's by name. What they do share is an atomic byte count, seeded
 * when the file is opened, raised by committed stores and corrected by trimming.
 */
#include "Platform/TextCache.h"

#include "Platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace kv {

namespace {

// Tells caches apart in the per-thread maps, even two objects on the same file.
std::atomic<quint64> g_nextId{1};

// SQLite connections belong to the thread that opened them: each thread keeps
// its own per cache and closes them when it ends.
struct ThreadConnections {
    QHash<quint64, QString> names;
    ~ThreadConnections()
    {
        for (const QString& name : std::as_const(names))
            QSqlDatabase::removeDatabase(name);
    }
};
thread_local ThreadConnections t_connections;

} // namespace

std::optional<TextCacheKey> TextCacheKey::of(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    TextCacheKey k;
    k.device = quint64(st.st_dev);
    k.inode = quint64(st.st_ino);
    k.size = qint64(st.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005, so two writes within
    // one second can still differ.
    k.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return k;
}

TextCache& TextCache::shared()
{
    static QMutex mutex;
    // Caches of earlier folders stay alive: another thread may still use one.
    static std::vector<std::unique_ptr<TextCache>> caches;
    const QString path = Paths::join(Paths::join(Paths::cacheHome(), QStringLiteral("Kestrelvault")),
                                     QStringLiteral("document-text.sqlite"));
    QMutexLocker lock(&mutex);
    // Only the newest cache is compared, so a return to an earlier folder opens another object;
    // references handed out before stay valid.
    if (caches.empty() || caches.back()->filePath() != path)
        caches.push_back(std::make_unique<TextCache>(path));
    return *caches.back();
}

TextCache::TextCache(const QString& filePath, qint64 maxBytes)
    : m_path(filePath), m_maxBytes(maxBytes), m_id(g_nextId++)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_open = openAndCheck();
    if (!m_open) {
        // Not a cache we can use: start afresh.
        const QString name = t_connections.names.take(m_id);
        // With the name gone from the map, the next connectionName() opens a new connection. The
        // old one has to be closed before its files are deleted.
        QSqlDatabase::removeDatabase(name);
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(m_path + QLatin1String(suffix));
        m_open = openAndCheck();
    }
}

TextCache::~TextCache()
{
    const QString name = t_connections.names.take(m_id);
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

QString TextCache::connectionName()
{
    const auto it = t_connections.names.constFind(m_id);
    if (it != t_connections.names.constEnd())
        return *it;
    const QString name = QStringLiteral("kv-text-cache-%1-%2").arg(m_id).arg(quintptr(QThread::currentThreadId()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        // The name is recorded even if opening fails; openAndCheck() then finds the connection
        // closed. The synchronous setting holds per connection and is repeated for each, while WAL
        // mode is stored in the file.
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    t_connections.names.insert(m_id, name);
    return name;
}

bool TextCache::openAndCheck()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return false;
    if (!q.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS texts(device INTEGER NOT NULL, inode INTEGER NOT NULL, size INTEGER, "
            "mtime INTEGER, readable INTEGER, truncated INTEGER, max_chars INTEGER, error TEXT, body TEXT, "
            "bytes INTEGER, stored_at INTEGER, PRIMARY KEY(device, inode))")))
        return false;
    if (!q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS texts_age ON texts(stored_at)")))
        return false;
    if (!q.exec(QStringLiteral("SELECT COALESCE(SUM(bytes), 0) FROM texts")) || !q.next())
        return false;
    m_bytes = q.value(0).toLongLong();
    return true;
}

std::optional<DocumentText> TextCache::lookup(const TextCacheKey& key, qsizetype maxChars)
{
    if (!m_open)
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT size, mtime, readable, truncated, max_chars, error, body FROM texts "
                             "WHERE device = ? AND inode = ?"));
    // SQLite integers are signed, so both numbers are cast here exactly as store() casts them.
    q.addBindValue(qint64(key.device));
    q.addBindValue(qint64(key.inode));
    if (!q.exec() || !q.next())
        return std::nullopt;
    // The row is found by place alone; a file that changed there misses, and the next store()
    // replaces its row.
    if (q.value(0).toLongLong() != key.size || q.value(1).toLongLong() != key.modifiedNs)
        return std::nullopt;
    // Text cut at 1000 serves a request for 500 but not one for 5000; whole text serves both.
    const bool truncated = q.value(3).toBool();
    if (truncated && q.value(4).toLongLong() < maxChars)
        return std::nullopt;  // read with a smaller limit than asked for now
    DocumentText d;
    d.readable = q.value(2).toBool();
    d.truncated = truncated;
    d.error = q.value(5).toString();
    d.text = q.value(6).toString();
    if (d.text.size() > maxChars) {
        // A surrogate pair is not cut in half: with a limit of 10 and a high surrogate at index 9,
        // 9 units remain.
        qsizetype n = maxChars;
        if (n > 0 && d.text[n - 1].isHighSurrogate())
            --n;
        d.text.truncate(n);
        d.truncated = true;
    }
    return d;
}

void TextCache::store(const QList<Entry>& entries)
{
    if (!m_open || entries.isEmpty())
        return;
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.transaction())
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO texts(device, inode, size, mtime, readable, truncated, "
                             "max_chars, error, body, bytes, stored_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 added = 0;
    for (const Entry& e : entries) {
        // An estimate of two bytes per UTF-16 unit plus a flat 64: 1000 units without an error
        // count as 2064.
        const qint64 bytes = qint64(e.text.text.size() + e.text.error.size()) * 2 + 64;
        q.addBindValue(qint64(e.key.device));
        q.addBindValue(qint64(e.key.inode));
        q.addBindValue(e.key.size);
        q.addBindValue(e.key.modifiedNs);
        q.addBindValue(e.text.readable);
        q.addBindValue(e.text.truncated);
        q.addBindValue(qint64(e.maxChars));
        q.addBindValue(e.text.error);
        q.addBindValue(e.text.text);
        q.addBindValue(bytes);
        q.addBindValue(now);
        if (q.exec())
            added += bytes;
    }
    if (!db.commit()) {
        db.rollback();
        return;
    }
    if ((m_bytes += added) > m_maxBytes)
        trim();
}

void TextCache::trim()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    QSqlQuery q(db);
    // Counts afresh: store() adds a replaced row's new bytes without taking off the old ones, so
    // the running count can exceed the real sum.
    if (!q.exec(QStringLiteral("SELECT COALESCE(SUM(bytes), 0) FROM texts")) || !q.next())
        return;
    qint64 total = q.value(0).toLongLong();
    // The oldest entries go first, until the texts fill at most 90 % of the limit.
    const qint64 goal = m_maxBytes * 9 / 10;
    // With the default limit of 512 MiB the goal is 483183820 bytes; the gap keeps the next small
    // store from trimming again.
    if (total <= goal) {
        m_bytes = total;
        return;
    }
    QList<qint64> doomed;
    if (!q.exec(QStringLiteral("SELECT rowid, bytes FROM texts ORDER BY stored_at, rowid")))
        return;
    while (total > goal && q.next()) {
        doomed << q.value(0).toLongLong();
        total -= q.value(1).toLongLong();
    }
    // Ends the SELECT, which may have stopped halfway, before the table it reads is changed.
    q.finish();
    if (!db.transaction())
        return;
    QSqlQuery del(db);
    del.prepare(QStringLiteral("DELETE FROM texts WHERE rowid = ?"));
    for (qint64 id : doomed) {
        del.addBindValue(id);
        del.exec();
    }
    // The count follows only once the deletions are committed.
    if (db.commit())
        m_bytes = total;
    else
        db.rollback();
}

DocumentText TextCache::text(const QString& path, qsizetype maxChars, bool* fromCache)
{
    if (fromCache)
        *fromCache = false;
    // Taken before the extraction: if the file changes meanwhile, the text is filed under the old
    // key and the next lookup misses.
    const std::optional<TextCacheKey> key = TextCacheKey::of(path);
    if (key) {
        if (std::optional<DocumentText> hit = lookup(*key, maxChars)) {
            if (fromCache)
                *fromCache = true;
            return *hit;
        }
    }
    DocumentText d = extractDocumentText(path, maxChars);
    // Without a key there is nothing to file the text under, so it is returned unsaved.
    if (key)
        store({Entry{*key, maxChars, d}});
    return d;
}

} // namespace kv
