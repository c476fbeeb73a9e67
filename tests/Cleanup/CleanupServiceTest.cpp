/*
 * Runs the cleanup service through real scans, demo scans, removals and administrator cleans on
 * files in a temporary home, then checks the list, the counters and the Trash. Scans and removals
 * finish later than the call that starts them, so a case starts one, lets the event loop run until
 * the busy flag drops, and reads the results after that. The demo mode setting and the demo
 * profile are shared by the whole process, while the home, the counters and the service are new
 * for each fixture case. The first case needs none of this and checks the category tables and item
 * equality directly.
 */
#include "Services/DiskService.h"
#include "Services/SessionStatsService.h"
#include "Cleanup/CleanupService.h"
#include "CleanupFixture.h"
#include "Demo/DemoDataService.h"
#include "Platform/NotificationCenter.h"
#include "Files/Trash.h"
#include "Platform/UserDefaults.h"
#include "Platform/SettingsKeys.h"
#include "support/ListedSwaps.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using kv::CleanableItem;
using kv::CleanupCategory;

namespace {

class CleanupServiceTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the service goes first, while the home and the
    // counters it points to still exist. Keep it declared after both.
    kvtest::TempHome home;
    kv::SessionStatsService stats;   // what this case's cleanups count, from nothing
    kv::CleanupService service{{&stats}, nullptr};
    void SetUp() override
    {
        // With the setting left on by an earlier case, a scan would list demo candidates instead
        // of the files written into the home.
        kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, "off");
        service.setLocationsOverride(kvtest::fixtureLocations(home));
        // Long enough for a case to see the list still empty after one pass of the event loop,
        // short enough not to slow the run.
        service.demoDelayMs = 50;
    }
    void TearDown() override { kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, "off"); }
    bool waitForScan()
    {
        // The event loop keeps running during the wait, so queued results can arrive. The wait is
        // true at once when no scan is running, so call it after a scan was started. After 10
        // seconds it gives false, which callers assert on.
        return QTest::qWaitFor([&] { return !service.isScanning(); }, 10000);
    }
    static kv::DemoFile demoFile(const QString& name, kv::DemoFileCategory c, qint64 size)
    {
        kv::DemoFile f;
        f.name = name;
        // A made-up path: demo candidates are listed without a file behind them.
        f.path = "/Users/demo/Library/Caches/" + name;
        f.size = size;
        f.category = c;
        return f;
    }
};

TEST(CleanupModel, CategoriesLabelsAndSafety)
{
    EXPECT_EQ(kv::cleanupCategoryFromRaw("System Cache"), CleanupCategory::cache);
    // The lookup wants the whole label in its exact case; a miss gives a result that tests false.
    EXPECT_FALSE(kv::cleanupCategoryFromRaw("system cache"));
    EXPECT_FALSE(kv::cleanupCategoryFromRaw("Cache"));
    EXPECT_EQ(kv::allCleanupCategories.front(), CleanupCategory::cache);
    EXPECT_EQ(kv::allCleanupCategories.back(), CleanupCategory::systemJunk);
    QStringList review;
    for (CleanupCategory c : kv::allCleanupCategories) {
        // No category may be rated critical, and each label must lead back to the category it came
        // from.
        EXPECT_NE(kv::safetyLevel(c), kv::SafetyLevel::critical);
        EXPECT_EQ(kv::cleanupCategoryFromRaw(kv::rawValue(c)), c);
        if (kv::safetyLevel(c) == kv::SafetyLevel::review)
            review << kv::rawValue(c);
    }
    EXPECT_EQ(review, (QStringList{"Old Downloads", "System Junk"}));
    // Each tool's cache under its own label, in the style of the others.
    QStringList labels;
    for (CleanupCategory c : kv::allCleanupCategories)
        labels << kv::rawValue(c);
    // The order is checked along with the texts, so adding, renaming or moving a category means
    // changing this list too.
    EXPECT_EQ(labels, (QStringList{"System Cache", "Log Files", "Trash", "Old Downloads", "Xcode Cache", "npm Cache",
                                   "Cargo Cache", "Gradle Cache", "Go Cache", "Homebrew Cache", "pip Cache",
                                   "Browser Cache", "System Junk"}));

    // Two items built from the same values differ, while a copy stays equal after its tick is
    // flipped. Equality therefore rests neither on name, path and size nor on the selection.
    CleanableItem a{.name = "x", .path = "/x", .size = 1};
    CleanableItem b{.name = "x", .path = "/x", .size = 1};
    EXPECT_FALSE(a == b);
    CleanableItem copy = a;
    copy.isSelected = !a.isSelected;
    EXPECT_TRUE(copy == a);
}

// A real scan clears the list at once, hands the found items over in
// batches, in the order the scanners found them, and lists every one of them
// before it marks the end.
TEST_F(CleanupServiceTest, RealScanHandsItemsOverInBatchesAndFinishes)
{
    for (int i = 0; i < 30; ++i)
        home.writeFile(QString(".cache/app-%1/blob").arg(i, 2, 10, QChar('0')), 100'001 + i);
    QStringList found;
    // Running the scanner directly gives the reference order that the service's list is compared
    // with below.
    kv::JunkScanner(kvtest::fixtureLocations(home), [&](const CleanableItem& item) { found << item.name; }, {}).run();
    ASSERT_EQ(found.size(), 30);

    // With 0 the number of hand-overs depends on timing; with 60,000 ms the scan ends long before
    // a batch is due, so exactly one is expected.
    for (int batchMs : {0, 60'000}) {
        service.scanBatchMs = batchMs;
        service.scanForCleanableItems();
        EXPECT_TRUE(service.isScanning());
        // This matters most in the second round, when the list still held the 30 items of the
        // first.
        EXPECT_TRUE(service.cleanableItems().isEmpty());
        // Created after the scan began, so a signal sent for clearing the list is not counted as a
        // hand-over.
        QSignalSpy items(&service, &kv::CleanupService::itemsChanged);
        int listedAtEnd = -1;
        // Connected once the scan is already running, so the change it hears is the end, and it
        // notes the list's size at that very moment.
        const auto c = QObject::connect(&service, &kv::CleanupService::isScanningChanged,
                                        [&] { listedAtEnd = int(service.cleanableItems().size()); });
        ASSERT_TRUE(waitForScan());
        // The lambda writes to a variable of this round; left connected, the next round's scan
        // would write to one that no longer exists.
        QObject::disconnect(c);
        EXPECT_TRUE(service.hasScanned());
        EXPECT_EQ(listedAtEnd, 30) << "every item is listed before the scan ends";
        QStringList listed;
        for (const CleanableItem& item : service.cleanableItems())
            listed << item.name;
        EXPECT_EQ(listed, found);
        EXPECT_GE(items.count(), 1);
        if (batchMs > 0)
            EXPECT_EQ(items.count(), 1) << "a scan shorter than a batch hands everything over at once";
        EXPECT_EQ(service.scanError(), "");
    }
}

// A second scan, or a demo switch, during a scan never mixes the two lists.
TEST_F(CleanupServiceTest, SupersededScanNeverMixesResults)
{
    for (int i = 0; i < 40; ++i)
        home.writeFile(QString(".cache/app-%1/blob").arg(i), 100'001 + i);
    // Both requests are made without returning to the event loop. Were both results added, the
    // list would hold 80 items instead of 40.
    service.scanForCleanableItems();
    service.scanForCleanableItems();
    ASSERT_TRUE(waitForScan());
    QTest::qWait(50);   // proves that nothing happens: the second request's result changes nothing
    EXPECT_EQ(service.cleanableItems().size(), 40);

    kv::DemoProfile profile = kv::DemoDataService::shared().profile();
    profile.cleanupCandidates = {demoFile("Only Demo", kv::DemoFileCategory::images, 42)};
    kv::DemoDataService::shared().setProfile(profile);
    service.scanForCleanableItems();
    // No demo scan is requested here: the switch alone must replace the running real scan with the
    // demo list.
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, "silicon");
    kv::NotificationCenter::defaultCenter().post(kv::Notifications::demoModeChanged);
    ASSERT_TRUE(waitForScan());
    QTest::qWait(100);   // proves that nothing happens: the real scan's late result is dropped
    ASSERT_EQ(service.cleanableItems().size(), 1);
    EXPECT_EQ(service.cleanableItems().front().name, "Only Demo");
}

TEST_F(CleanupServiceTest, DemoScanMapsCandidatesAfterItsPause)
{
    kv::DemoProfile profile = kv::DemoDataService::shared().profile();
    profile.cleanupCandidates = {
        demoFile("sys", kv::DemoFileCategory::system, 1), demoFile("bin", kv::DemoFileCategory::bin, 2),
        demoFile("img", kv::DemoFileCategory::images, 3), demoFile("dev", kv::DemoFileCategory::developer, 4),
        demoFile("log", kv::DemoFileCategory::logs, 5),   demoFile("tb", kv::DemoFileCategory::trash, 6),
    };
    kv::DemoDataService::shared().setProfile(profile);
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, "intel");

    service.scanForCleanableItems();
    // One pass over the pending events must not be enough to fill the list, as the 50 ms pause is
    // still running.
    QCoreApplication::processEvents();
    EXPECT_TRUE(service.cleanableItems().isEmpty());
    ASSERT_TRUE(waitForScan());
    // Entries match the candidates by position. The demo category bin becomes trash, while the
    // demo category trash becomes cache, as images do. System is the one that starts unticked.
    const QList<QPair<CleanupCategory, bool>> expected = {
        {CleanupCategory::systemJunk, false}, {CleanupCategory::trash, true}, {CleanupCategory::cache, true},
        {CleanupCategory::xcodeCache, true},  {CleanupCategory::logs, true},  {CleanupCategory::cache, true},
    };
    // Stops the case on a wrong size, so the indexes below stay in range.
    ASSERT_EQ(service.cleanableItems().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(service.cleanableItems().at(i).category, expected.at(i).first) << i;
        EXPECT_EQ(service.cleanableItems().at(i).isSelected, expected.at(i).second) << i;
    }
    // Unlike a real scan, a demo scan does not count as having scanned.
    EXPECT_FALSE(service.hasScanned());
}

// Failures stay listed and uncounted; items already in the Trash are deleted
// for good with their record instead of being "moved to the Trash" again.
TEST_F(CleanupServiceTest, DeleteItemsTrashesOrDeletesForGoodAndCounts)
{
    const QString doomed = home.writeFile(".cache/doomed/blob", 200'000);
    const QString oldTrash = home.writeFile("trashed.bin", 150'000);
    const auto inTrash = kv::Trash::moveToTrash(oldTrash);
    ASSERT_TRUE(inTrash.ok());
    const QString infoFile = kv::Paths::homeTrashInfo() + "/trashed.bin.trashinfo";
    ASSERT_TRUE(QFile::exists(infoFile));

    service.scanForCleanableItems();
    ASSERT_TRUE(waitForScan());
    // The two are the folder .cache/doomed, offered whole, and the file already in the Trash.
    ASSERT_EQ(service.cleanableItems().size(), 2);
    QList<CleanableItem> items = service.cleanableItems();
    CleanableItem missing{.name = "gone", .path = home.path() + "/no-such-thing", .size = 999};
    // Put first, so that a failure at the start must not keep the items after it from being
    // removed.
    items.prepend(missing);

    service.deleteItems(items);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isDeleting(); }, 20000));

    EXPECT_TRUE(service.cleanableItems().isEmpty());
    // 200,000 for the folder plus 150,000 for the Trash item; the 999 claimed by the missing one
    // is left out, and the file count is 2, not 3.
    EXPECT_EQ(stats.bytesFreed(), 350'000);
    EXPECT_EQ(stats.filesDeleted(), 2);
    EXPECT_FALSE(QFile::exists(QFileInfo(doomed).path()));
    EXPECT_TRUE(QFile::exists(kv::Paths::homeTrashFiles() + "/doomed/blob"));
    EXPECT_FALSE(QFile::exists(inTrash.value()));
    EXPECT_FALSE(QFile::exists(infoFile));
    // The Trash now holds the freshly trashed folder alone.
    EXPECT_EQ(QDir(kv::Paths::homeTrashInfo()).entryList(QDir::Files), QStringList{"doomed.trashinfo"});
}

// The list is found again when System Junk is shown after the Trash or the
// caches changed behind it (the dashboard read 292.6 MB while the list of
// the session's start said 1.3 MB), and not when nothing changed; its own
// removals leave it current. A scan brings the dashboard's figures along.
TEST_F(CleanupServiceTest, AListOlderThanTheDiskFiguresIsFoundAgainWhenShown)
{
    kv::DiskService disk;
    disk.refreshCoalesceMs = 10;
    service.setDiskService(&disk);
    // Not loading is also true before a first measurement, so having figures is asked for as well.
    const auto measured = [&] { return QTest::qWaitFor([&] { return !disk.isLoading() && disk.hasDiskInfo(); }, 20000); };
    home.writeFile(".cache/app/blob", 200'000);
    service.scanForCleanableItems();
    ASSERT_TRUE(waitForScan());
    ASSERT_EQ(service.cleanableItems().size(), 1);
    ASSERT_TRUE(measured()) << "the scan measures the disk figures again";

    disk.fetchDiskInfo();   // the dashboard shown: nothing changed
    ASSERT_TRUE(measured());
    service.refreshIfOutdated();
    EXPECT_FALSE(service.isScanning());

    ASSERT_TRUE(kv::Trash::moveToTrash(home.writeFile("later.bin", 300'000)).ok());
    disk.fetchDiskInfo();
    // Waits for the service to notice the new figures, since the refresh below starts a scan when
    // the list is outdated and does nothing otherwise.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.isOutdated(); }, 20000));
    service.refreshIfOutdated();
    EXPECT_TRUE(service.isScanning());
    ASSERT_TRUE(waitForScan());
    EXPECT_EQ(service.cleanableItems().size(), 2);
    EXPECT_FALSE(service.isOutdated());
    // Lets the scan's own measurement finish before the removal changes the disk again.
    ASSERT_TRUE(measured());

    // Its own cleaning changes the figures to what the list already shows.
    service.deleteItems({service.cleanableItems().first()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isDeleting(); }, 20000));
    // Measured twice, so the list must stay current beyond the first look after the removal.
    for (int look = 0; look < 2; ++look) {
        disk.fetchDiskInfo();
        ASSERT_TRUE(measured());
    }
    EXPECT_FALSE(service.isOutdated());
}

// The reported case: the scan listed a download, then Downloads became a
// link to another folder holding a file of the same name. The removal is
// refused and told; neither file is touched and the item stays listed.
TEST_F(CleanupServiceTest, AnItemWhoseFolderBecameALinkIsRefusedAndTold)
{
    kvtest::SwapScene scene(home, "Downloads", "old-installer.bin", 5'000'000);
    kvtest::setAge(scene.listedPath, 200);
    service.scanForCleanableItems();
    ASSERT_TRUE(waitForScan());
    // Holds a copy, so the item as listed before the swap can be handed to the removal after it.
    std::optional<CleanableItem> item;
    for (const CleanableItem& i : service.cleanableItems())
        if (i.name == "old-installer.bin")
            item = i;
    ASSERT_TRUE(item);

    // The swap must come between the scan and the removal: the item then still carries the path
    // found when Downloads was a real folder.
    scene.apply(kvtest::Swap::folderToLink);
    QStringList told;
    // The callback receives the failed item and its error text. It writes to a local list, so the
    // wait below must end before the case does.
    service.deleteItems({*item}, [&](const CleanableItem&, const QString& error) { told << error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isDeleting(); }, 20000));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("“old-installer.bin”") && told[0].contains("moved or replaced by a link"))
        << told[0].toStdString();
    EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
    EXPECT_TRUE(QDir(kv::Paths::homeTrashFiles()).isEmpty());
    EXPECT_TRUE(service.item(item->id));
    EXPECT_EQ(stats.filesDeleted(), 0);
}

// APT's package cache is never moved to the Trash: one administrator
// "apt-get clean" empties it and its partial downloads, and both leave the
// list only when that succeeded.
TEST_F(CleanupServiceTest, PackageCacheIsCleanedByTheAdministrator)
{
    const kv::JunkLocations l = kvtest::fixtureLocations(home);
    kvtest::sparseFile(l.updateCaches.at(0).path + "/a.deb", 20'000'000);
    kvtest::sparseFile(l.failedInstall.path + "/b.deb", 200'000'000);
    home.writeFile(".cache/app/blob", 200'000);
    service.scanForCleanableItems();
    ASSERT_TRUE(waitForScan());
    // The update cache, the partial downloads and the ordinary app folder.
    ASSERT_EQ(service.cleanableItems().size(), 3);
    QList<CleanableItem> apt;
    for (const CleanableItem& i : service.cleanableItems())
        if (service.needsAdministrator(i))
            apt << i;
    ASSERT_EQ(apt.size(), 2);

    // Atomic because the clean may be called on another thread while this one polls the count.
    std::atomic<int> runs = 0;
    // A text means the clean failed. The lambda captures it by reference, so changing it later
    // changes what the next run returns.
    QString answer = QStringLiteral("The administrator password request was cancelled or refused.");
    service.administratorClean = [&] {
        ++runs;
        return answer;
    };
    service.deleteItems({apt.first()});
    // The count rises before the answer has been handled, so the wait also asks for the clean to
    // be over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1 && !service.isCleaningWithAdministrator(); }, 20000));
    EXPECT_EQ(service.cleanableItems().size(), 3) << "a refused clean removes nothing from the list";
    EXPECT_TRUE(QFile::exists(l.updateCaches.at(0).path + "/a.deb")) << "never moved to the Trash";

    // Changed after the first clean has ended, so no run reads it meanwhile; the cleared answer
    // makes the next run a success.
    answer.clear();
    // Starts with a text that no run returns, so the wait below ends when the callback has really
    // been called.
    QString reported = "unset";
    service.cleanWithAdministrator([&](const QString& error) { reported = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported != "unset"; }, 20000));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(reported, QString());
    ASSERT_EQ(service.cleanableItems().size(), 1);
    EXPECT_EQ(service.cleanableItems().first().name, "app");
    // One run frees both entries: 20,000,000 plus 200,000,000. The refused run added nothing.
    EXPECT_EQ(stats.bytesFreed(), 220'000'000);
}

TEST_F(CleanupServiceTest, SmartScanListsAndPermissionText)
{
    EXPECT_TRUE(service.systemJunkItems().isEmpty());
    EXPECT_TRUE(service.largeFiles().isEmpty());
    EXPECT_TRUE(service.downloadsItems().isEmpty());

    // These two sizes sit on either side of the limit for large files: exactly 50,000,000 is left
    // out, one byte more is included.
    home.writeFile(".cache/exactly/blob", 50'000'000);
    home.writeFile(".cache/above/blob", 50'000'001);
    const QString dl = kvtest::sparseFile(kv::Paths::downloads() + "/old.bin", 60'000'000);
    kvtest::setAge(dl, 120);
    service.scanForCleanableItems();
    ASSERT_TRUE(waitForScan());
    ASSERT_EQ(service.cleanableItems().size(), 3);
    // Both cache folders count as system junk here, so this list is wider than the category of
    // that name; the download is not in it.
    EXPECT_EQ(service.systemJunkItems().size(), 2);
    ASSERT_EQ(service.largeFiles().size(), 2);
    // The smaller item comes first, 50,000,001 before 60,000,000, so the list is not sorted by
    // falling size.
    EXPECT_EQ(service.largeFiles().at(0).name, "above");
    EXPECT_EQ(service.largeFiles().at(1).name, "old.bin");
    EXPECT_EQ(service.downloadsItems().size(), 1);

    EXPECT_TRUE(kv::CleanupService::isPermissionError("Access denied: Logs. checks permissions."));
    // Matches on the word in capitals, so case is ignored.
    EXPECT_TRUE(kv::CleanupService::isPermissionError("PERMISSION missing"));
    EXPECT_FALSE(kv::CleanupService::isPermissionError("Disk vanished"));
}

} // namespace
