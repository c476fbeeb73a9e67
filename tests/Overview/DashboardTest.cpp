/*
 * These tests pin down what the dashboard shows, at two levels. The DashboardFigures tests call
 * pure functions with made-up disk figures and compare texts, sums and states at their limits. The
 * DashboardViewModelTest tests then build a view model on link facts handed in through a reader,
 * on real mounted drives or on a demo profile, and read back the finished texts. Demo mode and the
 * demo profile are state shared by the whole process, so a test sets them before it builds its
 * view model, and they are put back afterwards.
 */
#include "Services/DiskService.h"
#include "Demo/DemoDataService.h"
#include "Overview/DashboardFigures.h"
#include "Overview/DashboardViewModel.h"
#include "Overview/OverviewSources.h"
#include "Platform/MountWatcher.h"
#include "Format/ByteFormat.h"
#include "Platform/UserDefaults.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"
#include "Platform/SettingsKeys.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Free space is derived as total minus used, so disk(1000, 679) has 321 free. The fields are
// filled by position and share one type, so reordering them in DiskInfo would still compile but
// mix up the figures.
DiskInfo disk(qint64 total, qint64 used, qint64 trash = 0, qint64 caches = 0)
{
    return DiskInfo{total, used, total - used, trash, caches};
}

} // namespace

TEST(DashboardFigures, VerdictThresholdsAreStrict)
{
    // With a total of 10,000 one unit is 0.01%, so each pair of cases sits on a limit and just
    // past it. Exactly 90% or 75% still gets the milder verdict.
    const struct { qint64 used; const char* text; } cases[] = {
        {9000, "Consider freeing up some space."},          // exactly 90%
        {9001, "Your computer is running low on space."},         // 90.01%
        {7500, "Your computer has plenty of space available."},   // exactly 75%
        {7501, "Consider freeing up some space."},
        {0, "Your computer has plenty of space available."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dashboard::statusMessage(disk(10000, c.used)), QString::fromLatin1(c.text)) << c.used;
    // No measurement is a state of its own, distinct from an empty disk. A total of 0 must give
    // 0.0 rather than the result of a division by zero.
    EXPECT_EQ(Dashboard::statusMessage(std::nullopt), "Loading...");
    EXPECT_EQ(Dashboard::usedPercentage(disk(0, 0)), 0.0);
}

TEST(DashboardFigures, StorageTexts)
{
    // 679 of 1000 is 67.9%, and the text drops the fraction instead of rounding up to 68.
    EXPECT_EQ(Dashboard::percentFullText(Dashboard::usedPercentage(disk(1000, 679))), "67% Full");
    EXPECT_EQ(Dashboard::percentFullText(0), "0% Full");
    // From 1,000,000,000,000 bytes on, the total is cut to whole terabytes: one byte short of 2 TB
    // still reads "1 TB". One byte short of 1 TB goes through the ordinary byte format.
    const struct { qint64 total; QString text; } totals[] = {
        {999'999'999'999, ByteFormat::file(999'999'999'999)},
        {1'000'000'000'000, "1 TB"},
        {1'500'000'000'000, "1 TB"},
        {1'999'999'999'999, "1 TB"},
        {2'000'000'000'000, "2 TB"},
    };
    for (const auto& t : totals)
        EXPECT_EQ(Dashboard::totalText(t.total), t.text) << t.total;
    EXPECT_EQ(Dashboard::availableLine(0, 0), "Only Zero bytes available of Zero bytes");
}

TEST(DashboardFigures, QuickCleanFigureAndCleanState)
{
    using CS = Dashboard::CleanState;
    // The first row has caches far below the threshold, yet 1 byte of Trash makes them count: 1 +
    // 5,000 = 5,001. Without Trash the threshold is inclusive, so 100,000,000 counts in full and
    // 99,999,999 gives 0.
    const struct { qint64 trash, caches; qint64 figure; CS state; } cases[] = {
        {1, 5'000, 5'001, CS::needsCleaning},             // any Trash brings the caches along
        {0, 100'000'000, 100'000'000, CS::needsCleaning}, // caches count from the threshold
        {0, 99'999'999, 0, CS::clean},
        {0, 0, 0, CS::clean},
    };
    for (const auto& c : cases) {
        const DiskInfo info = disk(1000, 10, c.trash, c.caches);
        EXPECT_EQ(Dashboard::quickCleanFigure(info, false, 0), c.figure) << c.trash << "/" << c.caches;
        EXPECT_EQ(Dashboard::cleanState(info, false), c.state) << c.trash << "/" << c.caches;
    }
    // Nothing measured yet: no verdict either way.
    EXPECT_EQ(Dashboard::cleanState(std::nullopt, false), CS::unknown);
    // Demo: the candidates, never the Trash, and never "clean".
    EXPECT_EQ(Dashboard::quickCleanFigure(disk(1000, 10, 500, 0), true, 0), 0);
    // In demo mode the figure is the third argument, here 42, and it needs no disk measurement.
    EXPECT_EQ(Dashboard::quickCleanFigure(std::nullopt, true, 42), 42);
    EXPECT_EQ(Dashboard::cleanState(std::nullopt, true), CS::needsCleaning);
}

TEST(DashboardFigures, LinkCountsAndDriveBars)
{
    // The expected 2 fits Photos, which has no extension, and Archive.old/, whose trailing slash
    // outweighs its dot.
    const QList<Dashboard::LinkRow> rows = {{"Photos", 1}, {"Backup.dmg", 2}, {"Archive.old/", 3}, {"notes.txt", 4}};
    EXPECT_EQ(Dashboard::linkedFoldersCount(rows), 2);
    EXPECT_EQ(Dashboard::itemWord(1), "Item");
    EXPECT_EQ(Dashboard::itemWord(0), "Items");
    EXPECT_EQ(Dashboard::itemWord(4), "Items");
    // The share is used / (used + free), not used / capacity: 1.6 / (1.6 + 2.4) = 0.4. Two zeros
    // give 0.0.
    EXPECT_DOUBLE_EQ(Dashboard::usedShare(1'600'000'000'000, 2'400'000'000'000), 0.4);
    EXPECT_DOUBLE_EQ(Dashboard::usedShare(50, 50), 0.5) << "blocks kept for root count in neither";
    EXPECT_DOUBLE_EQ(Dashboard::usedShare(0, 0), 0.0);
}

class DashboardViewModelTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so demo mode cannot leak into the next test
    // through the shared settings. It also runs before the temporary home is destroyed.
    void TearDown() override
    {
        UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off"));
    }
    kvtest::TempHome home;
    OverviewSources sources;   // the link facts the test gives
};

TEST_F(DashboardViewModelTest, SaysNothingAboutCleanlinessBeforeTheDiskIsMeasured)
{
    // Nothing asks this service to measure, so the view model has to answer without any disk
    // figures.
    DiskService service;
    DashboardViewModel vm;
    vm.setDiskService(&service);
    EXPECT_EQ(vm.statusMessage(), "Loading...");
    EXPECT_EQ(vm.cleanState(), DashboardViewModel::CleanUnknown);
    EXPECT_EQ(vm.quickCleanText(), "Loading...");
    EXPECT_EQ(vm.percentFullText(), "0% Full");
}

TEST_F(DashboardViewModelTest, RegistryRowsFeedTheLinkCard)
{
    OverviewSources::LinkFacts facts;
    facts.rows = {{"Photos", 1'000}, {"Backup.dmg", 2'000}, {"Archive.old/", 3'000}, {"notes.txt", 4'000}};
    facts.allHealthy = false;
    // The reader is set before the view model is built, and it holds its own copy of the facts.
    sources.setLinkFactsReader([facts] { return facts; });
    DashboardViewModel vm({&sources, &MountWatcher::shared()}, nullptr);
    EXPECT_EQ(vm.linkCountText(), "4");
    EXPECT_EQ(vm.linkItemWord(), "Items");
    EXPECT_EQ(vm.linkHealthText(), "Issues Detected");
    // Rows given only a name and a size count as having freed space, so all four add up: 1,000 +
    // 2,000 + 3,000 + 4,000 = 10,000.
    EXPECT_EQ(vm.savedText(), "Saved ~" + ByteFormat::file(10'000));
}

// Only a copy that left the disk saved anything: a link whose copy went to
// another folder of the same drive counts 0 on the card.
TEST_F(DashboardViewModelTest, OnlyCopiesThatLeftTheDiskCountAsSaved)
{
    // A tmpfs is a file system of its own, so a copy on it has left the disk that holds the
    // temporary home.
    kvtest::TmpfsMount drive;
    REQUIRE_TMPFS(drive);
    const QString sameDisk = home.writeFile("Elsewhere/clip.mov", 1'800'000);
    const QString otherDisk = drive.path() + "/song.flac";
    QFile f(otherDisk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5'000, 's'));
    f.close();
    LinkedFile here, away;
    here.fileName = "clip.mov";
    here.fileSize = 1'800'000;
    here.originalPath = home.path() + "/Movies/clip.mov";
    here.destinationPath = sameDisk;
    away.fileName = "song.flac";
    away.fileSize = 5'000;
    away.originalPath = home.path() + "/Music/song.flac";
    away.destinationPath = otherDisk;
    // Only the folders of the two originals are created, not the originals themselves, so
    // linkRowOf has to judge without them.
    home.mkdir("Movies");
    home.mkdir("Music");
    EXPECT_FALSE(OverviewSources::linkRowOf(here).freesSpace);
    EXPECT_TRUE(OverviewSources::linkRowOf(away).freesSpace);
    // A copy on a drive that is not plugged in left the disk all the same.
    away.destinationPath = "/media/gone/song.flac";
    EXPECT_TRUE(OverviewSources::linkRowOf(away).freesSpace);

    OverviewSources::LinkFacts facts;
    facts.rows = {OverviewSources::linkRowOf(here), OverviewSources::linkRowOf(away)};
    sources.setLinkFactsReader([facts] { return facts; });
    DashboardViewModel vm({&sources, &MountWatcher::shared()}, nullptr);
    // Both links are counted, but of 1,805,000 bytes only the 5,000 of song.flac are reported as
    // saved.
    EXPECT_EQ(vm.linkCountText(), "2");
    EXPECT_EQ(vm.savedText(), "Saved ~" + ByteFormat::file(5'000));
}

TEST_F(DashboardViewModelTest, TheDrivesCardFollowsDrivesPluggedAndPulled)
{
    DashboardViewModel vm;
    auto listed = [&vm](const QString& name) {
        for (const QVariant& d : vm.externalDrives())
            if (d.toMap().value("name").toString() == name)
                return true;
        return false;
    };
    // Plugged in after the view model exists, so the card has to notice it by itself. The pointer
    // lets the test pull the drive midway with reset().
    auto drive = std::make_unique<kvtest::LoopDrive>("Dashcard");
    REQUIRE_LOOP_DRIVE(*drive);
    // The list is updated asynchronously, so the test polls for the name instead of reading it
    // once.
    EXPECT_TRUE(kvtest::waitUntil([&] { return listed("Dashcard"); })) << "listed without another refresh";
    EXPECT_TRUE(vm.showExternalDrives());
    drive.reset();
    EXPECT_TRUE(kvtest::waitUntil([&] { return !listed("Dashcard"); })) << "gone once it is unmounted";
}

TEST_F(DashboardViewModelTest, DemoModeAnswersFromTheProfile)
{
    DemoProfile profile;
    profile.internalDrive = {"Macintosh HD", 1'000'000'000'000, 679'000'000'000, {}};
    profile.externalDrives = {};
    for (int i = 0; i < 5; ++i)
        profile.activeTetherfolds << DemoLink{"L", "/a", "/b", 1'000'000, {}};
    // The demo service is shared by the process, so its profile is kept here and restored on the
    // last line.
    const DemoProfile previous = DemoDataService::shared().profile();
    DemoDataService::shared().setProfile(profile);
    UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("silicon"));

    DashboardViewModel vm;
    EXPECT_TRUE(vm.demoMode());
    // 679 of 1,000 billion bytes used is 67.9%, cut to 67, which leaves the 321 billion in the
    // next line.
    EXPECT_EQ(vm.percentFullText(), "67% Full");
    EXPECT_EQ(vm.availableLine(), "Only " + ByteFormat::file(321'000'000'000) + " available of 1 TB");
    // Empty candidates: the figure is zero, yet the screen never calls it clean.
    EXPECT_EQ(vm.quickCleanText(), ByteFormat::file(0));
    EXPECT_EQ(vm.cleanState(), DashboardViewModel::NeedsCleaning);
    EXPECT_EQ(vm.memoryUsedText(), ByteFormat::file(12'000'000'000));
    EXPECT_DOUBLE_EQ(vm.memoryFraction(), 0.375);
    EXPECT_EQ(vm.cpuLoadText(), "45%");
    EXPECT_EQ(vm.uptimeText(), "3d 12h");
    // The profile itself holds only 5 links, so the shown count is not simply the length of its
    // list.
    EXPECT_EQ(vm.linkCountText(), "755");
    EXPECT_EQ(vm.linkHealthText(), "All Healthy");
    ASSERT_TRUE(vm.showExternalDrives());
    const QVariantList drives = vm.externalDrives();
    // The profile lists no external drives, yet demo mode still shows two of its own.
    ASSERT_EQ(drives.size(), 2);
    const QVariantMap first = drives[0].toMap(), second = drives[1].toMap();
    EXPECT_EQ(first["name"].toString(), "External Drive");
    EXPECT_EQ(first["linkedText"].toString(), "750 linked");
    EXPECT_DOUBLE_EQ(first["usedFraction"].toDouble(), 0.0);
    EXPECT_EQ(second["name"].toString(), "Backup HDD");
    EXPECT_EQ(second["linkedText"].toString(), "156 linked");
    EXPECT_EQ(second["freeLine"].toString(),
              ByteFormat::file(2'400'000'000'000) + " Free of " + ByteFormat::file(4'000'000'000'000));
    // 2.4 of 4.0 trillion bytes are free, so 1.6 / 4.0 = 0.4 is used.
    EXPECT_DOUBLE_EQ(second["usedFraction"].toDouble(), 0.4);
    DemoDataService::shared().setProfile(previous);
}

// Whatever asks the dashboard to refresh, the screen redraws only when a
// figure it shows reads differently.
TEST_F(DashboardViewModelTest, RefreshesThatChangeNothingShownPublishNothing)
{
    UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("silicon"));
    DashboardViewModel demo;
    // The spies are attached after construction, so they count only what the refreshes below
    // publish.
    QSignalSpy demoChanged(&demo, &DashboardViewModel::changed);
    QSignalSpy demoSystem(&demo, &DashboardViewModel::systemChanged);
    for (int i = 0; i < 3; ++i) {
        demo.refresh();
        demo.refreshSystem();
    }
    EXPECT_EQ(demoChanged.count(), 0);
    EXPECT_EQ(demoSystem.count(), 0);
    // Switched off before the second view model is built, so that one reads the link facts instead
    // of demo data.
    UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off"));

    // A figure that does change is published at once.
    OverviewSources::LinkFacts facts;
    facts.rows = {{"Photos", 1'000}};
    // Captured by reference, unlike in the tests above, so the row added below is seen at the next
    // refresh.
    sources.setLinkFactsReader([&facts] { return facts; });
    DashboardViewModel vm({&sources, &MountWatcher::shared()}, nullptr);
    QSignalSpy changed(&vm, &DashboardViewModel::changed);
    facts.rows << Dashboard::LinkRow{"notes.txt", 2'000};
    vm.refresh();
    // At least one signal, not exactly one, because the test fixes only that the change is
    // published, not how often.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(vm.linkCountText(), "2");
}
