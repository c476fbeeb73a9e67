#include "Search/MetadataGathering.h"

#include "Search/DocumentText.h"
#include "Search/MetadataQuery.h"
#include "Search/PredicateEvaluation.h"
#include "Files/FileWalker.h"
#include "Files/FolderListings.h"
#include "Platform/Background.h"
#include "Platform/FileDates.h"
#include "Platform/MediaInfo.h"
#include "Platform/Paths.h"
#include "Platform/RegularFile.h"
#include "Search/TextCache.h"
#include "Search/TextMatch.h"
#include "Platform/UniqueFd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QTimer>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

namespace kv {

using metadata::CompiledPredicate;
using metadata::TextTerms;
using metadata::Tri;
using metadata::foldedName;
using metadata::suffixOf;

namespace {

// Scopes as folders that exist, none inside another.
QStringList normalisedScopes(const QStringList& scopes)
{
    QStringList existing;
    for (const QString& s : scopes) {
        const QFileInfo info(s);
        if (info.isDir())
            existing << QDir::cleanPath(info.absoluteFilePath());
    }
    existing.removeDuplicates();
    QStringList out;
    for (const QString& s : existing) {
        const bool inside = std::any_of(existing.begin(), existing.end(), [&](const QString& other) {
            return other != s && Paths::isSameOrInside(s, other);
        });
        if (!inside)
            out << s;
    }
    return out;
}

// Failures that may pass (a file not readable now, a converter that was slow)
// are read again next time rather than remembered.
bool worthKeeping(const DocumentText& d, const QString& path)
{
    return d.readable || (QFileInfo(path).isReadable() && !d.error.contains(QLatin1String("timed out")));
}

} // namespace

class MetadataGatherJob {
public:
    struct Member {
        QPointer<MetadataQuery> query;
        Mailbox toQuery{nullptr};
        quint64 generation = 0;
        std::shared_ptr<std::atomic<bool>> cancel;
        CompiledPredicate root;
        bool usesText = false;
    };

    // The most documents whose facts are read ahead: a cache that holds more
    // is asked for only the documents a walk found.
    static constexpr qint64 kReadAheadRows = 100'000;

    static void schedule(MetadataQuery* q)
    {
        pending().push_back(q);
        if (pending().size() == 1)
            QTimer::singleShot(0, qApp, &MetadataGatherJob::launchPending);
    }

    static void waitForAll() { pool().waitForDone(); }

    static void launchPending()
    {
        QList<QPointer<MetadataQuery>> queries;
        std::swap(queries, pending());
        QHash<QString, std::shared_ptr<MetadataGatherJob>> byScopes;
        QList<std::shared_ptr<MetadataGatherJob>> jobs;
        for (const QPointer<MetadataQuery>& q : queries) {
            if (!q || q->m_stopped)
                continue;
            const QStringList scopes = normalisedScopes(q->m_scopes);
            // Queries share a walk only when they keep their texts in the same cache.
            const QString key = scopes.join(QChar(0)) + QChar(0) +
                                QString::number(reinterpret_cast<quintptr>(q->m_services.texts));
            auto& job = byScopes[key];
            if (!job) {
                job = std::make_shared<MetadataGatherJob>();
                job->m_scopes = scopes;
                job->m_texts = q->m_services.texts;
                jobs << job;
            }
            job->m_maxChars = std::max(job->m_maxChars, q->m_maxChars > 0 ? q->m_maxChars : kDocumentTextDefaultMaxChars);
            Member m;
            m.query = q;
            m.toQuery = Mailbox(q);
            m.generation = q->m_generation;
            m.cancel = q->m_cancel;
            m.root = CompiledPredicate::compile(q->m_predicate, job->m_terms);
            m.usesText = q->m_predicate.usesText();
            job->m_members.push_back(std::move(m));
        }
        for (const auto& job : jobs) {
            job->m_terms.build();
            runInBackground(pool(), [job] { job->run(); });
        }
    }

private:
    // Gathering has workers of its own: a walk held up by a dead mount, which
    // the query gives up waiting for, then keeps none of the threads the
    // rest of the application's background work runs on. The pool belongs to
    // the application object and is waited for as it begins to go, so a job
    // still running at quit ends while the caches and the GUI it uses exist;
    // it stops early then, as when its queries are cancelled.
    static QThreadPool& pool()
    {
        static QPointer<QThreadPool> workers;
        if (!workers)
            workers = new WorkerPool(QCoreApplication::instance());
        return *workers;
    }

    static QList<QPointer<MetadataQuery>>& pending()
    {
        static QList<QPointer<MetadataQuery>> list;
        return list;
    }

    bool allCancelled() const
    {
        return applicationGoing() ||
               std::all_of(m_members.begin(), m_members.end(), [](const Member& m) { return m.cancel->load(); });
    }

    struct Found {
        QString path;
        bool folder = false;
        qint64 size = 0;
        qint64 modifiedSecs = 0;
        std::optional<qint64> createdMs;
        quint64 device = 0;
        quint64 inode = 0;
    };
    struct Candidate {
        Found file;
        TextCacheKey key;
        QString foldedName;
        quint32 needText = 0;   // members whose answer waits on the text
        bool fineTimes = false; // keepsLocalFineTimes() of its file system
    };
    // Moved, never copied, as the lists grow: one per document a predicate
    // waits on.
    using Candidates = std::vector<Candidate>;
    // What one walker thread gathers, merged when the walk is done; on cache
    // lines of its own, as it changes with every entry.
    struct alignas(64) WorkerFinds {
        std::vector<QList<Found>> found;
        Candidates candidates;
        qint64 files = 0;
        QString nameBuffer;
    };

    void run()
    {
        // The text cache opens, and reads what it knows of every document,
        // while the tree is walked; that is dropped when the walk finds too
        // few documents for it to be worth the wait.
        const bool usesText =
            std::any_of(m_members.begin(), m_members.end(), [](const Member& m) { return m.usesText; });
        std::atomic<bool> abandonFacts{false};
        FolderListings listings(FolderListings::defaultFilePath());
        std::vector<QList<Found>> found(m_members.size());
        Candidates candidates;
        MetadataGatherStats stats;
        stats.maxChars = m_maxChars;
        std::atomic<bool> stop{false};
        WalkOptions o;
        o.sameDevice = true;
        o.cancel = &stop;
        // Only the files a predicate picks, or whose text it needs, are
        // stat'ed; the rest are judged by name and listing type alone.
        o.statFiles = false;
        o.entryPaths = false;
        o.listings = &listings;
        o.shouldDescend = [](const WalkEntry& e) { return !e.name.startsWith('.'); };
        bool fineTimes = false;
        std::vector<WorkerFinds> finds(size_t(FileWalker::threadCount(o)));
        for (WorkerFinds& w : finds)
            w.found.resize(m_members.size());
        o.visitConcurrent = [&](const WalkEntry& e, int worker) {
            // Names are matched whatever the entry's kind: a folder (a
            // document package, a folder named like a file) is found by its
            // name alone, as it has no text. Hidden folders are not indexed.
            const bool folder = e.isDir && e.depth > 0 && !e.name.startsWith('.');
            if (!e.isRegular && !folder)
                return;
            WorkerFinds& w = finds[size_t(worker)];
            if (!folder && (++w.files & 1023) == 0 && allCancelled())
                stop = true;
            const QStringView folded = foldedName(e.name, w.nameBuffer);
            const QStringView suffix = suffixOf(folded);
            quint32 matched = 0, needText = 0;
            for (size_t i = 0; i < m_members.size(); ++i) {
                const Tri t = folder ? (m_members[i].root.eval(folded, suffix, {}) ? Tri::True : Tri::False)
                                     : m_members[i].root.evalName(folded, suffix);
                if (t == Tri::True)
                    matched |= 1u << i;
                else if (t == Tri::Unknown)
                    needText |= 1u << i;
            }
            if (!matched && !needText)
                return;
            struct statx st;
            if (::statx(e.folderFd, e.name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                        STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) != 0 ||
                (folder ? !S_ISDIR(st.stx_mode) : !S_ISREG(st.stx_mode)))
                return;  // gone, or replaced, since the folder was listed
            Found f;
            f.path = e.filePath();
            f.folder = folder;
            // An index holds no size for a folder.
            f.size = folder ? 0 : qint64(st.stx_size);
            f.modifiedSecs = qint64(st.stx_mtime.tv_sec);
            f.createdMs = FileDates::birthTimeMs(st);
            f.device = makedev(st.stx_dev_major, st.stx_dev_minor);
            f.inode = quint64(st.stx_ino);
            for (size_t i = 0; i < m_members.size(); ++i)
                if (matched & (1u << i))
                    w.found[i].push_back(f);
            if (needText) {
                Candidate c;
                c.key = TextCacheKey{makedev(st.stx_dev_major, st.stx_dev_minor), quint64(st.stx_ino), f.size,
                                     qint64(st.stx_mtime.tv_sec) * 1'000'000'000 + st.stx_mtime.tv_nsec};
                c.file = std::move(f);
                c.foldedName = folded.toString();
                c.needText = needText;
                c.fineTimes = fineTimes;
                w.candidates.push_back(std::move(c));
            }
        };
        const auto walkScopes = [&] {
            for (const QString& scope : m_scopes) {
                // A walk keeps to the file system of its scope.
                fineTimes = keepsLocalFineTimes(QFile::encodeName(scope).constData());
                const WalkTotals totals = FileWalker::walk(scope, o);
                stats.foldersUnreadable += totals.unreadable;
                if (stop || allCancelled())
                    return false;
            }
            for (WorkerFinds& w : finds) {
                stats.filesVisited += w.files;
                candidates.insert(candidates.end(), std::make_move_iterator(w.candidates.begin()),
                                  std::make_move_iterator(w.candidates.end()));
                w.candidates = {};
                for (size_t i = 0; i < m_members.size(); ++i)
                    found[i].append(std::move(w.found[i]));
            }
            finds.clear();
            return true;
        };
        std::shared_ptr<const TextCache::StoredFacts> readAhead;
        bool walked = false;
        forkJoin(usesText ? 2 : 1, [&](int i) {
            if (i == 1) {
                readAhead = m_texts->readAllFacts(kReadAheadRows, &abandonFacts);
                return;
            }
            walked = walkScopes();
            if (usesText)
                abandonFacts = !walked || qint64(candidates.size()) * 4 < m_texts->storedRows();
        });
        if (!walked)
            return;

        // The cache's writer waits until the answer is out.
        TextCache* const held = usesText ? m_texts : nullptr;
        if (held)
            held->holdWrites();
        const auto releaseWrites = qScopeGuard([held] {
            if (held)
                held->releaseWrites();
        });
        readTexts(candidates, readAhead.get(), found, stats);
        if (allCancelled())
            return;
        deliver(found, stats);
        listings.save();
    }

    // The answers of a plain-text document of ASCII alone and its length,
    // from its bytes; nothing when it is to be read the general way, or has
    // changed since the walk.
    std::optional<std::pair<std::vector<char>, qsizetype>> matchPlainAscii(const Candidate& c) const
    {
        thread_local QByteArray buffer;
        // Not blocking: a file replaced by a named pipe must not hold us up.
        const UniqueFd fd = RegularFile::openForReading(c.file.path, nullptr, O_NONBLOCK | O_NOFOLLOW);
        if (fd.get() < 0)
            return std::nullopt;
        qsizetype chars = 0;
        std::optional<std::vector<char>> hits = m_terms.matchAscii(fd.get(), m_maxChars, buffer, &chars);
        // Checked after reading: a change since the walk gives another key.
        if (!hits || TextCacheKey::ofDescriptor(fd.get()) != c.key)
            return std::nullopt;
        return std::make_pair(std::move(*hits), chars);
    }

    // Reads the text of every document a predicate waits on, once, through
    // the cache, and settles those predicates.
    void readTexts(const Candidates& candidates, const TextCache::StoredFacts* readAhead,
                   std::vector<QList<Found>>& found, MetadataGatherStats& stats)
    {
        constexpr qsizetype kStoreBatch = 1000;
        constexpr qint64 kMaxUnpackedBytes = qint64(16) << 20;
        if (candidates.empty())
            return;
        QMutex mutex;
        QList<TextCache::Entry> toStore;
        TextCache& cache = *m_texts;
        std::atomic<qint64> read{0}, cached{0};
        // A document read before, unchanged since, has its answers to earlier
        // terms kept with its text: those need no text at all.
        QList<TextCacheKey> keys;
        keys.reserve(qsizetype(candidates.size()));
        for (const Candidate& c : candidates)
            keys << c.key;
        std::vector<char> stored;
        const std::vector<std::optional<TextCache::Facts>> known =
            cache.lookupFacts(keys, m_maxChars, readAhead, &stored);
        parallelFor(int(candidates.size()), [&](int index) {
            if (allCancelled())
                return;
            const Candidate& c = candidates[size_t(index)];
            std::vector<char> hits;
            if (canExtractDocumentText(c.file.path)) {
                bool readable = false, truncated = false;
                QString error;
                const std::optional<TextCache::Facts>& facts = known[size_t(index)];
                if (facts && (!facts->readable || m_terms.answersFrom(facts->answers, hits))) {
                    ++cached;
                    readable = facts->readable;
                    truncated = facts->truncated;
                    error = facts->error;
                    if (!readable)
                        hits.clear();
                } else {
                    // Handed to the cache's writer in batches while the
                    // reading goes on; it writes them once the answer is out.
                    const auto handOver = [&](TextCache::Entry e) {
                        // Texts held whole are packed here once too many wait.
                        if (cache.unpackedWaitingBytes() > kMaxUnpackedBytes)
                            e.pack();
                        QList<TextCache::Entry> batch;
                        {
                            QMutexLocker lock(&mutex);
                            toStore.push_back(std::move(e));
                            if (toStore.size() >= kStoreBatch)
                                batch.swap(toStore);
                        }
                        if (!batch.isEmpty())
                            cache.storeLater(batch);
                    };
                    const QByteArrayView earlier = facts ? QByteArrayView(facts->answers) : QByteArrayView();
                    // A document never kept is not looked for in the file.
                    std::optional<DocumentText> text;
                    if (stored[size_t(index)])
                        text = cache.lookup(c.key, m_maxChars);
                    const bool fromCache = text.has_value();
                    bool keep = true;
                    bool settled = false;
                    if (fromCache) {
                        ++cached;
                    } else {
                        keep = TextCache::readyToKeep(c.key, c.fineTimes);
                        // Most documents are plain ASCII text: matched on the
                        // bytes as read, and kept without their text (the
                        // writer reads them again).
                        if (!m_terms.hasLike && isPlainTextDocument(c.file.path)) {
                            auto answered = matchPlainAscii(c);
                            if (answered) {
                                settled = true;
                                ++read;
                                hits = std::move(answered->first);
                                readable = true;
                                if (keep) {
                                    TextCache::Entry e{c.key, m_maxChars, {}, m_terms.answersOf(hits, earlier),
                                                       {}, answered->second, c.file.path};
                                    e.text.readable = true;
                                    handOver(std::move(e));
                                }
                            }
                        }
                        if (!settled) {
                            text = extractDocumentText(c.file.path, m_maxChars);
                            ++read;
                        }
                    }
                    if (!settled) {
                        hits.clear();
                        if (text->readable && !text->text.isEmpty())
                            hits = m_terms.match(m_terms.needsFolding(text->text) ? foldCaseAndDiacritics(text->text)
                                                                                    : text->text);
                        // Kept with the answers; a text from the cache only
                        // when it is the whole of what is stored.
                        if (fromCache ? !text->truncated : keep && worthKeeping(*text, c.file.path))
                            handOver(TextCache::Entry{c.key, m_maxChars, *text, m_terms.answersOf(hits, earlier),
                                                      {}, 0, {}});
                        readable = text->readable;
                        truncated = text->truncated;
                        error = text->error;
                    }
                }
                if (!readable || truncated) {
                    QMutexLocker lock(&mutex);
                    if (!readable)
                        stats.unreadable.push_back({c.file.path, error});
                    else
                        stats.truncated.push_back(c.file.path);
                }
            }
            const QStringView suffix = suffixOf(c.foldedName);
            for (size_t i = 0; i < m_members.size(); ++i) {
                if ((c.needText & (1u << i)) && m_members[i].root.eval(c.foldedName, suffix, hits)) {
                    QMutexLocker lock(&mutex);
                    found[i].push_back(c.file);
                }
            }
        });
        cache.storeLater(toStore);
        stats.textsRead = read;
        stats.textsFromCache = cached;
        std::sort(stats.unreadable.begin(), stats.unreadable.end());
        std::sort(stats.truncated.begin(), stats.truncated.end());
    }

    void deliver(std::vector<QList<Found>>& found, const MetadataGatherStats& stats)
    {
        // Attributes are read once per file, however many queries found it.
        QHash<QString, MetadataItem> items;
        for (const QList<Found>& list : found)
            for (const Found& f : list)
                if (!items.contains(f.path)) {
                    MetadataItem m;
                    m.path = f.path;
                    m.isFolder = f.folder;
                    m.size = f.size;
                    m.modified = QDateTime::fromSecsSinceEpoch(f.modifiedSecs);
                    if (f.createdMs)
                        m.created = QDateTime::fromMSecsSinceEpoch(*f.createdMs);
                    m.device = f.device;
                    m.inode = f.inode;
                    items.insert(f.path, m);
                }
        QList<MetadataItem*> media;
        for (auto it = items.begin(); it != items.end(); ++it)
            if (!it->isFolder && hasMediaAttributes(it->path))
                media << &it.value();
        parallelFor(int(media.size()), [&](int i) {
            MetadataItem* const m = media[i];
            if (allCancelled())
                return;
            const MediaAttributes a = readMediaAttributes(m->path);
            m->duration = a.duration;
            m->width = a.width;
            m->height = a.height;
        });
        for (size_t i = 0; i < m_members.size(); ++i) {
            QList<MetadataItem> results;
            results.reserve(found[i].size());
            for (const Found& f : found[i])
                results << items.value(f.path);
            std::sort(results.begin(), results.end(),
                      [](const MetadataItem& a, const MetadataItem& b) { return a.path < b.path; });
            const QPointer<MetadataQuery> q = m_members[i].query;
            const quint64 generation = m_members[i].generation;
            m_members[i].toQuery.post([q, generation, results = std::move(results), stats]() mutable {
                if (q)
                    q->deliver(generation, std::move(results), std::move(stats));
            });
        }
    }

    QStringList m_scopes;
    qsizetype m_maxChars = 0;
    TextTerms m_terms;
    std::vector<Member> m_members;
    TextCache* m_texts = nullptr;
};

void scheduleMetadataGathering(MetadataQuery* query)
{
    MetadataGatherJob::schedule(query);
}

void waitForMetadataGathering() { MetadataGatherJob::waitForAll(); }

} // namespace kv
