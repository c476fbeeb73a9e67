// Content queries answer plain ASCII documents on their bytes as read, piece
// by piece, and every other document through its decoded, folded text; both
// ways must find the same files. The text cache keeps such documents without
// their text and writes what it was handed before it closes.
#include "Search/MetadataGathering.h"
#include "Search/MetadataQuery.h"
#include "Search/TextCache.h"
#include "Search/TextMatch.h"
#include "QueryRun.h"
#include "Files/FaultHook.h"
#include "Platform/Paths.h"
#include "support/Fifo.h"
#include "support/FileClock.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using P = kv::MetadataPredicate;
using Hit = std::tuple<int, qsizetype, qsizetype>;

// What the reading threads use for each piece of a document.
constexpr qsizetype kPiece = 64 * 1024;

TEST(KeywordScanInPieces, FindsWhatAWholeScanFindsWhereverTheTextIsCut)
{
    const QStringList keywords{"ab", "bab", "abab", "passport", "a"};
    const kv::KeywordScanner scanner(keywords);
    QRandomGenerator rng(11);
    for (int round = 0; round < 40; ++round) {
        QByteArray text;
        const qsizetype size = rng.bounded(1, 6000);
        for (qsizetype i = 0; i < size; ++i)
            text += "abAB xP"[rng.bounded(7)];
        if (round % 4 == 0)
            text.insert(rng.bounded(int(text.size())), "PassPort");
        QList<Hit> whole;
        scanner.scan(QString::fromLatin1(text), [&](int k, qsizetype s, qsizetype e) { whole << Hit{k, s, e}; });

        // Pieces of random length, each behind the last longest() bytes of
        // what came before, as the reader keeps them.
        QList<Hit> pieces;
        int state = 0;
        qsizetype done = 0;
        while (done < text.size()) {
            const qsizetype n = std::min<qsizetype>(text.size() - done, rng.bounded(1, 700));
            const qsizetype kept = std::min(scanner.longest(), done);
            const QByteArray buffer = text.mid(done - kept, kept + n);
            state = scanner.scanAscii(buffer, kept, state, [&](int k, qsizetype s, qsizetype e) {
                pieces << Hit{k, s + done - kept, e + done - kept};
            });
            done += n;
        }
        std::sort(whole.begin(), whole.end());
        std::sort(pieces.begin(), pieces.end());
        ASSERT_EQ(pieces, whole) << "round " << round << ", " << text.size() << " bytes";
    }
}

class ContentMatchTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QString root = home.mkdir("docs");
    // The case's own text cache: what it kept is this case's alone.
    kv::TextCache texts{home.path() + "/document-text.sqlite"};
    ~ContentMatchTest() override { kv::waitForMetadataGathering(); }

    QStringList run(const P& p, kv::MetadataGatherStats* stats = nullptr)
    {
        kv::MetadataQuery q({&texts}, nullptr);
        const QStringList found = kvtest::runQuery(q, p, root, {}, 20000);
        if (stats)
            *stats = q.stats();
        return found;
    }
    // `fill` bytes of filler, then `tail`.
    static QByteArray after(qsizetype fill, const QByteArray& tail)
    {
        QByteArray text;
        while (text.size() < fill)
            text += "lorem ipsum ";
        text.truncate(fill);
        return text + tail;
    }
};

TEST_F(ContentMatchTest, AsciiBytesAndDecodedTextsFindTheSameDocuments)
{
    struct Doc {
        const char* name;
        QByteArray content;
        bool passport;   // CONTAINS[cd] "passport"
        bool cv;         // ==[cd] "cv"
        bool ecole;      // CONTAINS[cd] "école"
    };
    // Pieces end at 64 KiB: a keyword across that place, and whole words
    // whose ends fall on it, are settled by the byte after them.
    const Doc docs[] = {
        {"upper.txt", "MY PASSPORT AND CV", true, true, false},
        {"mixed.md", "PassPort; Cv.", true, true, false},
        {"inside-words.txt", "passports cvs cvx xcv", true, false, false},
        {"cv-at-end.txt", "see my cv", false, true, false},
        {"cv-at-start.txt", "cv: attached", false, true, false},
        {"empty.txt", "", false, false, false},
        {"folded-accents.txt", "L'ÉCOLE et le PASSEPORT", false, false, true},
        {"ascii-ecole.txt", "ECOLE", false, false, true},
        {"decomposed.txt", "E\xcc\x81" "cole", false, false, true},
        {"utf8-bom.txt", "\xef\xbb\xbf" "passport", true, false, false},
        {"latin1.txt", "\xc9" "cole PASSPORT", true, false, true},
        {"binary-like.txt", QByteArray("pass\0port cv", 12), false, true, false},
        {"across-pieces.txt", after(kPiece - 4, "PASSPORT"), true, false, false},
        {"word-ends-piece.txt", after(kPiece - 3, " cv"), false, true, false},
        {"word-ends-piece-then-letter.txt", after(kPiece - 3, " cvs"), false, false, false},
        {"word-ends-piece-then-space.txt", after(kPiece - 3, " cv more"), false, true, false},
        {"word-starts-piece.txt", after(kPiece - 1, "xcv "), false, false, false},
        {"word-starts-piece-after-space.txt", after(kPiece - 1, " cv "), false, true, false},
        {"accent-in-second-piece.txt", after(kPiece + 100, " \xc3\x89" "COLE passport"), true, false, true},
        {"latin1-in-second-piece.txt", after(3 * kPiece, " \xc9" "cole"), false, false, true},
    };
    QStringList passport, cv, ecole;
    for (const Doc& d : docs) {
        home.writeFile(QStringLiteral("docs/") + d.name, d.content);
        if (d.passport)
            passport << d.name;
        if (d.cv)
            cv << d.name;
        if (d.ecole)
            ecole << d.name;
    }
    for (QStringList* l : {&passport, &cv, &ecole})
        l->sort();
    struct Query {
        const char* label;
        P predicate;
        QStringList expected;
    };
    const Query queries[] = {
        {"contains", P::textContains("passport"), passport},
        {"whole word", P::textEquals("CV"), cv},
        {"contains, folded", P::textContains(QString::fromUtf8("École")), ecole},
        {"the same term as a LIKE pattern", P::textLike("*passport*"), passport},
    };
    // Twice: the second answers come from the cache, as the first scan
    // stored them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Query& q : queries)
            EXPECT_EQ(run(q.predicate), q.expected) << q.label << ", pass " << pass;
        texts.waitForWrites();
    }
    // A general LIKE pattern needs each whole text, folded.
    EXPECT_EQ(run(P::textLike("*pass?port*")), QStringList({"binary-like.txt", "folded-accents.txt"}));
}

TEST_F(ContentMatchTest, AsciiDocumentsAreKeptWithTheirTextAndReadNoMore)
{
    home.writeFile("docs/a.txt", "An invoice for the hotel");
    home.writeFile("docs/b.md", "Nothing to see");
    home.writeFile("docs/c.txt", QString::fromUtf8("Hôtel de la gare").toUtf8());
    kv::MetadataGatherStats s;
    EXPECT_EQ(run(P::textContains("hotel"), &s), QStringList({"a.txt", "c.txt"}));
    EXPECT_EQ(s.textsRead, 3);
    kv::TextCache& cache = texts;
    ASSERT_TRUE(cache.waitForWrites());
    // The text kept is the document's, whichever way it was read.
    const auto a = cache.lookup(*kv::TextCacheKey::of(root + "/a.txt"), 1000);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->text, QStringLiteral("An invoice for the hotel"));
    EXPECT_EQ(cache.lookup(*kv::TextCacheKey::of(root + "/c.txt"), 1000)->text, QString::fromUtf8("Hôtel de la gare"));
    // New terms are answered from the kept texts.
    EXPECT_EQ(run(P::textEquals("INVOICE"), &s), QStringList({"a.txt"}));
    EXPECT_EQ(s.textsRead, 0);
}

// A content scan, and the cache's writer that reads plain documents again
// afterwards, leave the documents' "Last Opened" dates where they were.
TEST_F(ContentMatchTest, AScanLeavesTheLastOpenedDatesAlone)
{
    const QStringList names{"a.txt", "b.md", "c.txt"};
    home.writeFile("docs/a.txt", "An invoice for the hotel");
    home.writeFile("docs/b.md", "Nothing to see");
    home.writeFile("docs/c.txt", QString::fromUtf8("Hôtel de la gare").toUtf8());
    const timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    for (const QString& n : names)
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(root + "/" + n).constData(), times, 0), 0);
    EXPECT_EQ(run(P::textContains("hotel")), QStringList({"a.txt", "c.txt"}));
    ASSERT_TRUE(texts.waitForWrites());
    for (const QString& n : names) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(root + "/" + n).constData(), &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec, 1'700'000'000) << n.toStdString();
    }
}

// ---- the cache's writer ----------------------------------------------------------

kv::TextCache::Entry held(quint64 inode, const QString& text)
{
    kv::TextCache::Entry e;
    e.key = {1, inode, 10, 1000};
    e.maxChars = 100'000;
    e.text.readable = true;
    e.text.text = text;
    e.answers = "answers";
    return e;
}

TEST(TextCacheWriterTest, ClosingWritesEverythingHandedOverEvenWhileHeld)
{
    kvtest::TempHome home;
    const QString file = home.path() + "/texts.sqlite";
    QList<kv::TextCache::Entry> entries;
    for (quint64 i = 0; i < 3000; ++i)
        entries << held(i, QString(2000, QChar(char16_t(u'a' + i % 26))) + QString::number(i));
    {
        kv::TextCache cache(file);
        cache.holdWrites();   // a scan that never got to release it
        cache.storeLater(entries);
        EXPECT_FALSE(cache.waitForWrites(50));   // held back meanwhile
    }   // closed at once after the hand-over, as when quitting
    kv::TextCache reopened(file);
    for (const kv::TextCache::Entry& e : std::as_const(entries)) {
        const auto hit = reopened.lookup(e.key, 100'000);
        ASSERT_TRUE(hit.has_value()) << e.key.inode;
        ASSERT_EQ(hit->text, e.text.text) << e.key.inode;
    }
}

TEST(TextCacheWriterTest, DocumentsReadAgainAreKeptOnlyAsTheVersionTheyWereMatchedIn)
{
    kvtest::TempHome home;
    const QString same = home.writeFile("same.txt", QByteArray("the budget"));
    const QString edited = home.writeFile("edited.txt", QByteArray("the budget"));
    const QString accented = home.writeFile("accented.txt", QByteArray("caf\xc3\xa9"));
    const auto entryFor = [](const QString& path) {
        kv::TextCache::Entry e;
        e.key = *kv::TextCacheKey::of(path);
        e.maxChars = 1000;
        e.text.readable = true;
        e.chars = qsizetype(e.key.size);
        e.rereadPath = path;
        return e;
    };
    const kv::TextCache::Entry sameEntry = entryFor(same), editedEntry = entryFor(edited),
                               accentedEntry = entryFor(accented);
    kv::TextCache cache(home.path() + "/texts.sqlite");
    cache.holdWrites();
    cache.storeLater({sameEntry, editedEntry, accentedEntry});
    // Answered from the file while waiting.
    EXPECT_EQ(cache.lookup(sameEntry.key, 1000)->text, QStringLiteral("the budget"));
    kvtest::nextFileTimeTick();
    home.writeFile("edited.txt", QByteArray("the BUDGET"));   // same size, later time
    EXPECT_FALSE(cache.lookup(editedEntry.key, 1000).has_value());
    cache.releaseWrites();
    ASSERT_TRUE(cache.waitForWrites());
    EXPECT_EQ(cache.lookup(sameEntry.key, 1000)->text, QStringLiteral("the budget"));
    EXPECT_FALSE(cache.lookup(editedEntry.key, 1000).has_value());
    // Not ASCII alone: never kept from its bytes.
    EXPECT_FALSE(cache.lookup(accentedEntry.key, 1000).has_value());
}

// A found document is named by its own bytes, UTF-8 or not, and a document
// swapped for a named pipe while the search reads is told unreadable: the
// search never waits on it.
TEST_F(ContentMatchTest, NamesThatAreNotUtf8AreFoundAndAPipeNeverHoldsTheSearch)
{
    const QByteArray latin1Name = "caf\xE9.txt";
    home.writeFile("docs/plain.txt", QByteArray("passport \xC3\xA9t\xC3\xA9"));  // not ASCII: read as text
    home.writeFile("docs/plain.rtf", QByteArray("{\\rtf1 passport}"));
    const QByteArray folder = QFile::encodeName(root);
    const auto renamed = [&folder](const QByteArray& from, const QByteArray& to) {
        return ::rename((folder + "/" + from).constData(), (folder + "/" + to).constData());
    };
    // The temporary home cannot remove names Qt cannot spell.
    const auto removeThem = qScopeGuard([&folder, &latin1Name] {
        ::unlink((folder + "/" + latin1Name).constData());
        ::unlink((folder + "/\xFF.rtf").constData());
    });
    ASSERT_EQ(renamed("plain.txt", latin1Name), 0);
    ASSERT_EQ(renamed("plain.rtf", "\xFF.rtf"), 0);
    home.writeFile("docs/swapped.rtf", QByteArray("{\\rtf1 passport}"));
    kv::FaultHook::install([](const QString& point, const QString& subject) {
        if (point == QLatin1String("documentText.checked") && subject.endsWith(QLatin1String("swapped.rtf")))
            kvtest::makeFifo(subject);
    });
    const auto uninstall = qScopeGuard([] { kv::FaultHook::install({}); });

    kv::MetadataGatherStats stats;
    QStringList found = run(P::textContains("passport"), &stats);
    found.sort();
    EXPECT_EQ(found, QStringList({kv::Paths::fromNative(latin1Name), kv::Paths::fromNative("\xFF.rtf")}));
    ASSERT_EQ(stats.unreadable.size(), 1);
    EXPECT_TRUE(stats.unreadable.first().first.endsWith("swapped.rtf"));
    EXPECT_EQ(stats.unreadable.first().second, QStringLiteral("cannot open the file: Not a regular file"));
}

} // namespace
