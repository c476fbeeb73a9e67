#include "Services/DiskService.h"
#include "Services/SessionStatsService.h"
#include "Cleanup/CleanupViewModel.h"
#include "CleanupFixture.h"
#include "Demo/DemoDataService.h"
#include "Files/Trash.h"
#include "Platform/UserDefaults.h"
#include "Platform/SettingsKeys.h"
#include "support/FaultGate.h"
#include "support/PostSpy.h"
#include "support/LoopDrive.h"

#include <QMap>
#include <QTimer>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using kv::CleanableItem;
using kv::CleanupCategory;

namespace {

// A screen over a finished scan of a fixture home.
class CleanupViewModelTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    kv::SessionStatsService stats;   // what this case's cleanups count, from nothing
    kv::CleanupService service{{&stats}, nullptr};
    kv::DiskService disk;
    kv::CleanupViewModel vm;

    void SetUp() override
    {
        kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, "off");
        kv::UserDefaults::standard().remove("savedCleanupFilters");
        service.setLocationsOverride(kvtest::fixtureLocations(home));
        vm.setCleanupService(&service);
        disk.refreshCoalesceMs = 10;
    }
    void TearDown() override { kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, "off"); }

    // Deletes run on the service's worker; this waits until all have landed.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isDeleting(); }, 20000));
    }
    void scan()
    {
        service.scanForCleanableItems();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isScanning(); }, 10000));
    }
    // Caches (selected), one log (selected), one old download (unselected).
    void standardFixture()
    {
        home.writeFile(".cache/browser-data/blob", 300'000);
        home.writeFile(".cache/thumbnails/blob", 200'000);
        home.writeFile(".local/state/app/logs/app-logs/blob", 150'000);
        const QString dl = kvtest::sparseFile(kv::Paths::downloads() + "/installer.bin", 2'000'000);
        kvtest::setAge(dl, 200);
        scan();
    }
    QString idOf(const QString& name) const
    {
        for (const auto& i : service.cleanableItems())
            if (i.name == name)
                return i.id.toString(QUuid::WithoutBraces);
        return {};
    }
    QStringList visibleNames() const
    {
        QStringList out;
        for (const auto& i : vm.visibleItems())
            out << i.name;
        return out;
    }
    QStringList selectedNames() const
    {
        QStringList out;
        for (const auto& i : vm.selectedItems())
            out << i.name;
        return out;
    }
};

TEST_F(CleanupViewModelTest, SectionsTotalsAndHiddenSelection)
{
    standardFixture();
    EXPECT_EQ(visibleNames(), (QStringList{"browser-data", "thumbnails", "app-logs", "installer.bin"}));
    EXPECT_EQ(vm.safeCount(), 3);
    EXPECT_EQ(vm.reviewCount(), 1);
    EXPECT_EQ(vm.selectedSize(), 650'000);
    EXPECT_EQ(vm.hiddenSelectedCount(), 0);

    vm.setFilterText("THUMB");
    EXPECT_EQ(visibleNames(), QStringList{"thumbnails"});
    EXPECT_EQ(vm.hiddenSelectedCount(), 2);
    EXPECT_EQ(vm.selectedSize(), 650'000);   // hidden selected items still count

    // "All" acts on visible items only; hidden ones keep their flag.
    vm.setFilterText("bin");
    vm.selectAll();
    EXPECT_EQ(selectedNames(), (QStringList{"browser-data", "thumbnails", "app-logs", "installer.bin"}));
    vm.selectNone();
    EXPECT_EQ(selectedNames(), (QStringList{"browser-data", "thumbnails", "app-logs"}));
}

// "Easy" follows its category table alone, replacing earlier choices.
TEST_F(CleanupViewModelTest, EasySelectionAndShowSelectedOnly)
{
    home.writeFile(".cache/app/blob", 200'000);
    home.writeFile(".cache/Homebrew/pkg", 10);
    home.writeFile(".cache/google-chrome/Default/blob", 60'000);
    home.writeFile(".local/state/app/logs/app-logs/blob", 150'000);
    home.writeFile(".npm/_cacache/a/x", 10);
    kvtest::sparseFile(home.path() + "/Applications/Install macOS Test.app/x", 10);
    const QString dl = kvtest::sparseFile(kv::Paths::downloads() + "/old.bin", 2'000'000);
    kvtest::setAge(dl, 200);
    ASSERT_TRUE(kv::Trash::moveToTrash(home.writeFile("gone.bin", 200'000)).ok());
    scan();
    ASSERT_EQ(service.cleanableItems().size(), 8);

    vm.toggleSelection("00000000-0000-0000-0000-000000000000");   // unknown ids do nothing
    vm.selectAll();
    vm.selectLowHangingFruit();
    const QHash<CleanupCategory, bool> easy = {
        {CleanupCategory::cache, true},      {CleanupCategory::logs, true},        {CleanupCategory::trash, true},
        {CleanupCategory::downloads, false}, {CleanupCategory::npmCache, false},   {CleanupCategory::brewCache, true},
        {CleanupCategory::browserCache, true}, {CleanupCategory::systemJunk, true},
    };
    QSet<CleanupCategory> seen;
    for (const auto& i : service.cleanableItems()) {
        seen.insert(i.category);
        EXPECT_EQ(i.isSelected, easy.value(i.category)) << i.name.toStdString();
    }
    EXPECT_EQ(seen.size(), 8);

    vm.setShowSelectedOnly(true);
    EXPECT_EQ(vm.visibleCount(), 6);
    vm.selectNone();
    EXPECT_EQ(vm.visibleCount(), 0);
    EXPECT_EQ(vm.selectedCount(), 0);
    EXPECT_TRUE(vm.showSelectedOnly());   // the mode stays on with nothing to show
}

TEST_F(CleanupViewModelTest, SavedFilterChips)
{
    auto& defaults = kv::UserDefaults::standard();
    EXPECT_TRUE(vm.savedFilters().isEmpty());
    vm.addFilter("Logs");
    vm.addFilter("Logs");
    vm.addFilter("logs");
    vm.addFilter("  ");
    EXPECT_EQ(vm.savedFilters(), (QStringList{"Logs", "logs", "  "}));
    EXPECT_EQ(defaults.string("savedCleanupFilters"), R"(["Logs","logs","  "])");
    vm.removeFilter("Logs");
    EXPECT_EQ(vm.savedFilters(), (QStringList{"logs", "  "}));

    defaults.setValue("savedCleanupFilters", "{broken");
    EXPECT_TRUE(vm.savedFilters().isEmpty());
    vm.addFilter("Cache");
    EXPECT_EQ(defaults.string("savedCleanupFilters"), R"(["Cache"])");
    defaults.setValue("savedCleanupFilters", "[1]");
    vm.removeFilter("x");
    EXPECT_EQ(defaults.string("savedCleanupFilters"), "[]");
}

// The bulk clean moves the selection (hidden items included) to the Trash,
// reports the bytes, and the disk card's figures follow without being asked.
TEST_F(CleanupViewModelTest, CleanMovesSelectionToTrashAndReports)
{
    standardFixture();
    vm.setFilterText("browser");
    const QVariantMap confirm = vm.cleanupConfirmation();
    EXPECT_EQ(confirm.value("title").toString(), "Confirm Cleanup");
    EXPECT_EQ(confirm.value("button").toString(), "Clean");
    EXPECT_EQ(confirm.value("message").toString(),
              "This will permanently delete 3 items (650 KB). This action cannot be undone.");

    QSignalSpy refreshes(&disk, &kv::DiskService::fetchFinished);
    disk.fetchDiskInfo();
    ASSERT_TRUE(refreshes.wait(20000));
    const double trashBefore = disk.trashSize();

    kvtest::PostSpy changes(kv::Notifications::diskUsageChanged);
    vm.performCleanup();
    settle();
    EXPECT_EQ(stats.bytesFreed(), 650'000);
    EXPECT_EQ(visibleNames(), QStringList{});
    ASSERT_EQ(service.cleanableItems().size(), 1);
    EXPECT_EQ(service.cleanableItems().front().name, "installer.bin");
    EXPECT_TRUE(QFile::exists(kv::Paths::homeTrashFiles() + "/browser-data/blob"));
    // The figures follow the clean. The Trash's own watcher may measure
    // while the items are still landing (a slow disk, a busy machine); the
    // measurement after the last one counts them all.
    EXPECT_TRUE(QTest::qWaitFor([&] { return disk.trashSize() >= trashBefore + 650'000; }, 20000))
        << "the Trash reads " << disk.trashSize();
    EXPECT_EQ(changes.count(), 1) << "one clean, one refresh asked for";
}

// A long removal runs on the service's worker: the window keeps answering
// while it lasts, the item stays listed (and is not taken twice) until it
// lands, and then it leaves the list and is counted as before. The bulk
// clean, the single delete and the delete for good of a Trash item share
// that one path.
TEST_F(CleanupViewModelTest, ALongDeleteLeavesTheWindowAnswering)
{
    home.writeFile(".cache/thumbnails/blob", 200'000);
    home.writeFile(".cache/browser-data/blob", 300'000);
    ASSERT_TRUE(kv::Trash::moveToTrash(home.writeFile("old.bin", 150'000)).ok());   // above the 100 KB floor
    scan();
    ASSERT_EQ(service.cleanableItems().size(), 3);
    const QString trash = kv::Paths::homeTrashFiles();
    struct Case {
        const char* name;
        std::function<void()> start;
        QString gone;       // no longer there afterwards
        QString inTrash;    // in the Trash afterwards, or empty
        qint64 freed;
    };
    const QString thumbnails = idOf("thumbnails"), old = idOf("old.bin");
    const Case cases[] = {
        {"single delete", [&] { vm.deleteItem(thumbnails); }, home.path() + "/.cache/thumbnails",
         trash + "/thumbnails/blob", 200'000},
        {"delete for good of a Trash item",
         [&] {
             vm.deleteItem(old);
             vm.confirmPendingDelete();
         },
         trash + "/old.bin", {}, 150'000},
        {"bulk clean", [&] { vm.performCleanup(); }, home.path() + "/.cache/browser-data",
         trash + "/browser-data/blob", 300'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds the removal at its start, the way a Trash item of 200,000
        // files holds it for minutes.
        kvtest::FaultGate gate(QStringLiteral("cleanup.disposing"));
        const int listed = int(service.cleanableItems().size());
        const qint64 freedBefore = stats.bytesFreed();
        c.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.state->reached == 1; }, 20000));
        EXPECT_FALSE(gate.state->onWindowThread) << "the removal ran on the window's thread";
        bool answered = false;
        QTimer::singleShot(0, &vm, [&] { answered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000)) << "the window stopped answering";
        EXPECT_TRUE(service.isDeleting());
        EXPECT_EQ(service.deleteTotal(), 1);
        EXPECT_EQ(service.cleanableItems().size(), listed) << "listed until it is gone";
        c.start();   // asked again meanwhile: not taken twice
        EXPECT_EQ(service.deleteTotal(), 1);
        gate.release();
        settle();
        EXPECT_EQ(gate.state->reached, 1);
        EXPECT_EQ(service.cleanableItems().size(), listed - 1);
        EXPECT_EQ(stats.bytesFreed() - freedBefore, c.freed);
        EXPECT_FALSE(QFileInfo::exists(c.gone));
        if (!c.inTrash.isEmpty())
            EXPECT_TRUE(QFileInfo::exists(c.inTrash));
    }
}

// What grew since the scan is named: the confirmation measures the selection
// when it opens, and the list shows the new sizes too.
TEST_F(CleanupViewModelTest, CleanConfirmationMeasuresTheSelectionWhenItOpens)
{
    standardFixture();
    home.writeFile(".cache/thumbnails/more", 1'000'000);
    QSignalSpy ready(&vm, &kv::CleanupViewModel::cleanupConfirmationReady);
    vm.requestCleanup();
    EXPECT_TRUE(vm.isMeasuringSelection());
    vm.requestCleanup();   // a second press while measuring asks nothing more
    ASSERT_TRUE(ready.wait(20000));
    QTest::qWait(20);   // proves that nothing happens: the second press asks nothing
    ASSERT_EQ(ready.count(), 1);
    EXPECT_FALSE(vm.isMeasuringSelection());
    EXPECT_EQ(ready.at(0).at(0).toMap().value("message").toString().toStdString(),
              "This will permanently delete 3 items (1.7 MB). This action cannot be undone.");
    EXPECT_EQ(vm.selectedSize(), 1'650'000);
    EXPECT_EQ(visibleNames().first(), "thumbnails") << "the largest now";
}

TEST_F(CleanupViewModelTest, DemoModeRefusesDeleteAndMoveButCleansTheDemoList)
{
    standardFixture();
    // Found items still listed when demo data comes on are not touched.
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, "silicon");
    QSignalSpy moveAsked(&vm, &kv::CleanupViewModel::moveDestinationRequested);
    vm.performCleanup();
    vm.deleteItem(idOf("thumbnails"));
    vm.requestMove(idOf("thumbnails"));
    EXPECT_EQ(service.cleanableItems().size(), 4);
    EXPECT_EQ(moveAsked.count(), 0);
    EXPECT_TRUE(QFile::exists(home.path() + "/.cache/thumbnails/blob"));

    // The persona's candidates: the bulk clean takes the selected ones off
    // the list and off the demo disk, and no file or statistic is touched.
    kv::DemoProfile profile = kv::DemoDataService::shared().profile();
    const kv::DemoProfile saved = profile;
    kv::DemoFile cache;
    cache.name = "thumbnails";
    cache.path = home.path() + "/.cache/thumbnails";   // even a real path stays
    cache.size = 7'000'000'000;
    cache.category = kv::DemoFileCategory::images;
    kv::DemoFile system = cache;
    system.name = "Installer Data";
    system.category = kv::DemoFileCategory::system;   // unselected
    profile.cleanupCandidates = {cache, system};
    profile.internalDrive.totalSpace = 500'000'000'000;
    profile.internalDrive.usedSpace = 100'000'000'000;
    kv::DemoDataService::shared().setProfile(profile);
    service.demoDelayMs = 10;
    scan();
    ASSERT_TRUE(service.listsDemoItems());
    ASSERT_EQ(vm.selectedCount(), 1);
    vm.performCleanup();
    ASSERT_EQ(service.cleanableItems().size(), 1);
    EXPECT_EQ(service.cleanableItems().first().name, "Installer Data");
    EXPECT_EQ(kv::DemoDataService::shared().profile().internalDrive.usedSpace, 93'000'000'000);
    EXPECT_EQ(stats.bytesFreed(), 0);
    EXPECT_TRUE(QFile::exists(home.path() + "/.cache/thumbnails/blob"));
    kv::DemoDataService::shared().setProfile(saved);
}

TEST_F(CleanupViewModelTest, DeveloperCacheAndTrashItemsAskFirst)
{
    // The warning is about build products that regenerate at once.
    kv::JunkLocations l = kvtest::fixtureLocations(home);
    l.developerCaches = {
        {"DerivedData", home.path() + "/Library/Developer/Xcode/DerivedData", kv::CleanupCategory::xcodeCache}};
    service.setLocationsOverride(l);
    home.writeFile("Library/Developer/Xcode/DerivedData/App/x", 10);
    home.writeFile(".cache/plain/blob", 200'000);
    const QString trashed = home.writeFile("old.bin", 300'000);
    ASSERT_TRUE(kv::Trash::moveToTrash(trashed).ok());
    scan();
    ASSERT_EQ(service.cleanableItems().size(), 3);

    const QVariantMap confirm = vm.cleanupConfirmation();
    EXPECT_EQ(confirm.value("title").toString(), "⚠️ Includes Developer Caches!");
    EXPECT_EQ(confirm.value("button").toString(), "Delete Anyway");
    EXPECT_TRUE(confirm.value("message").toString().contains("Delete 3 items (500 KB) anyway?"));
    EXPECT_TRUE(confirm.value("message").toString().endsWith(
        "1 of these items is already in the Trash and will be deleted for good."));

    QSignalSpy devWarning(&vm, &kv::CleanupViewModel::developerCacheWarningRequested);
    QSignalSpy permanent(&vm, &kv::CleanupViewModel::permanentDeleteRequested);
    vm.confirmPendingDelete();   // nothing pending: nothing happens
    EXPECT_EQ(service.cleanableItems().size(), 3);

    vm.deleteItem(idOf("DerivedData"));
    EXPECT_EQ(devWarning.count(), 1);
    vm.cancelPendingDelete();
    vm.confirmPendingDelete();
    EXPECT_EQ(service.cleanableItems().size(), 3);

    vm.toggleSelection(idOf("old.bin"));
    EXPECT_EQ(vm.deleteMenuTitle(idOf("old.bin")), "Delete Permanently...");
    vm.deleteItem(idOf("old.bin"));
    ASSERT_EQ(permanent.count(), 1);
    EXPECT_EQ(permanent.at(0).at(0).toString(),
              "'old.bin' is already in the Trash. It will be deleted for good. This action cannot be undone.");
    vm.confirmPendingDelete();
    settle();
    EXPECT_TRUE(idOf("old.bin").isEmpty());
    EXPECT_TRUE(QDir(kv::Paths::homeTrashFiles()).isEmpty());
    EXPECT_TRUE(QDir(kv::Paths::homeTrashInfo()).isEmpty());
}

// A delete changes its own row only: what it put into the Trash does not
// come back as a new, ticked row that the next "Clean" would erase for good.
TEST_F(CleanupViewModelTest, DeletingACacheAddsNoTrashRows)
{
    kv::JunkLocations l = kvtest::fixtureLocations(home);
    l.developerCaches = {
        {"DerivedData", home.path() + "/Library/Developer/Xcode/DerivedData", kv::CleanupCategory::xcodeCache}};
    service.setLocationsOverride(l);
    home.writeFile("Library/Developer/Xcode/DerivedData/App/x", 100'000);
    home.writeFile(".cache/thumbnails/blob", 200'000);
    scan();
    ASSERT_EQ(service.cleanableItems().size(), 2);
    const QString thumbnails = idOf("thumbnails");

    QSignalSpy refreshes(&disk, &kv::DiskService::fetchFinished);
    vm.deleteItem(idOf("DerivedData"));
    vm.confirmPendingDelete();   // "Delete Anyway"
    vm.deleteItem(thumbnails);
    settle();
    ASSERT_TRUE(QFile::exists(kv::Paths::homeTrashFiles() + "/DerivedData/App/x"));
    ASSERT_TRUE(refreshes.wait(20000));
    QTest::qWait(1000);   // proves that nothing happens: the list had a second to change
    EXPECT_TRUE(service.cleanableItems().isEmpty()) << visibleNames().join(", ").toStdString();
}

// APT's package cache is never offered to the Trash: its delete runs the
// administrator's clean, and a refusal is shown like any failed delete.
TEST_F(CleanupViewModelTest, PackageCacheDeleteGoesThroughTheAdministrator)
{
    const kv::JunkLocations l = kvtest::fixtureLocations(home);
    kvtest::sparseFile(l.updateCaches.at(0).path + "/a.deb", 20'000'000);
    scan();
    ASSERT_EQ(service.cleanableItems().size(), 1);
    const QString id = idOf("Software Update Cache");
    EXPECT_EQ(vm.deleteMenuTitle(id), "Delete Permanently...");

    std::atomic<int> runs = 0;
    service.administratorClean = [&] {
        ++runs;
        return QStringLiteral("The administrator password request was cancelled or refused.");
    };
    QSignalSpy failed(&vm, &kv::CleanupViewModel::deleteFailed);
    vm.deleteItem(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 20000));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(failed.at(0).at(1).toString().contains("cancelled or refused"));
    EXPECT_EQ(service.cleanableItems().size(), 1);
    EXPECT_TRUE(QFile::exists(l.updateCaches.at(0).path + "/a.deb"));
    EXPECT_FALSE(QFile::exists(kv::Paths::homeTrashFiles() + "/archives"));
}

// A row menu's delete over a selection with several items in the Trash asks
// once about all of them, and the answer takes all of them: none is left
// behind unasked while the menu promised to remove every selected item.
TEST_F(CleanupViewModelTest, MenuDeleteOfSeveralTrashedItemsAsksOnceForAll)
{
    home.writeFile(".cache/plain/blob", 200'000);
    for (const char* name : {"one.bin", "two.bin", "three.bin"})
        ASSERT_TRUE(kv::Trash::moveToTrash(home.writeFile(name, 300'000)).ok());
    scan();
    ASSERT_EQ(service.cleanableItems().size(), 4);
    ASSERT_EQ(vm.selectedCount(), 4);
    QSignalSpy permanent(&vm, &kv::CleanupViewModel::permanentDeleteRequested);
    EXPECT_EQ(vm.deleteMenuTitle(idOf("plain")), "Move 4 Items to Trash");

    vm.deleteFromMenu(idOf("plain"));
    settle();
    EXPECT_TRUE(idOf("plain").isEmpty()) << "the plain item goes at once";
    ASSERT_EQ(permanent.count(), 1);
    EXPECT_EQ(permanent.at(0).at(0).toString(),
              "3 items are already in the Trash. They will be deleted for good. This action cannot be undone.");
    vm.cancelPendingDelete();
    EXPECT_EQ(service.cleanableItems().size(), 3) << "cancelled: all three stay";

    vm.deleteFromMenu(idOf("one.bin"));
    ASSERT_EQ(permanent.count(), 2);
    vm.confirmPendingDelete();
    settle();
    EXPECT_TRUE(service.cleanableItems().empty());
    EXPECT_EQ(QDir(kv::Paths::homeTrashFiles()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList({"plain"}));
}

TEST_F(CleanupViewModelTest, FailedDeleteKeepsItemAndSkipsRefresh)
{
    standardFixture();
    const QString id = idOf("thumbnails");
    QDir(home.path() + "/.cache/thumbnails").removeRecursively();
    QSignalSpy failed(&vm, &kv::CleanupViewModel::deleteFailed);
    QSignalSpy refreshes(&disk, &kv::DiskService::fetchFinished);
    vm.deleteItem(id);
    settle();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "thumbnails");
    EXPECT_TRUE(failed.at(0).at(1).toString().startsWith("'thumbnails' couldn't be deleted.\n\nReason: "));
    EXPECT_FALSE(idOf("thumbnails").isEmpty());
    QTest::qWait(60);   // proves that nothing happens: a failed delete refreshes nothing
    EXPECT_EQ(refreshes.count(), 0);
}

TEST_F(CleanupViewModelTest, MenuTitlesFollowSelectionAndBackedUpMark)
{
    standardFixture();
    const QString thumbs = idOf("thumbnails"), dl = idOf("installer.bin");
    EXPECT_EQ(vm.deleteMenuTitle(thumbs), "Move 3 Items to Trash");
    EXPECT_EQ(vm.moveMenuTitle(thumbs), "Move 3 Items to Folder...");
    EXPECT_EQ(vm.deleteMenuTitle(dl), "Move to Trash");   // unselected row acts alone
    EXPECT_EQ(vm.moveMenuTitle(dl), "Move to Folder...");
    vm.markBackedUp(dl);
    EXPECT_EQ(vm.deleteMenuTitle(dl), "Move to Trash (✓ Backed Up)");
    EXPECT_EQ(kv::CleanupViewModel::movePanelMessage(1), "Choose a destination folder for 1 item");
    EXPECT_EQ(kv::CleanupViewModel::movePanelMessage(3), "Choose a destination folder for 3 items");
}

// Moving into a folder that already holds a same-named item leaves that
// item in place and listed; the others still move, and the dashboard's disk
// figures are measured again.
TEST_F(CleanupViewModelTest, MoveToFolderSkipsNameClashes)
{
    standardFixture();
    const QString dest = home.mkdir("Archive");
    home.writeFile("Archive/thumbnails", QByteArray("already here"));
    QSignalSpy asked(&vm, &kv::CleanupViewModel::moveDestinationRequested);
    QSignalSpy done(&vm, &kv::CleanupViewModel::moveFinished);
    QSignalSpy refreshes(&disk, &kv::DiskService::fetchFinished);
    vm.requestMove(idOf("thumbnails"));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), "Choose a destination folder for 3 items");
    vm.moveTo(QUrl::fromLocalFile(dest));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 3; }, 20000));
    EXPECT_FALSE(idOf("thumbnails").isEmpty());
    EXPECT_TRUE(idOf("browser-data").isEmpty());
    EXPECT_TRUE(QFile::exists(dest + "/browser-data/blob"));
    EXPECT_TRUE(QFile::exists(dest + "/app-logs/blob"));
    EXPECT_TRUE(QFile::exists(home.path() + "/.cache/thumbnails/blob"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return refreshes.count() >= 1; }, 10000));
}

// The first scan's rows come in as insertions: those on an external drive
// are marked so all the same. Names with a line break show whole on one line.
TEST_F(CleanupViewModelTest, RowsOfAScanKnowTheirDriveAndShowWholeNames)
{
    kvtest::LoopDrive usb("USB");
    REQUIRE_LOOP_DRIVE(usb);
    for (const char* name : {"nl\ng.txt", "nl\nt.txt"}) {
        const QString f = home.writeFile(QString("junk/") + name, 150'000);
        ASSERT_TRUE(kv::Trash::moveToTrash(f).ok());
    }
    QFile onDrive(usb.path() + "/old.iso");
    ASSERT_TRUE(onDrive.open(QIODevice::WriteOnly));
    onDrive.write(QByteArray(300'000, 'i'));
    onDrive.close();
    const auto trashed = kv::Trash::moveToTrash(onDrive.fileName());
    ASSERT_TRUE(trashed.ok()) << trashed.error().toStdString();
    kv::JunkLocations l = kvtest::fixtureLocations(home);
    l.trashFolders << QFileInfo(trashed.value()).absolutePath();
    service.setLocationsOverride(l);
    scan();

    auto* model = vm.itemsModel();
    QMap<QString, bool> external;
    for (int r = 0; r < model->rowCount(); ++r)
        external.insert(model->data(model->index(r), kv::CleanupItemListModel::NameRole).toString(),
                        model->data(model->index(r), kv::CleanupItemListModel::IsExternalRole).toBool());
    EXPECT_EQ(external, (QMap<QString, bool>{{"nl⏎g.txt", false}, {"nl⏎t.txt", false}, {"old.iso", true}}));
    for (int r = 0; r < model->rowCount(); ++r)
        EXPECT_FALSE(model->data(model->index(r), kv::CleanupItemListModel::PathTextRole).toString().contains('\n'));
}

// Items handed over by a running scan are inserted among the rows already
// drawn; rows are not rebuilt, and a changed row is told as changed.
TEST(CleanupItemList, NewItemsAreInsertedNotReset)
{
    auto item = [](const char* name) { return CleanableItem{.name = name, .path = QString("/x/") + name}; };
    const CleanableItem a = item("a"), b = item("b"), c = item("c"), d = item("d");
    kv::CleanupItemListModel model;
    model.update({a, c}, {});
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    CleanableItem picked = a;
    picked.isSelected = true;
    model.update({b, picked, c, d}, {});
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 3);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.data(model.index(r), kv::CleanupItemListModel::NameRole).toString();
    EXPECT_EQ(names, QStringList({"b", "a", "c", "d"}));
    EXPECT_TRUE(model.data(model.index(1), kv::CleanupItemListModel::IsSelectedRole).toBool());

    model.update({d, c}, {});   // a new order: rebuilt
    EXPECT_EQ(reset.count(), 1);
}

// A browser's cache and the other folders the scanner offers whole are
// drawn as folders, whatever their names; a file keeps its name's symbol.
TEST(CleanupItemList, FoldersOfferedWholeShowAFolder)
{
    const struct {
        const char* name;
        std::optional<QString> fileType;
        const char* icon;
    } cases[] = {
        {"Chromium Cache", QString("Browser Cache"), "folder.fill"},
        {"APT Cache", QString("System Cache"), "folder.fill"},
        {"Partial Downloads", QString("Install Residue"), "folder.fill"},
        {"Local Mobile Backups", QString("Local Device Backups"), "folder.fill"},
        {"thumbnails", QString("Directory"), "folder.fill"},
        {"old.log", QString("text/x-log"), "doc.text.magnifyingglass"},
        {"Chromium Cache", std::nullopt, "doc"},
    };
    QList<CleanableItem> items;
    for (const auto& c : cases)
        items << CleanableItem{.name = c.name, .path = QString("/x/") + c.name, .fileType = c.fileType};
    kv::CleanupItemListModel model;
    model.update(items, {});
    ASSERT_EQ(model.rowCount(), int(std::size(cases)));
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(model.data(model.index(r), kv::CleanupItemListModel::IconRole).toString(), cases[r].icon)
            << cases[r].name;
}

} // namespace
