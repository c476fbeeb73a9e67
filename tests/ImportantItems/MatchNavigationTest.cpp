#include "ImportantItems/MatchNavigation.h"
#include "ImportantItems/NavigableTextModel.h"
#include "Platform/NotificationCenter.h"

#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

TEST(MatchNavigation, CursorWrapsBothWays)
{
    MatchCursor three{0, 3};
    EXPECT_EQ(three.next(), 1);
    EXPECT_EQ(three.next(), 2);
    EXPECT_EQ(three.next(), 0);
    EXPECT_EQ(three.next(), 1);
    MatchCursor fresh{0, 3};
    EXPECT_EQ(fresh.previous(), 2);
    MatchCursor one{0, 1};
    EXPECT_EQ(one.next(), 0);
    EXPECT_EQ(one.previous(), 0);
    MatchCursor none;
    EXPECT_EQ(none.next(), -1);
    EXPECT_EQ(none.previous(), -1);
}

TEST(MatchNavigation, TextHitsIgnoreCaseAndNeverOverlap)
{
    EXPECT_EQ(findTextMatches("aaaa", "aa"), (QList<TextMatch>{{0, 2}, {2, 2}}));
    EXPECT_EQ(findTextMatches("Passport, PASSPORT, passport", "passport").size(), 3);
    EXPECT_TRUE(findTextMatches("text", "").isEmpty());
    EXPECT_TRUE(findTextMatches("", "x").isEmpty());
    // Every hit lies inside the shown text, whatever lower-casing does to lengths.
    const QString text = QString::fromUtf8("İstanbul İSTANBUL");
    for (const TextMatch& m : findTextMatches(text, QString::fromUtf8("i̇stanbul")))
        EXPECT_LE(m.start + m.length, text.size());
}

TEST(MatchNavigation, TextModelMovesOnNotificationsAndResetsOnNewContent)
{
    NavigableTextModel model;
    QSignalSpy reveals(&model, &NavigableTextModel::revealRequested);
    model.setContent("tax one, TAX two, Tax three");
    model.setSearchTerm("tax");
    EXPECT_EQ(model.matchCount(), 3);

    // The first hit is brought into sight, not selected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reveals.count() == 1; }, 20000));
    EXPECT_EQ(reveals.takeFirst(), (QVariantList{0, 3, false}));

    NotificationCenter::defaultCenter().post(Notifications::goToNextMatch);
    EXPECT_EQ(reveals.takeFirst(), (QVariantList{9, 12, true}));
    NotificationCenter::defaultCenter().post(Notifications::goToPreviousMatch);
    NotificationCenter::defaultCenter().post(Notifications::goToPreviousMatch);
    EXPECT_EQ(reveals.takeLast(), (QVariantList{18, 21, true}));

    // Same inputs again: nothing changes.
    model.setSearchTerm("tax");
    EXPECT_EQ(model.currentMatchIndex(), 2);

    // New content drops the old hits even without a term, so a move never
    // selects text that is gone.
    model.setSearchTerm("");
    model.setContent("short");
    EXPECT_EQ(model.matchCount(), 0);
    reveals.clear();
    model.goToNextMatch();
    EXPECT_TRUE(reveals.isEmpty());
}

// The hits are positions in the text view's document, which keeps a CR LF
// pair as one line break: with Windows line ends the marks stay on the term.
TEST(MatchNavigation, HitsInCrLfTextMarkTheTermInTheDocument)
{
    const QString content = "first line\r\nsecond\r\n\r\nmy passport, a Passport\r\nend\r\n";
    NavigableTextModel model;
    QSignalSpy reveals(&model, &NavigableTextModel::revealRequested);
    model.setContent(content);
    model.setSearchTerm("passport");
    ASSERT_EQ(model.matchCount(), 2);
    QTextDocument doc;
    doc.setPlainText(content);   // as the view's TextArea holds it
    for (const TextMatch& m : model.matches()) {
        QTextCursor c(&doc);
        c.setPosition(m.start);
        c.setPosition(m.start + m.length, QTextCursor::KeepAnchor);
        EXPECT_EQ(c.selectedText().toLower(), "passport") << m.start;
    }
    model.goToNextMatch();
    ASSERT_FALSE(reveals.isEmpty());
    const QVariantList last = reveals.takeLast();
    QTextCursor c(&doc);
    c.setPosition(last.at(0).toInt());
    c.setPosition(last.at(1).toInt(), QTextCursor::KeepAnchor);
    EXPECT_EQ(c.selectedText(), "Passport");
}
