/*
 * Tests PDF search at two levels: a direct read that returns page sizes and hits at once, and the
 * model that steps through hits and announces which one to reveal. Both tests draw their own PDFs
 * in a temporary home. The model's results are read only after isLoading() turns false, so each
 * new path or term is followed by a wait.
 */
#include "ImportantItems/PdfPreviewModel.h"
#include "Platform/NotificationCenter.h"
#include "PreviewFixtures.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

TEST(PdfPreview, FindsHitsOnEveryPageIgnoringCase)
{
    kvtest::TempHome home;
    const QString pdf = home.path() + "/return.pdf";
    kvtest::writePdf(pdf, {{"Federal tax return", "no match here"}, {"State TAX refund"}, {"Tax preparer", "more tax"}});
    const PdfSearch::Document doc = PdfSearch::read(pdf, "tax");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(doc.pageSizes.size(), 3);
    QList<int> pages;
    for (const PdfSearch::Hit& h : doc.hits) {
        pages << h.page;
        ASSERT_FALSE(h.rects.isEmpty());
        // Hit boxes share the page's coordinates, with the origin at a corner and the page size as
        // the limit.
        EXPECT_TRUE(QRectF(QPointF(0, 0), doc.pageSizes.at(h.page)).contains(h.rects.first()));
    }
    EXPECT_EQ(pages, (QList<int>{0, 1, 2, 2}));
    // The term is used as given: with its spaces, so not at a line's edge.
    EXPECT_EQ(PdfSearch::read(pdf, " tax ").hits.size(), 2);
    EXPECT_TRUE(PdfSearch::read(pdf, "").hits.isEmpty());
}

TEST(PdfPreview, ModelNavigatesAcrossPagesWithWrapAround)
{
    kvtest::TempHome home;
    const QString pdf = home.path() + "/three.pdf";
    kvtest::writePdf(pdf, {{"passport one"}, {"passport two"}, {"passport three"}});
    PdfPreviewModel model;
    QSignalSpy reveals(&model, &PdfPreviewModel::revealRequested);
    model.setPath(pdf);
    model.setSearchTerm("Passport");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isLoading(); }, 20000));
    ASSERT_EQ(model.matchCount(), 3);
    EXPECT_EQ(model.selectedMatch(), -1);
    // Loading reveals hit 0 without selecting it. Taking the signal out leaves the spy holding
    // only what navigation emits.
    ASSERT_EQ(reveals.count(), 1);
    EXPECT_EQ(reveals.takeFirst().first().toInt(), 0);

    QList<int> order;
    for (int i = 0; i < 4; ++i) {
        // The selection is read right after the post, so the model has to react before post()
        // returns.
        NotificationCenter::defaultCenter().post(Notifications::goToNextMatch);
        order << model.selectedMatch();
    }
    // Hit 0 was already revealed, so the first step goes to 1, then 2, then wraps to 0.
    EXPECT_EQ(order, (QList<int>{1, 2, 0, 1}));
    EXPECT_EQ(reveals.last().first().toInt(), 1);

    PdfPreviewModel fresh;
    fresh.setPath(pdf);
    fresh.setSearchTerm("passport");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh.isLoading(); }, 20000));
    fresh.goToPreviousMatch();
    // Stepping back with nothing selected wraps to the last of three hits, index 2.
    EXPECT_EQ(fresh.selectedMatch(), 2);
    // One box for the word, not one per letter.
    EXPECT_EQ(fresh.highlightsOnPage(2).size(), 1);

    // A term without hits leaves nothing to move to.
    fresh.setSearchTerm("iban");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh.isLoading(); }, 20000));
    fresh.goToNextMatch();
    EXPECT_EQ(fresh.selectedMatch(), -1);
    EXPECT_TRUE(fresh.highlightsOnPage(0).isEmpty());
}
