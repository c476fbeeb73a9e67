#include "Search/TextCache.h"

#include "Files/FolderListings.h"
#include "Platform/Background.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/RegularFile.h"
#include "Platform/UniqueFd.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <QSqlDriver>

#include <sqlite3.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <time.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace kv {

// SQLite connections belong to the thread that opened them: each thread keeps
// its own per cache, with the lookup statement prepared once, and closes them
// when it ends. A pool's wait for its threads returns before their own data
// is destroyed, so the threads ended as the application goes (or later) are
// still closing while Qt tears the application down: those leave their
// connection to the end of the process.
struct TextCacheConnection {
    QString name;
    std::unique_ptr<QSqlQuery> lookup;
    ~TextCacheConnection()
    {
        if (applicationGoing() || !QCoreApplication::instance() || QCoreApplication::closingDown()) {
            (void)lookup.release();
            return;
        }
        lookup.reset();
        QSqlDatabase::removeDatabase(name);
    }
};

namespace {

std::atomic<quint64> g_nextId{1};
// 3: texts kept compressed, in pages of 64 KiB (a new file: SQLite keeps a
// file's page size).
constexpr int kSchemaVersion = 3;
constexpr int kPageSize = 65536;
thread_local std::unordered_map<quint64, std::unique_ptr<TextCacheConnection>> t_connections;

// The columns of a document's facts, as the statements of forEachRow() read them.
const QByteArray kFactColumns =
    "SELECT device, inode, size, mtime, readable, truncated, max_chars, chars, error, answers FROM texts";

// Runs a statement and hands each row to `f`, read straight from SQLite: a
// QVariant for each value would cost more than reading the row. False on an
// error.
template <typename F>
bool forEachRow(sqlite3* db, const QByteArray& sql, F&& f)
{
    sqlite3_stmt* st = nullptr;
    const auto done = qScopeGuard([&] { sqlite3_finalize(st); });
    if (!db || sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        if (!f(st))
            return false;
    return rc == SQLITE_DONE;
}

// The SQLite connection under a Qt one.
sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

} // namespace

struct TextCache::StoredFacts {
    struct Row {
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 maxChars = 0;
        qint64 chars = 0;
        Facts facts;
    };
    QHash<QPair<quint64, quint64>, Row> rows;   // by device and inode
    quint64 writes = 0;   // batches written before these were read

    // The row a statement of kFactColumns stands on.
    static Row rowOf(sqlite3_stmt* st)
    {
        const auto* error = reinterpret_cast<const char*>(sqlite3_column_text(st, 8));
        const auto* answers = static_cast<const char*>(sqlite3_column_blob(st, 9));
        return Row{sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3), sqlite3_column_int64(st, 6),
                   sqlite3_column_int64(st, 7),
                   Facts{sqlite3_column_int64(st, 4) != 0, sqlite3_column_int64(st, 5) != 0,
                         QString::fromUtf8(error, error ? sqlite3_column_bytes(st, 8) : 0),
                         QByteArray(answers, answers ? sqlite3_column_bytes(st, 9) : 0)}};
    }
    static QPair<quint64, quint64> idOf(sqlite3_stmt* st)
    {
        return {quint64(sqlite3_column_int64(st, 0)), quint64(sqlite3_column_int64(st, 1))};
    }
};

namespace {

TextCacheKey keyOf(const struct stat& st)
{
    TextCacheKey k;
    k.device = quint64(st.st_dev);
    k.inode = quint64(st.st_ino);
    k.size = qint64(st.st_size);
    k.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return k;
}

} // namespace

std::optional<TextCacheKey> TextCacheKey::of(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return keyOf(st);
}

std::optional<TextCacheKey> TextCacheKey::ofDescriptor(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return keyOf(st);
}

std::optional<QByteArray> TextCache::readAsciiVersion(const QString& path, const TextCacheKey& key, qsizetype maxChars)
{
    if (key.size < 0 || key.size > maxChars)
        return std::nullopt;
    // Not blocking: a file replaced by a named pipe must not hold us up.
    const UniqueFd file = RegularFile::openForReading(path, nullptr, O_NONBLOCK | O_NOFOLLOW);
    const int fd = file.get();
    if (fd < 0)
        return std::nullopt;
    // One byte more than the key's size: a file that grew shows it.
    QByteArray bytes(qsizetype(key.size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    // Checked after reading: a change made since the key was taken gives the
    // file another time, so the bytes read are the key's version.
    if (got != key.size || TextCacheKey::ofDescriptor(fd) != key ||
        !QtPrivate::isAscii(QLatin1StringView(bytes.constData(), got)))
        return std::nullopt;
    bytes.truncate(got);
    return bytes;
}

TextCache& TextCache::shared()
{
    static QMutex mutex;
    // Caches of earlier folders stay alive: another thread may still use one.
    static std::vector<std::unique_ptr<TextCache>> caches;
    const QString path = Paths::join(Paths::join(Paths::cacheHome(), QStringLiteral("Kestrelvault")),
                                     QStringLiteral("document-text.sqlite"));
    QMutexLocker lock(&mutex);
    if (caches.empty() || caches.back()->filePath() != path)
        caches.push_back(std::make_unique<TextCache>(path));
    return *caches.back();
}

TextCache::TextCache(const QString& filePath, qint64 maxBytes)
    : m_path(filePath), m_maxBytes(maxBytes), m_id(g_nextId++)
{
}

bool TextCache::opened()
{
    // At first use, on the thread that uses it (a scan's worker): the cache
    // folder may lie on a drive that does not answer, and whoever made the
    // cache (the window's thread) must not wait for it.
    std::call_once(m_openOnce, [this] { open(); });
    return m_open;
}

void TextCache::open()
{
    // Never opened in a refused folder: SQLite would write there.
    if (!PrivateFiles::refusalToWrite(QFileInfo(m_path).absolutePath()).isEmpty())
        return;
    // Made 0600 first: SQLite gives its journal and WAL files the database's mode.
    PrivateFiles::ensureFile(m_path);
    m_open = openAndCheck();
    if (!m_open) {
        // Not a cache we can use: start afresh.
        t_connections.erase(m_id);
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(m_path + QLatin1String(suffix));
        PrivateFiles::ensureFile(m_path);
        m_open = openAndCheck();
    }
    if (m_open)
        openReader();
}

void TextCache::openReader()
{
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(m_reader);
        m_reader = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_reader, 10000);
    sqlite3_exec(m_reader, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
}

TextCache::~TextCache()
{
    QObject::disconnect(m_quitHook);
    QObject::disconnect(m_appGone);
    stopWriter();
    sqlite3_close(m_reader);
    t_connections.erase(m_id);
}

QString TextCache::connectionName()
{
    return connection().name;
}

TextCacheConnection& TextCache::connection()
{
    std::unique_ptr<TextCacheConnection>& c = t_connections[m_id];
    if (c)
        return *c;
    c = std::make_unique<TextCacheConnection>();
    c->name = QStringLiteral("kv-text-cache-%1-%2").arg(m_id).arg(quintptr(QThread::currentThreadId()));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (db.open()) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // Pages read through a map of the file rather than copied by read().
        q.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
    }
    return *c;
}

bool TextCache::openAndCheck()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return false;
    if (q.value(0).toInt() != kSchemaVersion) {
        // A cache written by another version of this code is started afresh
        // (by the caller); a new file gets large pages first, so that a
        // batch of texts is written in few calls.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next() || q.value(0).toInt() != 0)
            return false;
        if (!q.exec(QStringLiteral("PRAGMA page_size = %1").arg(kPageSize)))
            return false;
    }
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return false;
    // The texts come last in a row, so the facts before them are read without
    // reading the texts; sizes and ages, and the facts, have indexes of their
    // own, so adding up sizes, finding the oldest and looking up facts never
    // read the texts either.
    if (!q.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS texts(device INTEGER NOT NULL, inode INTEGER NOT NULL, size INTEGER, "
            "mtime INTEGER, readable INTEGER, truncated INTEGER, max_chars INTEGER, chars INTEGER, bytes INTEGER, "
            "stored_at INTEGER, error TEXT, answers BLOB, body BLOB, PRIMARY KEY(device, inode))")) ||
        !q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS texts_age_bytes ON texts(stored_at, bytes)")) ||
        !q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS texts_facts ON texts(device, inode, size, mtime, "
                               "readable, truncated, max_chars, chars, error, answers)")) ||
        !q.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion)))
        return false;
    if (!q.exec(QStringLiteral("SELECT COALESCE(SUM(bytes), 0), count(*) FROM texts")) || !q.next())
        return false;
    m_bytes = q.value(0).toLongLong();
    m_rows = q.value(1).toLongLong();
    return true;
}

QSqlQuery* TextCache::prepared(std::unique_ptr<QSqlQuery>& slot, const QString& sql)
{
    if (!slot) {
        slot = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection().name, false));
        slot->setForwardOnly(true);
        if (!slot->prepare(sql)) {
            slot.reset();
            return nullptr;
        }
    }
    return slot.get();
}

std::optional<DocumentText> TextCache::lookup(const TextCacheKey& key, qsizetype maxChars)
{
    std::optional<Entry> waiting;
    {
        std::lock_guard lock(m_pendingMutex);
        const auto it = m_pending.constFind({key.device, key.inode});
        if (it != m_pending.constEnd() && it->key == key)
            waiting = *it;
    }
    if (waiting) {
        DocumentText d = waiting->text;
        if (!waiting->rereadPath.isEmpty()) {
            const std::optional<QByteArray> bytes = readAsciiVersion(waiting->rereadPath, key, waiting->maxChars);
            if (!bytes)
                return std::nullopt;
            d.text = QString::fromLatin1(*bytes);
        } else if (!waiting->packed.isNull()) {
            std::optional<QString> text = unpackText(waiting->packed.constData(), waiting->packed.size());
            if (!text)
                return std::nullopt;
            d.text = std::move(*text);
        }
        return answer(std::move(d), waiting->maxChars, maxChars);
    }
    if (!opened())
        return std::nullopt;
    QSqlQuery* q = prepared(connection().lookup,
                            QStringLiteral("SELECT size, mtime, readable, truncated, max_chars, error, body "
                                           "FROM texts WHERE device = ? AND inode = ?"));
    if (!q)
        return std::nullopt;
    q->bindValue(0, qint64(key.device));
    q->bindValue(1, qint64(key.inode));
    const bool found = q->exec() && q->next();
    const auto done = qScopeGuard([&] { q->finish(); });
    if (!found || q->value(0).toLongLong() != key.size || q->value(1).toLongLong() != key.modifiedNs)
        return std::nullopt;
    DocumentText d;
    d.readable = q->value(2).toBool();
    d.truncated = q->value(3).toBool();
    d.error = q->value(5).toString();
    const QByteArray body = q->value(6).toByteArray();
    std::optional<QString> text = unpackText(body.constData(), body.size());
    if (!text)
        return std::nullopt;   // read afresh, and stored again
    d.text = std::move(*text);
    return answer(std::move(d), q->value(4).toLongLong(), maxChars);
}

std::vector<std::optional<TextCache::Facts>> TextCache::lookupFacts(const QList<TextCacheKey>& keys,
                                                                    qsizetype maxChars, const StoredFacts* readAhead,
                                                                    std::vector<char>* stored)
{
    std::vector<std::optional<Facts>> out(size_t(keys.size()));
    if (stored)
        stored->assign(size_t(keys.size()), 0);
    const auto valid = [&](Facts f, qsizetype storedMaxChars, qsizetype chars) -> std::optional<Facts> {
        // Answers hold for the text as it was stored: whole and within the
        // limit asked for now, or cut at the very same limit.
        if (f.readable && (f.truncated ? storedMaxChars != maxChars : chars > maxChars))
            return std::nullopt;
        return f;
    };
    // Keys still to look up in the file, by device and inode.
    QHash<QPair<quint64, quint64>, qsizetype> wanted;
    {
        std::lock_guard lock(m_pendingMutex);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const TextCacheKey& key = keys[i];
            const auto it = m_pending.constFind({key.device, key.inode});
            if (it != m_pending.constEnd() && it->key == key) {
                out[size_t(i)] = valid(Facts{it->text.readable, it->text.truncated, it->text.error, it->answers},
                                       it->maxChars, it->length());
                if (stored)
                    (*stored)[size_t(i)] = 1;
            } else if (readAhead) {
                const auto row = readAhead->rows.constFind({key.device, key.inode});
                if (row != readAhead->rows.constEnd() && row->size == key.size && row->modifiedNs == key.modifiedNs) {
                    out[size_t(i)] = valid(row->facts, row->maxChars, row->chars);
                    if (stored)
                        (*stored)[size_t(i)] = 1;
                } else if (readAhead->writes != m_writes.load()) {
                    // Written since it was read ahead (and so no longer
                    // waiting): the file knows.
                    wanted.insert({key.device, key.inode}, i);
                }
            } else {
                wanted.insert({key.device, key.inode}, i);
            }
        }
    }
    if (wanted.isEmpty() || !opened())
        return out;

    // Asked for a good part of what is stored, every row is read; otherwise
    // the keys go a few hundred to a statement, written into it: binding
    // hundreds of values costs more than SQLite takes to parse them. The
    // facts have an index of their own, so neither reads a text.
    QList<QByteArray> statements;
    if (wanted.size() * 4 >= m_rows.load()) {
        statements << kFactColumns;
    } else {
        constexpr qsizetype kBatch = 512;
        QMap<quint64, QList<quint64>> inodes;   // by device
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            inodes[it.key().first] << it.key().second;
        for (auto d = inodes.cbegin(); d != inodes.cend(); ++d) {
            for (qsizetype from = 0; from < d->size(); from += kBatch) {
                QByteArray sql =
                    kFactColumns + " WHERE device = " + QByteArray::number(qint64(d.key())) + " AND inode IN (";
                for (qsizetype i = from; i < std::min(from + kBatch, d->size()); ++i)
                    sql.append(i == from ? "" : ",").append(QByteArray::number(qint64(d->at(i))));
                statements << sql.append(')');
            }
        }
    }
    QMutexLocker lock(&m_readerMutex);
    for (const QByteArray& sql : std::as_const(statements)) {
        forEachRow(m_reader, sql, [&](sqlite3_stmt* st) {
            const qsizetype i = wanted.value(StoredFacts::idOf(st), -1);
            if (i >= 0 && sqlite3_column_int64(st, 2) == keys[i].size &&
                sqlite3_column_int64(st, 3) == keys[i].modifiedNs) {
                const StoredFacts::Row row = StoredFacts::rowOf(st);
                out[size_t(i)] = valid(row.facts, row.maxChars, row.chars);
                if (stored)
                    (*stored)[size_t(i)] = 1;
            }
            return true;
        });
    }
    return out;
}

bool TextCache::readyToKeep(const TextCacheKey& key, bool fineTimes)
{
    constexpr qint64 kSecond = 1'000'000'000;
    const auto now = [](clockid_t clock) {
        struct timespec t;
        ::clock_gettime(clock, &t);
        return qint64(t.tv_sec) * kSecond + t.tv_nsec;
    };
    // A time in whole seconds may be all the file system keeps (or it keeps
    // times of another clock): a change within the next two seconds could
    // leave the time as it is.
    if (!fineTimes || key.modifiedNs % kSecond == 0)
        return key.modifiedNs < now(CLOCK_REALTIME) - 2 * kSecond;
    // Changes are stamped from the kernel's coarse clock (or later): once it
    // has moved past the document's time, a change gets a later time. A time
    // further ahead than one step of that clock is not of this clock at all.
    constexpr qint64 kMaxWaitNs = 20'000'000;
    if (key.modifiedNs - now(CLOCK_REALTIME_COARSE) >= kMaxWaitNs)
        return false;
    while (now(CLOCK_REALTIME_COARSE) <= key.modifiedNs)
        QThread::usleep(1000);
    return true;
}

std::shared_ptr<const TextCache::StoredFacts> TextCache::readAllFacts(qint64 maxRows, const std::atomic<bool>* abandon)
{
    if (!opened() || m_rows.load() > maxRows)
        return nullptr;
    auto facts = std::make_shared<StoredFacts>();
    facts->writes = m_writes.load();
    facts->rows.reserve(qsizetype(m_rows.load()));
    QMutexLocker lock(&m_readerMutex);
    const bool ok = forEachRow(m_reader, kFactColumns, [&](sqlite3_stmt* st) {
        facts->rows.insert(StoredFacts::idOf(st), StoredFacts::rowOf(st));
        return !(abandon && abandon->load(std::memory_order_relaxed));
    });
    return ok ? facts : nullptr;
}

std::optional<DocumentText> TextCache::answer(DocumentText d, qsizetype storedMaxChars, qsizetype maxChars)
{
    if (d.truncated && storedMaxChars < maxChars)
        return std::nullopt;  // read with a smaller limit than asked for now
    if (d.text.size() > maxChars) {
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
    if (entries.isEmpty() || !opened())
        return;
    if (sqlite3* db = handleOf(QSqlDatabase::database(connectionName(), false)))
        writeBatch(db, entries);
}

bool TextCache::writeBatch(sqlite3* db, const QList<Entry>& entries)
{
    sqlite3_stmt* insert = nullptr;
    const auto done = qScopeGuard([&] { sqlite3_finalize(insert); });
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    static const char kInsert[] = "INSERT OR REPLACE INTO texts(device, inode, size, mtime, readable, truncated, "
                                  "max_chars, chars, bytes, stored_at, error, answers, body) "
                                  "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    if (sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 added = 0, rows = 0;
    for (const Entry& e : entries) {
        QByteArray body = e.packed;
        if (!e.rereadPath.isEmpty()) {
            // A document changed since it was matched is not kept: its
            // answers are of the older text.
            if (const std::optional<QByteArray> bytes = readAsciiVersion(e.rereadPath, e.key, e.maxChars))
                body = packUtf8(*bytes);
        } else if (body.isNull()) {
            body = packText(e.text.text);
        }
        if (body.isNull())
            continue;
        const QByteArray error = e.text.error.toUtf8();
        const QByteArray answers = e.answers.isNull() ? QByteArray("") : e.answers;
        const qint64 bytes = body.size() + error.size() + answers.size() + 64;
        sqlite3_bind_int64(insert, 1, qint64(e.key.device));
        sqlite3_bind_int64(insert, 2, qint64(e.key.inode));
        sqlite3_bind_int64(insert, 3, e.key.size);
        sqlite3_bind_int64(insert, 4, e.key.modifiedNs);
        sqlite3_bind_int(insert, 5, e.text.readable);
        sqlite3_bind_int(insert, 6, e.text.truncated);
        sqlite3_bind_int64(insert, 7, qint64(e.maxChars));
        sqlite3_bind_int64(insert, 8, qint64(e.length()));
        sqlite3_bind_int64(insert, 9, bytes);
        sqlite3_bind_int64(insert, 10, now);
        sqlite3_bind_text(insert, 11, error.constData(), int(error.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 12, answers.constData(), int(answers.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 13, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (rc == SQLITE_DONE) {
            added += bytes;
            ++rows;
        } else if (rc == SQLITE_INTERRUPT || rc == SQLITE_FULL || rc == SQLITE_IOERR) {
            break;
        }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    ++m_writes;
    m_rows += rows;   // replaced rows counted again: a bound, not a count
    if ((m_bytes += added) > m_maxBytes)
        trim(db);
    return true;
}

void TextCache::trim(sqlite3* db)
{
    qint64 total = 0, rows = 0;
    if (!forEachRow(db, "SELECT COALESCE(SUM(bytes), 0), count(*) FROM texts", [&](sqlite3_stmt* st) {
            total = sqlite3_column_int64(st, 0);
            rows = sqlite3_column_int64(st, 1);
            return true;
        }))
        return;
    m_rows = rows;
    // The oldest entries go first, until the texts fill at most 90 % of the limit.
    const qint64 goal = m_maxBytes * 9 / 10;
    if (total <= goal) {
        m_bytes = total;
        return;
    }
    QByteArray doomed;
    forEachRow(db, "SELECT rowid, bytes FROM texts ORDER BY stored_at, rowid", [&](sqlite3_stmt* st) {
        doomed.append(doomed.isEmpty() ? "" : ",").append(QByteArray::number(sqlite3_column_int64(st, 0)));
        total -= sqlite3_column_int64(st, 1);
        return total > goal;
    });
    const QByteArray sql = "DELETE FROM texts WHERE rowid IN (" + doomed + ")";
    if (!doomed.isEmpty() && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        m_bytes = total;
}

void TextCache::storeLater(const QList<Entry>& entries)
{
    if (entries.isEmpty() || !opened())
        return;
    std::lock_guard lock(m_pendingMutex);
    if (m_stopping)
        return;
    for (const Entry& e : entries) {
        auto it = m_pending.find({e.key.device, e.key.inode});
        if (it != m_pending.end()) {
            m_unpackedBytes -= unpackedBytesOf(*it);
            *it = e;
        } else {
            m_pending.insert({e.key.device, e.key.inode}, e);
        }
        m_unpackedBytes += unpackedBytesOf(e);
    }
    if (!m_writer.joinable()) {
        m_writer = std::thread([this] { writerLoop(); });
        // The application ends only once the texts handed over are written.
        if (!m_quitHook && qApp) {
            m_quitHook = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] { stopWriter(); });
            // A process that never runs the event loop's quit (a tool, a
            // test) ends the writer when the application object goes, before
            // the statics it writes through are destroyed under it.
            m_appGone = QObject::connect(qApp, &QObject::destroyed, [this] { stopWriter(); });
        }
    }
    m_wake.notify_one();
}

qint64 TextCache::unpackedBytesOf(const Entry& e)
{
    return e.packed.isNull() && e.rereadPath.isEmpty() ? qint64(e.text.text.size()) * 2 : 0;
}

void TextCache::holdWrites()
{
    std::lock_guard lock(m_pendingMutex);
    ++m_holds;
}

void TextCache::releaseWrites()
{
    std::lock_guard lock(m_pendingMutex);
    if (m_holds > 0 && --m_holds == 0)
        m_wake.notify_all();
}

namespace {

// Waits for a lock held by another connection: up to ten seconds, one once
// the cache is closing.
int writerBusy(void* stopping, int tries)
{
    if (tries >= (static_cast<std::atomic<bool>*>(stopping)->load() ? 200 : 2000))
        return 0;
    ::usleep(5000);
    return 1;
}

} // namespace

void TextCache::writerLoop()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
    } else {
        sqlite3_busy_handler(db, writerBusy, &m_stopping);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    {
        std::lock_guard lock(m_pendingMutex);
        m_writerDb = db;
        if (!db)
            m_stopping = true;   // nothing can be written: nothing more is taken
    }
    for (;;) {
        QList<Entry> batch;
        {
            std::unique_lock lock(m_pendingMutex);
            m_writing = false;
            m_written.notify_all();
            // Closing, what waits is written without regard to holds.
            m_wake.wait(lock, [&] { return m_stopping || (!m_pending.isEmpty() && m_holds == 0); });
            if (m_pending.isEmpty() || !db)
                break;
            batch = m_pending.values();
            m_writing = true;
        }
        const bool written = writeBatch(db, batch);
        bool more = false;
        {
            std::lock_guard lock(m_pendingMutex);
            for (const Entry& e : std::as_const(batch)) {
                // A newer text handed over meanwhile stays for the next round;
                // a batch that failed is not tried again.
                const auto it = m_pending.constFind({e.key.device, e.key.inode});
                if (it != m_pending.constEnd() && it->key == e.key && it->maxChars == e.maxChars) {
                    m_unpackedBytes -= unpackedBytesOf(*it);
                    m_pending.erase(it);
                }
            }
            more = !m_pending.isEmpty();
            // Emptied, the hash gives back the room a big scan's texts took.
            if (!more)
                m_pending = {};
        }
        // Rows still in the write-ahead log are read through it, a page at a
        // time, which costs a later lookup of every document more than this;
        // the log is copied into the file once the writes pause.
        if (written && !more)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    std::lock_guard lock(m_pendingMutex);
    m_writerDb = nullptr;
    sqlite3_close(db);
    m_writing = false;
    m_pending.clear();
    m_unpackedBytes = 0;
    m_written.notify_all();
}

void TextCache::stopWriter()
{
    {
        std::lock_guard lock(m_pendingMutex);
        m_stopping = true;
        m_wake.notify_all();
    }
    if (m_writer.joinable() && m_writer.get_id() != std::this_thread::get_id())
        m_writer.join();
}

bool TextCache::waitForWrites(int timeoutMs)
{
    std::unique_lock lock(m_pendingMutex);
    const auto idle = [&] { return !m_writing && (m_pending.isEmpty() || !m_writer.joinable()); };
    if (timeoutMs < 0) {
        m_written.wait(lock, idle);
        return m_pending.isEmpty();
    }
    return m_written.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle) && m_pending.isEmpty();
}

DocumentText TextCache::text(const QString& path, qsizetype maxChars, bool* fromCache)
{
    if (fromCache)
        *fromCache = false;
    const std::optional<TextCacheKey> key = TextCacheKey::of(path);
    if (key) {
        if (std::optional<DocumentText> hit = lookup(*key, maxChars)) {
            if (fromCache)
                *fromCache = true;
            return *hit;
        }
    }
    const bool keep = key && readyToKeep(*key, keepsLocalFineTimes(QFile::encodeName(path).constData()));
    DocumentText d = extractDocumentText(path, maxChars);
    if (keep)
        storeLater({Entry{*key, maxChars, d, {}, {}, 0, {}}});
    return d;
}

} // namespace kv
