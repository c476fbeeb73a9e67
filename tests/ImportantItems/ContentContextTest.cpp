#include "ImportantItems/ContentContext.h"
#include "PreviewFixtures.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::ContentContext;

TEST(ContentContext, ExcerptKeepsFortyCharactersAndClipsAtTheEdges)
{
    const QString before(50, QLatin1Char('a'));
    const QString after(50, QLatin1Char('z'));
    Snippets s;
    searchInAllText(s, before + "IBAN" + after, {"iban"});
    EXPECT_EQ(s.snippetMap.value("iban"), QString(40, 'a') + "IBAN" + QString(40, 'z'));

    Snippets nearStart;
    searchInAllText(nearStart, "0123456789passport and the rest", {"passport"});
    EXPECT_EQ(nearStart.snippetMap.value("passport"), QStringLiteral("0123456789passport and the rest"));

    Snippets atEnd;
    searchInAllText(atEnd, QString(45, 'x') + "tax", {"tax"});
    EXPECT_EQ(atEnd.snippetMap.value("tax"), QString(40, 'x') + "tax");
}

TEST(ContentContext, LineBreaksBecomeSpacesAndCharactersStayWhole)
{
    Snippets s;
    searchInAllText(s, "line one\r\nbank details\nend", {"bank"});
    EXPECT_EQ(s.snippetMap.value("bank"), QStringLiteral("line one  bank details end"));

    // 40 characters before the hit are 40 emoji (80 UTF-16 units), never half of one.
    QString emoji;
    for (int i = 0; i < 45; ++i)
        emoji += QString::fromUtf8("😀");
    Snippets wide;
    searchInAllText(wide, emoji + "seed", {"seed"});
    EXPECT_EQ(wide.snippetMap.value("seed"), emoji.right(80) + "seed");
}

TEST(ContentContext, KeywordListOrderAndCaseFolding)
{
    EXPECT_EQ(keywordList("Visa", {"passport", "Bank", "visa"}, {"tax"}), (QStringList{"Visa", "Bank", "passport"}));
    EXPECT_EQ(keywordList({}, {}, {"tax", "TAX", "iban"}), (QStringList{"tax", "iban"}));
    EXPECT_TRUE(keywordList({}, {}, {}).isEmpty());
}

TEST(ContentContext, MatchedKeywordsSortAndSelectionRules)
{
    Snippets s;
    searchInAllText(s, "my bank statement and Passport", {"bank", "Passport", "missing"});
    sortMatched(s);
    EXPECT_EQ(s.sortedMatchedKeywords, (QStringList{"Passport", "bank"}));
    EXPECT_EQ(chooseSelection(s, "BANK"), QStringLiteral("BANK"));
    EXPECT_EQ(chooseSelection(s, "iban"), QStringLiteral("Passport"));
    EXPECT_EQ(chooseSelection(Snippets{}, "iban"), QStringLiteral("iban"));

    // Supplied excerpts win and share one entry across letter case.
    Snippets pre;
    takePrecomputed(pre, {{"Tax", "supplied"}, {"tax", "other"}});
    searchInAllText(pre, "tax in the text", {"tax"});
    EXPECT_EQ(pre.snippetMap.value("tax"), QStringLiteral("supplied"));
    EXPECT_EQ(pre.sortedMatchedKeywords, QStringList{"Tax"});
}

TEST(ContentContext, HighlightsEveryHitShiftedByThePrefix)
{
    const auto ranges = highlightRanges("IBAN: DE00 iban", "iban");
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_EQ(ranges[0], qMakePair(4, 4));
    EXPECT_EQ(ranges[1], qMakePair(15, 4));
    EXPECT_EQ(highlightRanges("aaaa", "aa").size(), 2);
    EXPECT_TRUE(highlightRanges("text", "").isEmpty());
}

TEST(ContentContext, ReadsOnlyTextLikeKindsAndTheFirstFivePdfPages)
{
    kvtest::TempHome home;
    const QString pdf = home.path() + "/scan.pdf";
    kvtest::writePdf(pdf, {{"cover"}, {"bank page two"}, {"three"}, {"bank page four"}, {"five"}, {"seed phrase six"}});
    Snippets s;
    for (const QString& page : readTexts(pdf))
        searchInAllText(s, page, {"bank", "seed"});
    EXPECT_TRUE(s.snippetMap.value("bank").contains("two"));
    EXPECT_FALSE(s.snippetMap.contains("seed"));

    // A picture whose bytes happen to hold a keyword is not read at all.
    const QString png = home.writeFile("photo.png", QByteArray("\x89PNG\r\n\x1a\n passport"));
    EXPECT_TRUE(readTexts(png).isEmpty());
    EXPECT_EQ(readTexts(home.writeFile("notes.log", "passport")), QStringList{"passport"});
    EXPECT_TRUE(readTexts(home.path() + "/missing.txt").isEmpty());
}

TEST(ContentContext, ModelSelectsFirstMatchAndShowsMarkedExcerpt)
{
    kvtest::TempHome home;
    ContentContextModel model;
    model.setProperty("keywords", QStringList{"bank", "Passport"});
    model.setPath(home.writeFile("notes.txt", "old passport <copy> and bank & co"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isLoading(); }, 20000));
    EXPECT_EQ(model.selectedSnippetKeyword(), QStringLiteral("Passport"));
    EXPECT_TRUE(model.shownSnippet().contains("font-weight:bold;font-style:normal\">passport</span>"));
    EXPECT_TRUE(model.shownSnippet().contains("&lt;copy&gt;"));
    // The view sets the body text's size: the marks take it, the rest keeps the excerpt's.
    model.setProperty("markPixelSize", 13);
    EXPECT_TRUE(model.shownSnippet().contains("font-style:normal;font-size:13px\">passport</span>"));
    EXPECT_EQ(model.shownSnippet().count("font-size"), 1);
}
