// The caches behind the scattered-file queries: folder listings kept between
// walks, answers kept with document texts, and the keyword scan they feed.
#include "Files/FileWalker.h"
#include "Files/FolderListings.h"
#include "Search/MetadataQuery.h"
#include "QueryRun.h"
#include "Search/TextCache.h"
#include "Search/TextMatch.h"
#include "support/FileClock.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using P = kv::MetadataPredicate;

// ---- keyword scan --------------------------------------------------------------

using Hit = std::tuple<int, qsizetype, qsizetype>;

// Hits come back in the order the scanner reports them, unsorted, so the caller can check that
// order. Each tuple is keyword index, start and end, with the end just past the last matched
// character.
QList<Hit> scan(const kv::KeywordScanner& s, const QString& text)
{
    QList<Hit> hits;
    s.scan(text, [&](int k, qsizetype start, qsizetype end) { hits << Hit{k, start, end}; });
    return hits;
}

// Every occurrence, ASCII letters compared without case, the rest as given.
QList<Hit> plainSearch(const QStringList& keywords, const QString& text)
{
    // Folds only A to Z, by adding 32 to the code unit ('A' is 65, 'a' is 97). An accented capital
    // such as É therefore stays different from é.
    const auto same = [](QChar a, QChar b) {
        const auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
        return lower(a.unicode()) == lower(b.unicode());
    };
    QList<Hit> hits;
    // The slow reference for the scanner: it tries each keyword at each position, so overlapping
    // hits all count, as in "ababab", where "abab" is found at 0 and at 2. A text shorter than the
    // keyword leaves no position to try. The hits come out grouped by keyword, not by place, which
    // is why the test sorts both lists before comparing them.
    for (int k = 0; k < keywords.size(); ++k)
        for (qsizetype i = 0; i + keywords[k].size() <= text.size(); ++i)
            if (std::equal(keywords[k].begin(), keywords[k].end(), text.begin() + i, same))
                hits << Hit{k, i, i + keywords[k].size()};
    return hits;
}

TEST(KeywordScanTest, LongTextsGiveEveryHitOnceInOrderOfItsEnd)
{
    // The keywords are endings of one another, so several hits can close at one place. In "abab"
    // the scan must give "ab" at 0 and 2, "bab" at 1 and "abab" at 0, and three of these four end
    // at 4.
    const QStringList keywords{"ab", "bab", "abab", QString::fromUtf8("é"), QString::fromUtf8("bé"), "passport"};
    const kv::KeywordScanner scanner(keywords);
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator rng(7);
    // Six characters only, so the short keywords turn up often and in mixed case. There is no "p"
    // among them, which leaves "passport" to the text built below.
    const QString alphabet = QString::fromUtf8("abAB é");
    QList<QString> texts;
    for (qsizetype size : {0, 5, 511, 512, 513, 700, 2049, 5000}) {
        QString t;
        for (qsizetype i = 0; i < size; ++i)
            t += alphabet[rng.bounded(int(alphabet.size()))];
        texts << t;
    }
    // A keyword across each place where a long text is cut for the scan.
    QString cut(4000, QLatin1Char('x'));
    // Eight characters replace eight, so the length stays 4000 and the later boundaries do not
    // shift. For 1000 the word covers 996 to 1003, four letters on each side of the cut.
    for (qsizetype boundary : {1000, 2000, 3000})
        cut.replace(boundary - 4, 8, QStringLiteral("PassPort"));
    texts << cut;
    for (const QString& t : texts) {
        const QList<Hit> got = scan(scanner, t);
        // The order has to be checked before the sorting below destroys it. Equal ends are
        // allowed, because one place can close several keywords.
        for (qsizetype i = 1; i < got.size(); ++i)
            ASSERT_LE(std::get<2>(got[i - 1]), std::get<2>(got[i])) << "size " << t.size();
        // Sorted lists are compared rather than sets, so a hit reported twice, as could happen
        // where two pieces of a text meet, fails just like a missing one.
        QList<Hit> sortedGot = got, expected = plainSearch(keywords, t);
        std::sort(sortedGot.begin(), sortedGot.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sortedGot, expected) << "size " << t.size();
    }
    // One hit for each boundary. The filler letter "x" occurs in no keyword.
    EXPECT_EQ(scan(scanner, cut).size(), 3);
}

// ---- folder listings -----------------------------------------------------------

class FolderListingsTest : public ::testing::Test {
protected:
    // Must stay the first member: the two paths below are initialised from it, in the order of
    // declaration. The cache file lies beside the walked tree, not in it, so saving it does not
    // change a folder under test.
    kvtest::TempHome home;
    QString root = home.mkdir("tree");
    QString file = home.path() + "/cache/listings.bin";

    void SetUp() override
    {
        home.writeFile("tree/a/x.txt", 1);
        home.writeFile("tree/a/y.txt", 1);
        home.writeFile("tree/b/z.txt", 1);
        home.mkdir("tree/a/inner");
    }
    // Passing null walks without kept listings and so gives the reference for a walk that uses
    // them. The result is sorted, which makes it independent of the visiting order. A folder ends
    // in "/", anything that is neither folder nor regular file in "?", and the root itself appears
    // as "./".
    QStringList walk(kv::FolderListings* listings)
    {
        kv::WalkOptions o;
        o.statFiles = false;
        o.listings = listings;
        QStringList seen;
        o.visit = [&](const kv::WalkEntry& e) {
            seen << QDir(root).relativeFilePath(e.filePath()) + (e.isDir ? "/" : e.isRegular ? "" : "?");
        };
        kv::FileWalker::walk(root, o);
        seen.sort();
        return seen;
    }
    // Folder times have a granularity: the changes a test makes must fall
    // in a later tick than the listings it checks them against.
    static void nextTick() { kvtest::nextFileTimeTick(); }
};

TEST_F(FolderListingsTest, WalksFromKeptListingsSeeEveryChangeOfAFolder)
{
    // The last argument is the settling time. Zero lets folders that SetUp made a moment ago be
    // kept at once; with the default they would not be, as the next test shows.
    kv::FolderListings listings(file, qint64(1) << 20, 0);
    const QStringList fresh = walk(nullptr);
    EXPECT_EQ(fresh, QStringList({"./", "a/", "a/inner/", "a/x.txt", "a/y.txt", "b/", "b/z.txt"}));
    // This walk fills the listings and the one after the size check can use them. Both must agree
    // with the walk that had none.
    EXPECT_EQ(walk(&listings), fresh);
    EXPECT_EQ(listings.size(), 4);   // tree, a, a/inner, b
    EXPECT_EQ(walk(&listings), fresh);

    // The wait has to come before the changes. Without it a changed folder could bear the same
    // time as its kept listing, and the old listing would pass for the current one.
    nextTick();
    // The changes touch three of the four folders: "a" gains one file and loses another, "a/inner"
    // receives the moved one, and "b" swaps a file for a link. The entries of the top folder stay
    // the same.
    home.writeFile("tree/a/new.txt", 1);
    ASSERT_TRUE(QFile::remove(root + "/b/z.txt"));
    ASSERT_TRUE(QFile::rename(root + "/a/y.txt", root + "/a/inner/y.txt"));
    QFile::link(root + "/a/x.txt", root + "/b/link");
    const QStringList changed = walk(nullptr);
    EXPECT_EQ(changed, QStringList({"./", "a/", "a/inner/", "a/inner/y.txt", "a/new.txt", "a/x.txt", "b/", "b/link?"}));
    EXPECT_EQ(walk(&listings), changed);

    // Kept in the file, and read back by the next walk.
    ASSERT_TRUE(listings.save());
    // The count is taken before this object has walked anything, so the four listings can only
    // come from the file.
    kv::FolderListings reopened(file, qint64(1) << 20, 0);
    EXPECT_EQ(reopened.size(), 4);
    EXPECT_EQ(walk(&reopened), changed);
}

TEST_F(FolderListingsTest, FoldersChangedJustBeforeTheyWereReadAreNotKept)
{
    // SetUp has just created the folders, so they are all too young for the default settling time
    // and the walk leaves nothing behind.
    kv::FolderListings listings(file);   // the settling time of real use
    walk(&listings);
    EXPECT_EQ(listings.size(), 0);

    const QByteArray folder = "/some/folder";
    kv::FolderStamp stamp;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    // The two times differ on purpose. The modification alone is old enough, as the second attempt
    // shows with both times three seconds back, so the refusal must come from the later change
    // time.
    stamp.modifiedNs = now - 3'000'000'000;
    stamp.changedNs = now - 1'000'000'000;   // a change a second ago
    // The explicit length of 6 takes in the closing zero byte of the literal: one byte, four
    // letters and the zero. Without it the array would stop before that zero.
    listings.remember(folder, stamp, now, QByteArray("\x08name", 6));
    EXPECT_FALSE(listings.lookup(folder, stamp).has_value());
    stamp.changedNs = stamp.modifiedNs;
    listings.remember(folder, stamp, now, QByteArray("\x08name", 6));
    EXPECT_TRUE(listings.lookup(folder, stamp).has_value());
    // The path and both times still match here. Only the inode differs, and that alone must turn
    // the kept listing down.
    kv::FolderStamp other = stamp;
    other.inode += 1;   // another folder at the same place
    EXPECT_FALSE(listings.lookup(folder, other).has_value());
}

TEST_F(FolderListingsTest, DamagedFileIsStartedAfreshAndTheFileStaysWithinItsLimit)
{
    {
        kv::FolderListings listings(file, qint64(1) << 20, 0);
        walk(&listings);
        ASSERT_TRUE(listings.save());
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // An exclusive or with a non-zero value always alters the byte, whatever it held. The size
    // stays the same, so the damage can only be noticed from the content.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x40);
    // Reading everything left the position at the end of the file. Without going back, the write
    // would append a second copy instead of replacing the first.
    f.seek(0);
    f.write(bytes);
    f.close();
    {
        kv::FolderListings damaged(file, qint64(1) << 20, 0);
        EXPECT_EQ(damaged.size(), 0);
        EXPECT_EQ(walk(&damaged), walk(nullptr));
        ASSERT_TRUE(damaged.save());
    }
    // Opened with the default settling time and still four: that time governs what is remembered
    // from a walk, not what is loaded from the file.
    EXPECT_EQ(kv::FolderListings(file).size(), 4);

    // A limit that holds some of the four listings.
    kv::FolderListings small(file, 150, 0);
    nextTick();
    home.writeFile("tree/b/w.txt", 1);
    walk(&small);
    ASSERT_TRUE(small.save());
    // Read back under the default limit, so the count tells what saving under the limit of 150
    // left in the file: at least one listing, but not all four.
    const qsizetype kept = kv::FolderListings(file).size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 4);
}

// ---- text cache ------------------------------------------------------------------

kv::TextCache::Entry entry(quint64 inode, const QString& text, qsizetype maxChars = 100, bool truncated = false)
{
    // The key holds device, inode, size and modification time. Size 10 and time 1000 are fixed
    // figures unrelated to the text, so tests can name a stored entry by its inode alone. The
    // answers carry the inode too, which makes a mix-up between entries visible.
    kv::TextCache::Entry e;
    e.key = {1, inode, 10, 1000};
    e.maxChars = maxChars;
    e.text.readable = true;
    e.text.truncated = truncated;
    e.text.text = text;
    e.answers = "answers of " + QByteArray::number(inode);
    return e;
}

TEST(TextCacheAnswersTest, HoldOnlyForTheVersionAndLimitTheTextWasReadWith)
{
    kvtest::TempHome home;
    kv::TextCache cache(home.path() + "/texts.sqlite");
    kv::TextCache::Entry unreadable = entry(4, QString());
    unreadable.text.readable = false;
    unreadable.text.error = "not a PDF";
    cache.store({entry(1, "hello"), entry(2, "cut here", 8, true), unreadable});

    struct Case {
        const char* label;
        kv::TextCacheKey key;
        qsizetype maxChars;
        bool answered;
    };
    // A whole text serves a limit that would not cut it: "hello" has 5 characters, so 100 is fine
    // and 3 is not. A cut text serves only the limit it was cut at, here 8, since 9 could show
    // more and 7 less. An unreadable document has no text to cut, so its failure holds under a
    // limit of 1 as well.
    const Case cases[] = {
        {"whole text within the limit", {1, 1, 10, 1000}, 100, true},
        {"whole text, a limit that would cut it", {1, 1, 10, 1000}, 3, false},
        {"another modification time", {1, 1, 10, 1001}, 100, false},
        {"another size", {1, 1, 11, 1000}, 100, false},
        {"cut text, the same limit", {1, 2, 10, 1000}, 8, true},
        {"cut text, a larger limit", {1, 2, 10, 1000}, 9, false},
        {"cut text, a smaller limit", {1, 2, 10, 1000}, 7, false},
        {"unreadable, whatever the limit", {1, 4, 10, 1000}, 1, true},
        {"never stored", {1, 9, 10, 1000}, 100, false},
    };
    for (const Case& c : cases) {
        const auto facts = cache.lookupFacts({c.key}, c.maxChars);
        ASSERT_EQ(facts.size(), 1u);
        EXPECT_EQ(facts[0].has_value(), c.answered) << c.label;
    }
    // Several keys in one call: the results stand in the order of the keys, and an unreadable
    // document still counts as answered, with its error in place of a text.
    const auto facts = cache.lookupFacts({{1, 1, 10, 1000}, {1, 4, 10, 1000}}, 100);
    EXPECT_EQ(facts[0]->answers, QByteArray("answers of 1"));
    EXPECT_TRUE(facts[0]->readable);
    EXPECT_FALSE(facts[1]->readable);
    EXPECT_EQ(facts[1]->error, QStringLiteral("not a PDF"));
}

TEST(TextCacheAnswersTest, ManyDocumentsAtOnceAndTextsHandedOverForLater)
{
    kvtest::TempHome home;
    const QString file = home.path() + "/texts.sqlite";
    {
        kv::TextCache cache(file);
        QList<kv::TextCache::Entry> entries;
        for (quint64 i = 0; i < 1000; ++i)
            entries << entry(i, QString::number(i));
        cache.store(entries);
        // Most of what is stored, then a few of many stored: both ways of
        // reading find exactly the stored keys.
        for (quint64 step : {1, 97}) {
            // Step 1 asks for 1200 keys, of which 1000 are stored. Step 97 asks for 13, from 0 to
            // 1164, of which the 11 up to 970 are stored.
            QList<kv::TextCacheKey> keys;
            for (quint64 i = 0; i < 1200; i += step)
                keys << kv::TextCacheKey{1, i, 10, 1000};
            const auto facts = cache.lookupFacts(keys, 100);
            for (qsizetype i = 0; i < keys.size(); ++i)
                EXPECT_EQ(facts[size_t(i)].has_value(), keys[i].inode < 1000) << keys[i].inode;
            // Checks that an answer belongs to its own key and not merely that one was found:
            // position 1 is inode 1 in the first round and 97 in the second.
            EXPECT_EQ(facts[1]->answers, "answers of " + QByteArray::number(keys[1].inode));
        }

        // Answered at once, written in the background.
        cache.storeLater({entry(5000, "later")});
        // Nothing has waited for the writing yet, so the entry must be found whether or not it has
        // reached the file. Both ways of looking up have to see it.
        EXPECT_EQ(cache.lookup({1, 5000, 10, 1000}, 100)->text, QStringLiteral("later"));
        EXPECT_TRUE(cache.lookupFacts({{1, 5000, 10, 1000}}, 100)[0].has_value());
        cache.waitForWrites();
    }
    kv::TextCache reopened(file);
    EXPECT_EQ(reopened.lookup({1, 5000, 10, 1000}, 100)->text, QStringLiteral("later"));
}

TEST(TextCacheAnswersTest, TextsAreKeptOnlyWhenALaterChangeMustChangeTheirKey)
{
    constexpr qint64 kSecond = 1'000'000'000;
    // The clock gives milliseconds, scaled here to nanoseconds. The 123 added in the cases
    // guarantees a part below the second even when the clock stands exactly on one; dividing and
    // multiplying by kSecond drops that part to imitate a file system with whole seconds.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    struct Case {
        const char* label;
        qint64 modifiedNs;
        bool fineTimes;
        bool kept;
    };
    const Case cases[] = {
        {"fine time, this very moment (kept once the clock moved on)", now + 123, true, true},
        {"fine time, a minute back", now - 60 * kSecond + 123, true, true},
        {"fine time, an hour ahead of the clock", now + 3600 * kSecond + 123, true, false},
        {"whole seconds, just now", now / kSecond * kSecond, true, false},
        {"whole seconds, a minute back", (now / kSecond - 60) * kSecond, true, true},
        {"times of another clock, a second back", now - kSecond + 123, false, false},
        {"times of another clock, a minute back", now - 60 * kSecond + 123, false, true},
    };
    for (const Case& c : cases) {
        // Only the modification time varies between the cases. The risk is a second write that
        // leaves the key as it was: with coarse times it is over once the time lies well back,
        // while a time ahead of the clock is refused even when it is fine.
        const kv::TextCacheKey key{1, 1, 10, c.modifiedNs};
        EXPECT_EQ(kv::TextCache::readyToKeep(key, c.fineTimes), c.kept) << c.label;
    }
}

TEST(TextCacheAnswersTest, TextsAreKeptCompressedAndADamagedOneIsReadAfresh)
{
    const QString accents = QStringLiteral("Grüße, señor: 🙂 ");
    EXPECT_EQ(kv::TextCache::unpackText(kv::TextCache::packText(accents).constData(),
                                        kv::TextCache::packText(accents).size()), accents);
    // No bytes at all unpack to an empty text, which is a valid result. Bytes that are not a
    // packed text give no value, so a caller can tell the two apart.
    EXPECT_EQ(kv::TextCache::unpackText("", 0), QString());
    EXPECT_FALSE(kv::TextCache::unpackText("not a frame", 11).has_value());

    kvtest::TempHome home;
    const QString file = home.path() + "/texts.sqlite";
    kv::TextCache cache(file);
    QString text;
    // The loop runs until the text is long enough, not for a set number of lines. The line number
    // starts again after 96, so the text repeats itself and packs well, and it stays under the
    // limit of 200,000.
    for (int i = 0; text.size() < 100'000; ++i)
        text += QStringLiteral("line %1 of the quarterly budget and the mortgage papers\n").arg(i % 97);
    cache.store({entry(1, text, 200'000), entry(2, "short", 200'000)});
    EXPECT_EQ(cache.lookup({1, 1, 10, 1000}, 200'000)->text, text);

    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "compressed-check");
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    {
        // The query lives in its own block so that it is gone before the connection is closed. The
        // handle is then emptied as well, because Qt wants no user of a connection left when it is
        // removed by name.
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT length(body) FROM texts WHERE inode = 1") && q.next());
        EXPECT_LT(q.value(0).toLongLong(), text.toUtf8().size() / 3);
        // Overwrites the packed body behind the cache's back. Inode 2 has not been looked up
        // before, and its row keeps a matching key, so the lookup below must miss on account of
        // the body alone.
        ASSERT_TRUE(q.exec("UPDATE texts SET body = x'28b52ffd0102' WHERE inode = 2"));
    }
    db.close();
    db = {};
    QSqlDatabase::removeDatabase("compressed-check");
    EXPECT_FALSE(cache.lookup({1, 2, 10, 1000}, 200'000).has_value());
}

TEST(TextCacheAnswersTest, ClosingWhileWritingLeavesASoundFile)
{
    kvtest::TempHome home;
    const QString file = home.path() + "/texts.sqlite";
    QList<kv::TextCache::Entry> entries;
    // Each text is 2000 equal letters followed by its index, so no two are alike and a text filed
    // under the wrong key would show.
    for (quint64 i = 0; i < 3000; ++i)
        entries << entry(i, QString(2000, QChar(char16_t(u'a' + i % 26))) + QString::number(i), 10'000);
    {
        kv::TextCache cache(file);
        cache.storeLater(entries);
    }   // closed at once, in the middle of the writes
    // Entries may be missing after the early close, so the loop further down skips those it does
    // not find. What must hold is that the file opens, passes SQLite's own check and has no
    // half-written text.
    kv::TextCache reopened(file);
    ASSERT_TRUE(reopened.isOpen());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "integrity-check");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
    }
    QSqlDatabase::removeDatabase("integrity-check");
    // Whatever was written is whole.
    for (const kv::TextCache::Entry& e : std::as_const(entries))
        if (const auto hit = reopened.lookup(e.key, 10'000))
            ASSERT_EQ(hit->text, e.text.text) << e.key.inode;

    // Handed over and waited for, everything is there.
    reopened.storeLater(entries);
    // The same entries are handed over again, although some may already be in the file. After the
    // wait a second cache on the same file must find the first, a middle and the last one.
    EXPECT_TRUE(reopened.waitForWrites());
    kv::TextCache again(file);
    for (quint64 i : {0, 1499, 2999})
        EXPECT_EQ(again.lookup({1, i, 10, 1000}, 10'000)->text, entries[qsizetype(i)].text.text);
}

TEST(TextCacheAnswersTest, CacheWrittenInAnotherLayoutIsStartedAfresh)
{
    kvtest::TempHome home;
    const QString file = home.path() + "/texts.sqlite";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-layout");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE texts(device INTEGER NOT NULL, inode INTEGER NOT NULL, size INTEGER, "
                           "mtime INTEGER, readable INTEGER, truncated INTEGER, max_chars INTEGER, error TEXT, "
                           "body TEXT, bytes INTEGER, stored_at INTEGER, PRIMARY KEY(device, inode))"));
        // The row matches the key and the limit asked for below and is marked readable and uncut.
        // Only the layout of its table can therefore make the lookup miss.
        ASSERT_TRUE(q.exec("INSERT INTO texts VALUES(1, 1, 10, 1000, 1, 0, 100, '', 'old', 70, 0)"));
    }
    QSqlDatabase::removeDatabase("old-layout");
    kv::TextCache cache(file);
    ASSERT_TRUE(cache.isOpen());
    EXPECT_FALSE(cache.lookup({1, 1, 10, 1000}, 100).has_value());
    // The cache must also be usable after starting afresh, not just empty: the same key now takes
    // a new text.
    cache.store({entry(1, "new")});
    EXPECT_EQ(cache.lookup({1, 1, 10, 1000}, 100)->text, QStringLiteral("new"));
}

// ---- queries over the caches -------------------------------------------------

class QueryCacheTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QString root = home.mkdir("tree");

    void SetUp() override
    {
        home.writeFile("tree/trip/notes.txt", QByteArray("Trip receipt for the hotel"));
        home.writeFile("tree/trip/plan.md", QByteArray("Hotel booked, passport renewed"));
        home.writeFile("tree/work/cv.txt", QByteArray("My CV"));
        home.writeFile("tree/work/cv-old.txt", QByteArray("An older CV"));
        home.writeFile("tree/work/report.pdf", QByteArray("not a PDF"));
    }
    // Each run builds a new query object, so whatever a later run reuses must have been kept
    // outside the query. The figures are fetched after the run has finished and replace those of
    // the run before.
    QStringList run(const P& p, kv::MetadataGatherStats* stats = nullptr)
    {
        kv::MetadataQuery q;
        const QStringList found = kvtest::runQuery(q, p, root);
        if (stats)
            *stats = q.stats();
        return found;
    }
};

TEST_F(QueryCacheTest, RepeatedAndNewTermsComeFromTheCacheAndAgreeWithAFirstReading)
{
    const P hotel = P::textContains("HOTEL");
    kv::MetadataGatherStats s;
    EXPECT_EQ(run(hotel, &s), QStringList({"trip/notes.txt", "trip/plan.md"}));
    // All five documents are opened, the false PDF included: a failed reading counts as read, and
    // its failure is remembered for the next run.
    EXPECT_EQ(s.textsRead, 5);
    EXPECT_EQ(run(hotel, &s), QStringList({"trip/notes.txt", "trip/plan.md"}));
    EXPECT_EQ(s.textsRead, 0);
    EXPECT_EQ(s.textsFromCache, 5);
    ASSERT_EQ(s.unreadable.size(), 1);   // known unreadable without reading it again
    EXPECT_TRUE(s.unreadable.first().first.endsWith("report.pdf"));

    // Terms not asked before are answered from the cached texts.
    const P both = P::andOf({P::textContains("passport"), P::textEquals("hotel")});
    EXPECT_EQ(run(both, &s), QStringList({"trip/plan.md"}));
    EXPECT_EQ(s.textsRead, 0);
    // Matches "My CV" and "An older CV", so this predicate looks for the term inside the text and
    // does not demand that the whole text equal it.
    EXPECT_EQ(run(P::textEquals("cv"), &s), QStringList({"work/cv-old.txt", "work/cv.txt"}));
    EXPECT_EQ(s.textsRead, 0);

    // An edited document is read again and answers anew.
    kvtest::nextFileTimeTick();
    // "Hostel" does not contain "hotel", so the document drops out of the first query. It has lost
    // "passport" too, which empties the combined query without another reading.
    home.writeFile("tree/trip/plan.md", QByteArray("Hostel booked"));
    EXPECT_EQ(run(hotel, &s), QStringList({"trip/notes.txt"}));
    EXPECT_EQ(s.textsRead, 1);
    EXPECT_EQ(run(both, &s), QStringList());
    EXPECT_EQ(s.textsRead, 0);
}

TEST_F(QueryCacheTest, ADocumentChangedWithinTheSameSecondIsReadAgain)
{
    // A file system that keeps whole seconds gives two writes within one
    // second the same time; of the same size, nothing else tells them apart.
    const QByteArray path = QFile::encodeName(root + "/trip/notes.txt");
    const struct timespec second{QDateTime::currentSecsSinceEpoch(), 0};
    // The first time is for access, the second for modification. Zero nanoseconds imitate a file
    // system that keeps whole seconds.
    const struct timespec times[2] = {second, second};
    const P hotel = P::textContains("hotel");
    home.writeFile("tree/trip/notes.txt", QByteArray("Hotel A"));
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    EXPECT_TRUE(run(hotel).contains("trip/notes.txt"));
    // "Motel B" has seven bytes like "Hotel A", and the time is set back to the same second, so
    // size and modification time are equal for both. The file is found changed only if the first
    // text was not kept as final while its second was still fresh.
    home.writeFile("tree/trip/notes.txt", QByteArray("Motel B"));
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    EXPECT_FALSE(run(hotel).contains("trip/notes.txt"));
}

TEST_F(QueryCacheTest, FilesAddedRightAfterAScanAreFound)
{
    const P texts = P::nameLike("*.txt");
    EXPECT_EQ(run(texts).size(), 3);
    // There is deliberately no wait for a later clock tick here. The folders may keep the time
    // they had during the scan, and the next query must still see the new file and miss the
    // removed one.
    home.writeFile("tree/trip/new.txt", QByteArray("x"));
    ASSERT_TRUE(QFile::remove(root + "/work/cv.txt"));
    EXPECT_EQ(run(texts), QStringList({"trip/new.txt", "trip/notes.txt", "work/cv-old.txt"}));
}

TEST_F(QueryCacheTest, NamePatternsOfEveryShape)
{
    struct Case {
        const char* pattern;
        QStringList expected;
    };
    // A pattern has to cover the whole name, without regard to case: "*old" finds nothing because
    // "cv-old.txt" goes on after it. In "*o*e*" the order counts, so "notes.txt" fits, while
    // "report.pdf" has its "e" only before the "o". The "?" stands for one character, here the
    // dot.
    const Case cases[] = {
        {"CV.TXT", {"work/cv.txt"}},
        {"cv*", {"work/cv-old.txt", "work/cv.txt"}},
        {"*.MD", {"trip/plan.md"}},
        {"*o*e*", {"trip/notes.txt"}},
        // A name matches whatever it names: the folders come back too.
        {"*", {"trip", "trip/notes.txt", "trip/plan.md", "work", "work/cv-old.txt", "work/cv.txt", "work/report.pdf"}},
        {"TRI*", {"trip"}},
        {"cv?txt", {"work/cv.txt"}},
        {"*old", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(P::nameLike(c.pattern)), c.expected) << c.pattern;
}

} // namespace
