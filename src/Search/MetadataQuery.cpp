#include "Search/MetadataQuery.h"

#include "Search/DocumentText.h"
#include "Files/FileWalker.h"
#include "Files/FolderListings.h"
#include "Platform/Background.h"
#include "Platform/FileDates.h"
#include "Platform/MediaInfo.h"
#include "Platform/Paths.h"
#include "Platform/RegularFile.h"
#include "Search/TextCache.h"
#include "Search/TextMatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QtConcurrent>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <numeric>
#include <cstring>

namespace kv {

// ---- predicates -----------------------------------------------------------------

namespace {

QString quoted(const QString& s)
{
    QString escaped = s;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

MetadataPredicate MetadataPredicate::nameLike(const QString& pattern) { return term(Kind::NameLike, pattern); }
MetadataPredicate MetadataPredicate::textLike(const QString& pattern) { return term(Kind::TextLike, pattern); }
MetadataPredicate MetadataPredicate::textEquals(const QString& word) { return term(Kind::TextEquals, word); }
MetadataPredicate MetadataPredicate::textContains(const QString& text) { return term(Kind::TextContains, text); }

MetadataPredicate MetadataPredicate::term(Kind kind, const QString& argument)
{
    MetadataPredicate p;
    p.m_valid = true;
    p.m_kind = kind;
    p.m_argument = argument;
    return p;
}

MetadataPredicate MetadataPredicate::andOf(const QList<MetadataPredicate>& subpredicates)
{
    MetadataPredicate p;
    p.m_valid = !subpredicates.isEmpty();
    p.m_kind = Kind::And;
    p.m_subpredicates = subpredicates;
    return p;
}

MetadataPredicate MetadataPredicate::orOf(const QList<MetadataPredicate>& subpredicates)
{
    MetadataPredicate p = andOf(subpredicates);
    p.m_kind = Kind::Or;
    return p;
}

bool MetadataPredicate::usesText() const
{
    switch (m_kind) {
    case Kind::NameLike: return false;
    case Kind::TextLike:
    case Kind::TextEquals:
    case Kind::TextContains: return true;
    case Kind::And:
    case Kind::Or:
        return std::any_of(m_subpredicates.begin(), m_subpredicates.end(),
                           [](const MetadataPredicate& p) { return p.usesText(); });
    }
    return false;
}

QString MetadataPredicate::description() const
{
    switch (m_kind) {
    case Kind::NameLike: return QStringLiteral("kMDItemFSName LIKE[cd] ") + quoted(m_argument);
    case Kind::TextLike: return QStringLiteral("kMDItemTextContent LIKE[cd] ") + quoted(m_argument);
    case Kind::TextEquals: return QStringLiteral("kMDItemTextContent ==[cd] ") + quoted(m_argument);
    case Kind::TextContains: return QStringLiteral("kMDItemTextContent CONTAINS[cd] ") + quoted(m_argument);
    case Kind::And:
    case Kind::Or: {
        QStringList parts;
        for (const MetadataPredicate& p : m_subpredicates) {
            const bool compound = p.m_kind == Kind::And || p.m_kind == Kind::Or;
            parts << (compound ? QLatin1Char('(') + p.description() + QLatin1Char(')') : p.description());
        }
        return parts.join(m_kind == Kind::And ? QLatin1String(" AND ") : QLatin1String(" OR "));
    }
    }
    return {};
}

// ---- evaluation -------------------------------------------------------------------

namespace {

enum class Tri { False, True, Unknown };

// The text terms of every query of one gathering, matched in one pass.
struct TextTerms {
    enum class Mode { Substring, Word, Like };
    struct Term {
        QString folded;
        Mode mode;
    };
    QList<Term> terms;
    QStringList scannerKeys;                   // distinct strings for the scanner
    std::vector<std::vector<int>> termsOfKey;  // scanner key -> terms
    std::optional<KeywordScanner> scanner;
    bool hasLike = false;
    QList<QByteArray> answerKeys;               // term -> its key among cached answers

    int add(const QString& folded, Mode mode)
    {
        for (int i = 0; i < terms.size(); ++i)
            if (terms[i].mode == mode && terms[i].folded == folded)
                return i;
        terms.push_back({folded, mode});
        return int(terms.size() - 1);
    }
    void build()
    {
        for (int i = 0; i < terms.size(); ++i) {
            hasLike = hasLike || terms[i].mode == Mode::Like;
            if (terms[i].mode == Mode::Like || terms[i].folded.isEmpty())
                continue;
            qsizetype k = scannerKeys.indexOf(terms[i].folded);
            if (k < 0) {
                scannerKeys << terms[i].folded;
                termsOfKey.emplace_back();
                k = scannerKeys.size() - 1;
            }
            termsOfKey[size_t(k)].push_back(i);
        }
        scanner.emplace(scannerKeys);
        for (const Term& t : std::as_const(terms))
            answerKeys << char('0' + int(t.mode)) + t.folded.toUtf8();
    }

    // Answers kept with a document's text: for each term ever asked of it, a
    // record of whether it holds (one byte), the length of its key (two
    // bytes) and the key, the term's mode and folded text. Fills `hits` when
    // every term of this gathering is answered.
    static constexpr qsizetype kMaxAnswerBytes = 4096;
    template <typename F>
    static void forEachAnswer(QByteArrayView stored, F&& f)
    {
        for (qsizetype i = 0; i + 3 <= stored.size();) {
            quint16 len;
            std::memcpy(&len, stored.data() + i + 1, 2);
            if (i + 3 + len > stored.size())
                return;
            f(stored.sliced(i + 3, len), stored[i] == '1');
            i += 3 + len;
        }
    }
    bool answersFrom(QByteArrayView stored, std::vector<char>& hits) const
    {
        hits.assign(size_t(terms.size()), 0);
        std::vector<char> known(size_t(terms.size()), 0);
        qsizetype found = 0;
        forEachAnswer(stored, [&](QByteArrayView key, bool hit) {
            for (qsizetype t = 0; t < answerKeys.size(); ++t)
                if (!known[size_t(t)] && answerKeys[t] == key) {
                    known[size_t(t)] = 1;
                    hits[size_t(t)] = hit;
                    ++found;
                }
        });
        return found == terms.size();
    }
    // This gathering's answers, then earlier ones for other terms while they fit.
    QByteArray answersOf(const std::vector<char>& hits, QByteArrayView earlier) const
    {
        QByteArray out;
        const auto append = [&](QByteArrayView key, bool hit) {
            if (out.size() + 3 + key.size() > kMaxAnswerBytes)
                return;
            const quint16 len = quint16(key.size());
            out.append(hit ? '1' : '0').append(reinterpret_cast<const char*>(&len), 2).append(key);
        };
        for (qsizetype t = 0; t < answerKeys.size(); ++t)
            append(answerKeys[t], !hits.empty() && hits[size_t(t)]);
        forEachAnswer(earlier, [&](QByteArrayView key, bool hit) {
            if (!answerKeys.contains(key))
                append(key, hit);
        });
        return out;
    }
    // Which terms hold for a plain-text document of ASCII alone, matched on
    // its bytes piece by piece as they are read into `buffer` (kept from one
    // document to the next); its length goes to `chars`. Nothing when the
    // file holds anything else, is cut at `maxChars`, or a LIKE pattern
    // needs the whole text: the caller then reads it the general way.
    std::optional<std::vector<char>> matchAscii(int fd, qsizetype maxChars, QByteArray& buffer,
                                                qsizetype* chars) const
    {
        if (hasLike)
            return std::nullopt;
        constexpr qsizetype kPiece = 64 * 1024;
        const qsizetype keep = scanner->longest();
        if (buffer.size() < keep + kPiece)
            buffer.resize(keep + kPiece);
        std::vector<char> hits(size_t(terms.size()), 0);
        // Whole-word hits that end a piece wait for the byte after them:
        // the term, and whether their last byte is a word character.
        std::vector<std::pair<int, bool>> waiting;
        qsizetype carried = 0, total = 0;
        int state = 0;
        for (;;) {
            char* data = buffer.data();
            const ssize_t n = ::read(fd, data + carried, size_t(kPiece));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            if (!QtPrivate::isAscii(QLatin1StringView(data + carried, n)))
                return std::nullopt;
            total += n;
            if (total > maxChars)
                return std::nullopt;
            for (const auto& [t, lastIsWord] : waiting)
                if (lastIsWord != isAsciiWordCharacter(data[carried]))
                    hits[size_t(t)] = 1;
            waiting.clear();
            const qsizetype end = carried + n;
            state = scanner->scanAscii(QByteArrayView(data, end), carried, state,
                                       [&](int key, qsizetype from, qsizetype to) {
                for (int t : termsOfKey[size_t(key)]) {
                    if (hits[size_t(t)])
                        continue;
                    if (terms[t].mode == Mode::Substring) {
                        hits[size_t(t)] = 1;
                        continue;
                    }
                    // A word boundary on both sides, as isWordBoundary() has it.
                    const bool before = from > 0 && isAsciiWordCharacter(data[from - 1]);
                    if (before == isAsciiWordCharacter(data[from]))
                        continue;
                    const bool last = isAsciiWordCharacter(data[to - 1]);
                    if (to == end)
                        waiting.emplace_back(t, last);
                    else if (last != isAsciiWordCharacter(data[to]))
                        hits[size_t(t)] = 1;
                }
            });
            // The last bytes stay in front of the next piece, for keywords
            // across the two and the word boundary before them.
            const qsizetype kept = std::min(keep, end);
            std::memmove(data, data + end - kept, size_t(kept));
            carried = kept;
        }
        for (const auto& [t, lastIsWord] : waiting)
            if (lastIsWord)
                hits[size_t(t)] = 1;
        *chars = total;
        if (total == 0)
            return std::vector<char>();
        for (int i = 0; i < terms.size(); ++i)
            if (terms[i].folded.isEmpty())
                hits[size_t(i)] = terms[i].mode == Mode::Substring;
        return hits;
    }
    // The scanner takes ASCII text as it stands; LIKE patterns and other
    // texts are compared folded.
    bool needsFolding(QStringView text) const
    {
        return hasLike || !QtPrivate::isAscii(text);
    }
    // Which terms hold for a text (folded where needsFolding says so).
    std::vector<char> match(QStringView text) const
    {
        std::vector<char> hits(size_t(terms.size()), 0);
        scanner->scan(text, [&](int key, qsizetype start, qsizetype end) {
            for (int t : termsOfKey[size_t(key)]) {
                if (hits[size_t(t)])
                    continue;
                if (terms[t].mode == Mode::Substring ||
                    (isWordBoundary(text, start) && isWordBoundary(text, end)))
                    hits[size_t(t)] = 1;
            }
        });
        for (int i = 0; i < terms.size(); ++i) {
            if (terms[i].mode == Mode::Like)
                hits[size_t(i)] = likeMatch(text, terms[i].folded);
            else if (terms[i].folded.isEmpty())
                hits[size_t(i)] = terms[i].mode == Mode::Substring;
        }
        return hits;
    }
};

bool isPlainLiteral(QStringView s) { return !s.contains(u'*') && !s.contains(u'?'); }

// A predicate made ready for evaluation over folded names and text hits.
struct Node {
    MetadataPredicate::Kind kind = MetadataPredicate::Kind::NameLike;
    QString folded;             // name patterns
    // Name patterns with at most a star at either end need no general LIKE.
    enum class Shape { Exact, Suffix, Prefix, Contains, General } shape = Shape::General;
    QString literal;            // the pattern without those stars
    int term = -1;              // text terms
    QStringList suffixes;       // an OR of "*.ext" name patterns, as ".ext"

    bool hasSuffix(QStringView suffix) const
    {
        return !suffix.isEmpty() && std::any_of(suffixes.begin(), suffixes.end(),
                                                [&](const QString& s) { return QStringView(s) == suffix; });
    }
    std::vector<Node> children;

    static Node compile(const MetadataPredicate& p, TextTerms& terms)
    {
        Node n;
        n.kind = p.kind();
        using K = MetadataPredicate::Kind;
        switch (p.kind()) {
        case K::NameLike: {
            n.folded = foldCaseAndDiacritics(p.argument());
            const bool lead = n.folded.startsWith(u'*');
            const bool trail = n.folded.size() > (lead ? 1 : 0) && n.folded.endsWith(u'*');
            n.literal = n.folded.mid(lead ? 1 : 0, n.folded.size() - (lead ? 1 : 0) - (trail ? 1 : 0));
            if (isPlainLiteral(n.literal))
                n.shape = lead ? (trail ? Shape::Contains : Shape::Suffix) : (trail ? Shape::Prefix : Shape::Exact);
            break;
        }
        case K::TextContains:
            n.term = terms.add(foldCaseAndDiacritics(p.argument()), TextTerms::Mode::Substring);
            break;
        case K::TextEquals:
            n.term = terms.add(foldCaseAndDiacritics(p.argument()), TextTerms::Mode::Word);
            break;
        case K::TextLike: {
            const QString f = foldCaseAndDiacritics(p.argument());
            const QStringView inner = QStringView(f).mid(1, std::max<qsizetype>(0, f.size() - 2));
            if (f.size() >= 2 && f.startsWith(u'*') && f.endsWith(u'*') && isPlainLiteral(inner))
                n.term = terms.add(inner.toString(), TextTerms::Mode::Substring);
            else
                n.term = terms.add(f, TextTerms::Mode::Like);
            break;
        }
        case K::And:
        case K::Or: {
            bool allSuffixes = p.kind() == K::Or;
            for (const MetadataPredicate& sub : p.subpredicates()) {
                n.children.push_back(compile(sub, terms));
                const Node& c = n.children.back();
                const QStringView rest = QStringView(c.folded).mid(1);
                if (c.kind != K::NameLike || !c.folded.startsWith(QLatin1String("*.")) || !isPlainLiteral(rest) ||
                    rest.lastIndexOf(u'.') != 0)
                    allSuffixes = false;
            }
            if (allSuffixes)
                for (const Node& c : n.children)
                    if (!n.suffixes.contains(c.folded.mid(1)))
                        n.suffixes << c.folded.mid(1);
            break;
        }
        }
        return n;
    }

    bool nameMatches(QStringView name) const
    {
        switch (shape) {
        case Shape::Exact: return name == literal;
        case Shape::Suffix: return name.endsWith(literal);
        case Shape::Prefix: return name.startsWith(literal);
        case Shape::Contains: return name.contains(literal);
        case Shape::General: break;
        }
        return likeMatch(name, folded);
    }

    // Evaluation with only the name known: Unknown when the text decides.
    Tri evalName(QStringView name, QStringView suffix) const
    {
        using K = MetadataPredicate::Kind;
        switch (kind) {
        case K::NameLike: return nameMatches(name) ? Tri::True : Tri::False;
        case K::TextLike:
        case K::TextEquals:
        case K::TextContains: return Tri::Unknown;
        case K::And: {
            Tri r = Tri::True;
            for (const Node& c : children) {
                const Tri t = c.evalName(name, suffix);
                if (t == Tri::False)
                    return Tri::False;
                if (t == Tri::Unknown)
                    r = Tri::Unknown;
            }
            return r;
        }
        case K::Or: {
            if (!suffixes.isEmpty())
                return hasSuffix(suffix) ? Tri::True : Tri::False;
            Tri r = Tri::False;
            for (const Node& c : children) {
                const Tri t = c.evalName(name, suffix);
                if (t == Tri::True)
                    return Tri::True;
                if (t == Tri::Unknown)
                    r = Tri::Unknown;
            }
            return r;
        }
        }
        return Tri::False;
    }

    // Evaluation with the text's term hits (no text: all false).
    bool eval(QStringView name, QStringView suffix, const std::vector<char>& hits) const
    {
        using K = MetadataPredicate::Kind;
        switch (kind) {
        case K::NameLike: return nameMatches(name);
        case K::TextLike:
        case K::TextEquals:
        case K::TextContains: return !hits.empty() && hits[size_t(term)];
        case K::And:
            return std::all_of(children.begin(), children.end(),
                               [&](const Node& c) { return c.eval(name, suffix, hits); });
        case K::Or:
            if (!suffixes.isEmpty())
                return hasSuffix(suffix);
            return std::any_of(children.begin(), children.end(),
                               [&](const Node& c) { return c.eval(name, suffix, hits); });
        }
        return false;
    }
};

QStringView suffixOf(QStringView foldedName)
{
    const qsizetype dot = foldedName.lastIndexOf(u'.');
    return dot < 0 ? QStringView() : foldedName.mid(dot);
}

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

// The name folded as the predicates compare it. Names are nearly always
// ASCII: those are folded into `buffer`, which keeps its storage from one
// name to the next.
QStringView foldedName(QByteArrayView name, QString& buffer)
{
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii) {
        buffer = foldCaseAndDiacritics(Paths::fromNative(name.toByteArray()));
        return buffer;
    }
    buffer.resize(name.size());
    QChar* out = buffer.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        out[i] = QLatin1Char(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
    }
    return buffer;
}

// Failures that may pass (a file not readable now, a converter that was slow)
// are read again next time rather than remembered.
bool worthKeeping(const DocumentText& d, const QString& path)
{
    return d.readable || (QFileInfo(path).isReadable() && !d.error.contains(QLatin1String("timed out")));
}

} // namespace

// ---- gathering ----------------------------------------------------------------------

class MetadataGatherJob {
public:
    struct Member {
        QPointer<MetadataQuery> query;
        Mailbox toQuery{nullptr};
        quint64 generation = 0;
        std::shared_ptr<std::atomic<bool>> cancel;
        Node root;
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
            const QString key = scopes.join(QChar(0));
            auto& job = byScopes[key];
            if (!job) {
                job = std::make_shared<MetadataGatherJob>();
                job->m_scopes = scopes;
                jobs << job;
            }
            job->m_maxChars = std::max(job->m_maxChars, q->m_maxChars > 0 ? q->m_maxChars : kDocumentTextDefaultMaxChars);
            Member m;
            m.query = q;
            m.toQuery = Mailbox(q);
            m.generation = q->m_generation;
            m.cancel = q->m_cancel;
            m.root = Node::compile(q->m_predicate, job->m_terms);
            m.usesText = q->m_predicate.usesText();
            job->m_members.push_back(std::move(m));
        }
        for (const auto& job : jobs) {
            job->m_terms.build();
            (void)QtConcurrent::run([job] { job->run(); });
        }
    }

private:
    static QList<QPointer<MetadataQuery>>& pending()
    {
        static QList<QPointer<MetadataQuery>> list;
        return list;
    }

    bool allCancelled() const
    {
        return std::all_of(m_members.begin(), m_members.end(), [](const Member& m) { return m.cancel->load(); });
    }

    struct Found {
        QString path;
        qint64 size = 0;
        qint64 modifiedSecs = 0;
        std::optional<qint64> createdMs;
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
        QFuture<std::shared_ptr<const TextCache::StoredFacts>> storedFacts;
        if (usesText)
            storedFacts = QtConcurrent::run([&abandonFacts] {
                return TextCache::shared().readAllFacts(kReadAheadRows, &abandonFacts);
            });
        const auto waitForFacts = qScopeGuard([&] {
            abandonFacts = true;
            storedFacts.waitForFinished();
        });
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
            if (!e.isRegular)
                return;
            WorkerFinds& w = finds[size_t(worker)];
            if ((++w.files & 1023) == 0 && allCancelled())
                stop = true;
            const QStringView folded = foldedName(e.name, w.nameBuffer);
            const QStringView suffix = suffixOf(folded);
            quint32 matched = 0, needText = 0;
            for (size_t i = 0; i < m_members.size(); ++i) {
                const Tri t = m_members[i].root.evalName(folded, suffix);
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
                !S_ISREG(st.stx_mode))
                return;  // gone, or replaced, since the folder was listed
            Found f;
            f.path = e.filePath();
            f.size = qint64(st.stx_size);
            f.modifiedSecs = qint64(st.stx_mtime.tv_sec);
            f.createdMs = FileDates::birthTimeMs(st);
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
        for (const QString& scope : m_scopes) {
            // A walk keeps to the file system of its scope.
            fineTimes = keepsLocalFineTimes(QFile::encodeName(scope).constData());
            const WalkTotals totals = FileWalker::walk(scope, o);
            stats.foldersUnreadable += totals.unreadable;
            if (stop || allCancelled())
                return;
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
        std::shared_ptr<const TextCache::StoredFacts> readAhead;
        if (usesText) {
            abandonFacts = qint64(candidates.size()) * 4 < TextCache::shared().storedRows();
            readAhead = storedFacts.result();
        }

        // The cache's writer waits until the answer is out.
        TextCache* const held = usesText ? &TextCache::shared() : nullptr;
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
        const int fd = RegularFile::openForReading(c.file.path, nullptr, O_NONBLOCK);
        if (fd < 0)
            return std::nullopt;
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        qsizetype chars = 0;
        std::optional<std::vector<char>> hits = m_terms.matchAscii(fd, m_maxChars, buffer, &chars);
        // Checked after reading: a change since the walk gives another key.
        if (!hits || TextCacheKey::ofDescriptor(fd) != c.key)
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
        TextCache& cache = TextCache::shared();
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
        QList<qsizetype> order(qsizetype(candidates.size()));
        std::iota(order.begin(), order.end(), 0);
        QtConcurrent::blockingMap(order, [&](qsizetype index) {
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
                    m.size = f.size;
                    m.modified = QDateTime::fromSecsSinceEpoch(f.modifiedSecs);
                    if (f.createdMs)
                        m.created = QDateTime::fromMSecsSinceEpoch(*f.createdMs);
                    items.insert(f.path, m);
                }
        QList<MetadataItem*> media;
        for (auto it = items.begin(); it != items.end(); ++it)
            if (hasMediaAttributes(it->path))
                media << &it.value();
        QtConcurrent::blockingMap(media, [&](MetadataItem* m) {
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
};

// ---- the query ----------------------------------------------------------------------

MetadataQuery::MetadataQuery(QObject* parent) : QObject(parent) {}

MetadataQuery::~MetadataQuery()
{
    if (m_cancel)
        *m_cancel = true;
}

bool MetadataQuery::startQuery()
{
    if (m_started || !m_predicate.isValid() || m_scopes.isEmpty())
        return false;
    m_started = true;
    m_gathering = true;
    m_stopped = false;
    ++m_generation;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_results.clear();
    m_stats = {};
    MetadataGatherJob::schedule(this);
    return true;
}

void MetadataQuery::stopQuery()
{
    if (m_cancel)
        *m_cancel = true;
    m_stopped = true;
    m_gathering = false;
}

void MetadataQuery::deliver(quint64 generation, QList<MetadataItem> results, MetadataGatherStats stats)
{
    if (generation != m_generation || m_stopped)
        return;
    m_results = std::move(results);
    m_stats = std::move(stats);
    m_gathering = false;
    emit didFinishGathering();
}

} // namespace kv
