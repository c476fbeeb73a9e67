/*
 * Tests the search from its smallest parts upwards: folding and matching of text, the predicates
 * built on them, queries over a small file tree, and the cache that keeps extracted texts. A query
 * gathers in the background and reports through didFinishGathering, so tests either use the
 * runQuery helper or wait for that signal with a spy before they look at results. Queries in one
 * test share a text cache, which the statistics make visible: a second gathering takes its texts
 * from there until a file changes.
 */
#include "Search/MetadataQuery.h"
#include "QueryRun.h"
#include "Search/TextCache.h"
#include "Search/TextMatch.h"
#include "support/TempHome.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using P = kv::MetadataPredicate;

TEST(TextMatch, LikeWithFoldingAndWildcards)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool expected;
    };
    // A pattern has to cover the whole text, so "passports" does not match "passport". A star
    // stands for zero or more characters, hence ".jpg" matches "*.jpg", while "?" needs exactly
    // one. In "mississippi" the pattern "*iss*ppi" takes "iss" at index 1, lets the second star
    // cover "issi" and ends on "ppi".
    const Case cases[] = {
        {"Holiday.JPG", "*.jpg", true},
        {"archive.jpg.zip", "*.jpg", false},
        {".jpg", "*.jpg", true},
        {"Pässport-Scan.pdf", "*passport*", true},
        {"PASSPORT", "passport", true},
        {"passports", "passport", false},
        {"a1c", "a?c", true},
        {"ac", "a?c", false},
        {"Crème Brûlée.txt", "*creme brulee*", true},
        {"mississippi", "*iss*ppi", true},
        {"mississippi", "*iss*ppx", false},
        {"", "*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::likeMatch(kv::foldCaseAndDiacritics(QString::fromUtf8(c.text)),
                                kv::foldCaseAndDiacritics(QString::fromUtf8(c.pattern))),
                  c.expected)
            << c.text << " LIKE " << c.pattern;
    // Case folding alone keeps every position.
    const QString mixed = QString::fromUtf8("ÄbC 😀 Σ");
    // Equal length means that an index found in the folded text also points to the right place in
    // the original. The "ä" keeps its accent here, and the emoji stays two units.
    EXPECT_EQ(kv::foldCase(mixed).size(), mixed.size());
    EXPECT_EQ(kv::foldCase(mixed), QString::fromUtf8("äbc 😀 σ"));
}

TEST(TextMatch, ScannerFindsEveryKeywordInOnePass)
{
    const kv::KeywordScanner scanner({"he", "she", "his", "hers", "pässe", "x"});
    QList<std::tuple<int, qsizetype, qsizetype>> hits;
    const QString text = QString::fromUtf8("ushers pässe");
    // The callback gets the keyword's index in the list, the start, and the end just past the last
    // character. In "ushers pässe", "she" is 1 to 4, and "he" and "hers" both start at 2, inside
    // it, so overlapping hits must all be reported.
    scanner.scan(text, [&](int k, qsizetype s, qsizetype e) { hits << std::make_tuple(k, s, e); });
    EXPECT_TRUE(hits.contains(std::make_tuple(1, 1, 4)));   // she
    EXPECT_TRUE(hits.contains(std::make_tuple(0, 2, 4)));   // he
    EXPECT_TRUE(hits.contains(std::make_tuple(3, 2, 6)));   // hers
    EXPECT_TRUE(hits.contains(std::make_tuple(4, 7, 12)));  // pässe
    // An exact count rules out doubles as well as false hits for "his" and "x", which do not
    // occur.
    EXPECT_EQ(hits.size(), 4);

    // The position lies between two characters: 2 in "a cv b" is between the space and "c". In
    // "my_cv" position 3 is no boundary, because the underscore counts as part of a word.
    EXPECT_TRUE(kv::isWordBoundary(u"a cv b", 2));
    EXPECT_FALSE(kv::isWordBoundary(u"cvs", 2));
    EXPECT_FALSE(kv::isWordBoundary(u"my_cv", 3));
}

TEST(MetadataPredicateTest, DescriptionReadsLikeThePlatforms)
{
    // The inner "or" within the second "or" keeps its own parentheses in the description: nested
    // groups are not merged, and only the outermost one goes without.
    const P p = P::andOf({P::orOf({P::nameLike("*.jpg"), P::nameLike("*.png")}),
                          P::orOf({P::textEquals("cv"), P::orOf({P::nameLike("*passport*"), P::textLike("*passport*")})})});
    EXPECT_EQ(p.description(),
              QStringLiteral("(kMDItemFSName LIKE[cd] \"*.jpg\" OR kMDItemFSName LIKE[cd] \"*.png\") AND "
                             "(kMDItemTextContent ==[cd] \"cv\" OR (kMDItemFSName LIKE[cd] \"*passport*\" OR "
                             "kMDItemTextContent LIKE[cd] \"*passport*\"))"));
    EXPECT_EQ(P::textContains("driver's license").description(),
              QStringLiteral("kMDItemTextContent CONTAINS[cd] \"driver's license\""));
    EXPECT_TRUE(p.usesText());
    EXPECT_FALSE(P::nameLike("*.pdf").usesText());
}

// The files are chosen to tell near misses apart: "cvs-notes.txt" against the word "cv", a hidden
// folder against a hidden file, and a PDF that cannot be read although it holds the word searched
// for.
class MetadataQueryTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QString root;
    MetadataQueryTest()
    {
        root = home.mkdir("tree");
        home.writeFile("tree/Photos/Beach.JPG", 10);
        home.writeFile("tree/Photos/notes.txt", QByteArray("Trip receipt for the hotel"));
        home.writeFile("tree/Docs/Zoë-Reisepass.txt", QByteArray("nothing"));
        home.writeFile("tree/Docs/cv.txt", QByteArray("My CV, updated"));
        home.writeFile("tree/Docs/cvs-notes.txt", QByteArray("cvs repository notes"));
        home.writeFile("tree/Docs/accents.md", QByteArray("Résumé and PASSPORT numbers"));
        home.writeFile("tree/Docs/image.png", QByteArray("passport"));  // no text for an image
        home.writeFile("tree/.hidden/secret.txt", QByteArray("passport"));
        home.writeFile("tree/Docs/.dotfile.txt", QByteArray("passport"));
        home.writeFile("tree/Docs/broken.pdf", QByteArray("passport, but not a PDF"));
    }
    // Paths come back relative to root, also when scopes narrows the search to a folder below it.
    QStringList run(kv::MetadataQuery& q, const P& p, const QStringList& scopes = {})
    {
        return kvtest::runQuery(q, p, root, scopes);
    }
};

TEST_F(MetadataQueryTest, NameAndTextTermsSelectFiles)
{
    struct Case {
        const char* label;
        P predicate;
        QStringList expected;
    };
    // "cv" finds "My CV, updated" but not "cvs repository notes", since equality means a whole
    // word. The image turns up only through its name.
    const QList<Case> cases = {
        {"extension, any case", P::nameLike("*.jpg"), {"Photos/Beach.JPG"}},
        {"name with diacritics folded", P::nameLike("*ZOE*"), {"Docs/Zoë-Reisepass.txt"}},
        {"word equality skips longer words", P::textEquals("cv"), {"Docs/cv.txt"}},
        {"contains ignores case and accents", P::textContains("resume"), {"Docs/accents.md"}},
        {"text like with stars",
         P::andOf({P::nameLike("*.txt"), P::textLike("*RECEIPT*")}), {"Photos/notes.txt"}},
        {"hidden folders are not indexed, hidden files are",
         P::textContains("passport"), {"Docs/.dotfile.txt", "Docs/accents.md"}},
        {"or of name and text",
         P::orOf({P::nameLike("*.png"), P::textContains("repository")}), {"Docs/cvs-notes.txt", "Docs/image.png"}},
    };
    for (const Case& c : cases) {
        kv::MetadataQuery q;
        EXPECT_EQ(run(q, c.predicate), c.expected) << c.label;
    }
}

TEST_F(MetadataQueryTest, FoldersAreFoundByTheirNamesAlone)
{
    // A document package and a folder named like a file; their text is
    // none, and what lies inside is judged as files of its own.
    home.writeFile("tree/Kept/Report.pages/Index.xml", QByteArray("draft"));
    home.writeFile("tree/Kept/passport_bundle.txt/scan.png", 4);
    home.writeFile("tree/Kept/.Hidden.pages/x.txt", QByteArray("x"));
    const QString kept = root + "/Kept";
    struct Case {
        const char* label;
        P predicate;
        QStringList expected;
    };
    // ".Hidden.pages" matches "*.pages" as well and must stay out, being a hidden folder.
    const QList<Case> cases = {
        {"a package by its extension", P::nameLike("*.pages"), {"Kept/Report.pages"}},
        {"a folder by a name term, beside its own files",
         P::orOf({P::nameLike("*passport*"), P::textLike("*passport*")}), {"Kept/passport_bundle.txt"}},
        {"text alone never finds a folder", P::textContains("passport"), {}},
        {"kind and name together", P::andOf({P::nameLike("*.txt"), P::nameLike("*passport*")}),
         {"Kept/passport_bundle.txt"}},
    };
    for (const Case& c : cases) {
        kv::MetadataQuery q;
        EXPECT_EQ(run(q, c.predicate, {kept}), c.expected) << c.label;
        // For the text-only case there are no results and the loop does nothing; the empty list
        // was already checked above.
        for (const kv::MetadataItem& m : q.results()) {
            EXPECT_TRUE(m.isFolder) << c.label;
            EXPECT_EQ(m.size, 0) << c.label;
        }
    }
    kv::MetadataQuery files;
    // The package does not close off what is inside it: its XML file is found as an ordinary file.
    EXPECT_EQ(run(files, P::nameLike("*.xml"), {kept}), QStringList{"Kept/Report.pages/Index.xml"});
    ASSERT_EQ(files.resultCount(), 1);
    EXPECT_FALSE(files.resultAtIndex(0).isFolder);
}

TEST_F(MetadataQueryTest, ResultsCarryAttributesAndUnreadableDocumentsAreCounted)
{
    kv::MetadataQuery q;
    run(q, P::orOf({P::textContains("passport"), P::nameLike("*.jpg")}));
    // The two texts with "passport" and the photo. The count is asserted first because the index
    // used next depends on it.
    ASSERT_EQ(q.resultCount(), 3);
    // Results are in path order, so the photo under Photos comes after both files under Docs.
    const kv::MetadataItem& jpg = q.resultAtIndex(2);
    EXPECT_TRUE(jpg.path.endsWith("Beach.JPG"));
    EXPECT_EQ(jpg.size, 10);
    ASSERT_TRUE(jpg.modified.has_value());
    EXPECT_LT(qAbs(jpg.modified->secsTo(QDateTime::currentDateTime())), 60);
    // Only the broken PDF counts. The image also holds the word, but its kind has no text to
    // extract, so it is no failure.
    ASSERT_EQ(q.stats().unreadable.size(), 1);
    EXPECT_TRUE(q.stats().unreadable.first().first.endsWith("broken.pdf"));
    EXPECT_FALSE(q.stats().unreadable.first().second.isEmpty());
}

TEST_F(MetadataQueryTest, QueriesStartedTogetherShareOneWalkAndOverlappingScopesCountOnce)
{
    kv::MetadataQuery names, texts;
    names.setPredicate(P::nameLike("*.txt"));
    texts.setPredicate(P::textEquals("cv"));
    // Docs lies within root and "missing" does not exist. The first must not make files count
    // twice, and the second must not keep the query from starting.
    const QStringList scopes{root, root + "/Docs", root + "/missing"};
    names.setSearchScopes(scopes);
    texts.setSearchScopes(scopes);
    // The spies are attached before the start so that an early signal cannot be missed.
    QSignalSpy a(&names, &kv::MetadataQuery::didFinishGathering);
    QSignalSpy b(&texts, &kv::MetadataQuery::didFinishGathering);
    ASSERT_TRUE(names.startQuery());
    ASSERT_TRUE(texts.startQuery());
    EXPECT_FALSE(texts.startQuery());  // already started
    ASSERT_TRUE(a.wait(10000));
    // The second query may already have finished while the first was being waited for. wait()
    // looks only for a new signal, so calling it then would run into its timeout.
    if (b.isEmpty())
        ASSERT_TRUE(b.wait(10000));
    // The five are notes.txt, Zoë-Reisepass.txt, cv.txt, cvs-notes.txt and .dotfile.txt. Four of
    // them lie in Docs, which two scopes cover.
    EXPECT_EQ(names.resultCount(), 5);
    EXPECT_EQ(texts.resultCount(), 1);
    EXPECT_EQ(names.stats().filesVisited, texts.stats().filesVisited);
}

TEST_F(MetadataQueryTest, StoppedQueryNeverReports)
{
    kv::MetadataQuery q;
    q.setPredicate(P::nameLike("*"));
    q.setSearchScopes({root});
    QSignalSpy done(&q, &kv::MetadataQuery::didFinishGathering);
    ASSERT_TRUE(q.startQuery());
    q.stopQuery();
    // Stopped before the event loop has run again, the query must stay silent; a true result here
    // would mean that the signal still came.
    EXPECT_FALSE(done.wait(500));
    EXPECT_EQ(q.resultCount(), 0);

    // A query without a predicate has nothing to look for and refuses to start.
    kv::MetadataQuery invalid;
    invalid.setSearchScopes({root});
    EXPECT_FALSE(invalid.startQuery());
}

TEST_F(MetadataQueryTest, SecondGatheringReadsTextsFromTheCacheAndRereadsEditedOnes)
{
    const P p = P::textContains("hotel");
    {
        // The query is gone at the end of this block, so what the next one finds in the cache has
        // outlived it.
        kv::MetadataQuery q;
        EXPECT_EQ(run(q, p), QStringList{"Photos/notes.txt"});
        EXPECT_GT(q.stats().textsRead, 0);
    }
    {
        kv::MetadataQuery q;
        EXPECT_EQ(run(q, p), QStringList{"Photos/notes.txt"});
        EXPECT_EQ(q.stats().textsRead, 0);
        EXPECT_GT(q.stats().textsFromCache, 0);
    }
    // Edited: another size and time, so it is read again.
    home.writeFile("tree/Photos/notes.txt", QByteArray("Trip without lodging"));
    // The text went from 26 to 20 bytes, so the change shows even where file times are coarse.
    // Exactly one read means that the other texts still came from the cache.
    kv::MetadataQuery q;
    EXPECT_EQ(run(q, p), QStringList{});
    EXPECT_EQ(q.stats().textsRead, 1);
}

TEST(TextCacheTest, CorruptFileIsRebuiltAndTruncationRespected)
{
    kvtest::TempHome home;
    const QString file = home.path() + "/cache/texts.sqlite";
    // These bytes are no SQLite database, so opening the cache has to replace the file instead of
    // giving up.
    home.writeFile("cache/texts.sqlite", QByteArray(4096, '\x5a'));
    const QString doc = home.writeFile("doc.txt", QByteArray("abcdefghij"));
    const auto key = kv::TextCacheKey::of(doc);
    ASSERT_TRUE(key.has_value());
    {
        kv::TextCache cache(file);
        ASSERT_TRUE(cache.isOpen());
        kv::DocumentText d;
        d.readable = true;
        d.text = "abcde";
        d.truncated = true;
        // Stored as a text read with a limit of 5 and cut there.
        cache.store({{*key, 5, d}});
        EXPECT_TRUE(cache.lookup(*key, 5).has_value());
        // A smaller limit can be served by cutting the stored text: 3 characters give "abc".
        EXPECT_EQ(cache.lookup(*key, 3)->text, QStringLiteral("abc"));
        // Read with a smaller limit than asked for now: not an answer.
        EXPECT_FALSE(cache.lookup(*key, 100).has_value());
        kv::TextCacheKey other = *key;
        // One nanosecond is enough to make it another version of the file, for which the stored
        // text must not be used.
        other.modifiedNs += 1;
        EXPECT_FALSE(cache.lookup(other, 5).has_value());
    }
    // The first cache was closed at the end of the block, so the answer comes from disk. It also
    // shows that the rebuilt file is valid and is not thrown away again.
    kv::TextCache reopened(file);
    EXPECT_TRUE(reopened.lookup(*key, 5).has_value());
}

TEST(TextCacheTest, OldestEntriesGoWhenFull)
{
    kvtest::TempHome home;
    // Texts are kept compressed: letters at random shrink little.
    kv::TextCache cache(home.path() + "/c.sqlite", 10000);
    QList<kv::TextCache::Entry> batch;
    // The fixed seed gives the same letters on every run, so the compressed sizes do not vary from
    // run to run.
    QRandomGenerator rng(7);
    for (int i = 0; i < 20; ++i) {
        kv::TextCache::Entry e;
        e.key.device = 1;
        e.key.inode = quint64(i);
        e.maxChars = 100000;
        e.text.readable = true;
        // A random letter out of 26 carries about 4.7 bits, so 1000 of them need about 590 bytes.
        // Twenty such texts come to more than 11,000, above the limit of 10,000, so some have to
        // go.
        for (int c = 0; c < 1000; ++c)
            e.text.text += QChar(char16_t(u'a' + rng.bounded(26)));
        // Stored one at a time, so that the entries have an order of age and the first is the
        // oldest.
        cache.store({e});
        batch << e;
    }
    EXPECT_LE(cache.storedBytes(), 10000);
    // Looked up with the same limit they were stored with, so a miss can only mean that the entry
    // was removed.
    EXPECT_FALSE(cache.lookup(batch.first().key, 100000).has_value());
    EXPECT_TRUE(cache.lookup(batch.last().key, 100000).has_value());
}

} // namespace
