/*
 * Checks how disk usage is drawn and how the Trash is emptied from its card. The first tests are
 * plain calculations: segment widths, pixels of a painted bar and the confirmation's wording. The
 * others drive the model through its two steps, a request that measures the Trash and signals when
 * the confirmation can open, then the emptying, which also ends in a signal. Both steps finish
 * after the call returns, so spies are attached before them and waited on. Where a real Trash is
 * used, a temporary home comes first.
 */
#include "Services/DiskService.h"
#include "App/DiskUsageCompactModel.h"
#include "App/UsageBar.h"
#include "Demo/DemoMode.h"
#include "Files/Trash.h"
#include "support/TempHome.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using kv::DiskUsageCompactModel;

TEST(DiskCard, SegmentWidths)
{
    // The width is w * part / total with a floor of 2, so 1 byte of 1'000'000'000'000 still gets 2
    // points. A total of zero or below gives the floor too instead of a division. There is no
    // upper limit: 150 of 100 gives 300, wider than the 200 available.
    const struct { double w, part, total, expected; } cases[] = {
        {200, 50, 100, 100}, {200, 1, 1'000'000'000'000, 2}, {200, 0, 100, 2},
        {200, 50, 0, 2},     {200, 50, -1, 2},               {200, 150, 100, 300},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DiskUsageCompactModel::segmentWidth(c.w, c.part, c.total), c.expected);
}

TEST(DiskCard, UsageBarSegmentsInsideOneRoundedOutline)
{
    kv::UsageBar bar;
    bar.setSize(QSizeF(200, 8));
    // Both ends have the same blue, so the used part can be compared exactly at x 50 as well as at
    // x 99.
    bar.setProperty("usedFrom", QColor(Qt::blue));
    bar.setProperty("usedTo", QColor(Qt::blue));
    bar.setProperty("trashColor", QColor(255, 128, 0));
    bar.setProperty("restColor", QColor(Qt::gray));
    auto draw = [&](double used, double trash, double total) {
        bar.setUsedBytes(used);
        bar.setTrashBytes(trash);
        bar.setTotalBytes(total);
        QImage img(200, 8, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels; without this fill the alpha checks in the gaps
        // and corners would read garbage.
        img.fill(Qt::transparent);
        QPainter p(&img);
        bar.paint(&p);
        return img;
    };
    // Used 100 of 200 points, a 1-point gap, a 2-point Trash, a gap, the rest.
    QImage img = draw(500, 1, 1000);
    EXPECT_EQ(img.pixelColor(50, 4), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(100, 4).alpha(), 0);
    EXPECT_EQ(img.pixelColor(101, 4), QColor(255, 128, 0));
    EXPECT_EQ(img.pixelColor(102, 4), QColor(255, 128, 0));
    EXPECT_EQ(img.pixelColor(103, 4).alpha(), 0);
    EXPECT_EQ(img.pixelColor(150, 4), QColor(Qt::gray));
    // Only the outer ends are rounded.
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(img.pixelColor(199, 7).alpha(), 0);
    EXPECT_EQ(img.pixelColor(99, 0), QColor(Qt::blue));
    // No Trash: no orange and no second gap; more than the disk is cut off.
    img = draw(500, 0, 1000);
    EXPECT_EQ(img.pixelColor(101, 4), QColor(Qt::gray));
    // Used takes 180 points and the Trash would take 60 more after the gap, past the bar's 200.
    // Pixel 190 shows that the Trash keeps what room is left.
    img = draw(900, 300, 1000);
    EXPECT_EQ(img.pixelColor(190, 4), QColor(255, 128, 0));
}

TEST(DiskCard, ConfirmationTexts)
{
    EXPECT_EQ(DiskUsageCompactModel::emptyTrashMessage(false, 0),
              "This will permanently delete all items in your trash. This cannot be undone.");
    // Sizes are decimal: 1'500'000 bytes read 1.5 MB, where units of 1024 would give about 1.43.
    EXPECT_EQ(DiskUsageCompactModel::emptyTrashMessage(true, 1'500'000),
              "This will PERMANENTLY DELETE 1.5 MB of files.\n\n⛔️ This cannot be undone!\n⛔️ Files will be gone "
              "forever!\n⛔️ There is no recovery after this!\n\nAre you absolutely sure?");
}

TEST(DiskCard, EmptiesTheTrashAndRefreshesTheFigures)
{
    kvtest::TempHome home;
    home.writeFile(".local/share/Trash/files/old.txt", 5000);
    // The Trash keeps a .trashinfo record beside each item, so emptying has to clear both folders.
    home.writeFile(".local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\nPath=/x/old.txt\n");
    kv::DiskService disk;
    DiskUsageCompactModel model;
    model.setDiskService(&disk);
    model.refreshDelayMs = 10;
    QSignalSpy emptied(&model, &DiskUsageCompactModel::trashEmptied);
    QSignalSpy refreshed(&disk, &kv::DiskService::fetchFinished);

    QSignalSpy ready(&model, &DiskUsageCompactModel::emptyTrashConfirmationReady);
    ASSERT_TRUE(model.requestEmptyTrash());
    ASSERT_TRUE(ready.wait(20000));
    refreshed.clear();
    model.emptyTrash();
    // The flag is already up when the call returns, before any event loop has run.
    EXPECT_TRUE(model.isEmptyingTrash());
    ASSERT_TRUE(emptied.wait(20000));
    EXPECT_TRUE(QDir(home.path() + "/.local/share/Trash/files").isEmpty());
    EXPECT_TRUE(QDir(home.path() + "/.local/share/Trash/info").isEmpty());
    // A spy's wait counts only signals that arrive while it runs, so this refresh has to finish
    // after trashEmptied was seen.
    ASSERT_TRUE(refreshed.wait(20000));
    EXPECT_FALSE(model.isEmptyingTrash());
    EXPECT_EQ(disk.trashSize(), 0);
}

TEST(DiskCard, AFailureIsReportedNotHidden)
{
    DiskUsageCompactModel model;
    model.refreshDelayMs = 10;
    // The stub fails without touching any Trash.
    model.emptier = [] { return kv::Result<void, QString>::failure("“x” could not be removed."); };
    QSignalSpy failed(&model, &DiskUsageCompactModel::emptyTrashFailed);
    QSignalSpy emptied(&model, &DiskUsageCompactModel::trashEmptied);
    model.emptyTrash();
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_EQ(failed.first().first().toString(), "“x” could not be removed.");
    EXPECT_EQ(emptied.count(), 0);
}

TEST(DiskCard, RefusesOnDemoData)
{
    kvtest::TempHome home;
    const QString kept = home.writeFile(".local/share/Trash/files/keep.txt", 10);
    bool called = false;
    DiskUsageCompactModel model;
    model.emptier = [&] { called = true; return kv::Result<void, QString>::success(); };
    // The mode is static and outlives the model, so it must be switched off before other tests
    // run. The check in between is an EXPECT, which carries on after a failure and still reaches
    // that line.
    kv::DemoBadge::setMarketingMode(true);
    EXPECT_FALSE(model.requestEmptyTrash());
    model.emptyTrash();   // even if the confirmation was already up
    QTest::qWait(100);    // proves that nothing happens: no emptying starts
    kv::DemoBadge::setMarketingMode(false);
    EXPECT_FALSE(model.isEmptyingTrash());
    EXPECT_FALSE(called);
    EXPECT_TRUE(QFile::exists(kept));
}

TEST(DiskCard, TheConfirmationNamesWhatTheTrashHoldsWhenItOpens)
{
    kvtest::TempHome home;
    ASSERT_TRUE(kv::Trash::moveToTrash(home.writeFile("first.bin", 300'000)).ok());
    kv::DiskService disk;
    QSignalSpy measured(&disk, &kv::DiskService::fetchFinished);
    disk.fetchDiskInfo();
    ASSERT_TRUE(measured.wait(20000));
    const double shown = disk.trashSize();

    // More arrives in the Trash behind the card's back.
    ASSERT_TRUE(kv::Trash::moveToTrash(home.writeFile("second.bin", 2'000'000)).ok());
    DiskUsageCompactModel model;
    model.setDiskService(&disk);
    QSignalSpy ready(&model, &DiskUsageCompactModel::emptyTrashConfirmationReady);
    ASSERT_TRUE(model.requestEmptyTrash());
    EXPECT_TRUE(model.isMeasuringTrash());
    ASSERT_TRUE(ready.wait(20000));
    EXPECT_FALSE(model.isMeasuringTrash());
    const qint64 now = kv::Trash::size();
    // Strictly greater: the growth must exceed the second file's own 2'000'000 bytes, so the
    // measured size takes in more than file contents.
    EXPECT_GT(now, shown + 2'000'000);
    EXPECT_EQ(model.confirmMessage(), DiskUsageCompactModel::emptyTrashMessage(true, now));
    // The service's figure may change later than the confirmation signal, hence the polling.
    ASSERT_TRUE(QTest::qWaitFor([&] { return disk.trashSize() == now; }, 20000)) << "the card catches up too";
}

} // namespace
