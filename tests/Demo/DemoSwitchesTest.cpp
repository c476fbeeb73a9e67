#include "Apps/AppScannerService.h"
#include "Cleanup/CleanupService.h"
#include "Drives/ExternalDrivesViewModel.h"
#include "Flickdeck/FlickdeckService.h"
#include "Hygiene/RavaVozuvService.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "Linking/LinkService.h"
#include "Models/RavaVozuvCategory.h"
#include "Overview/DiskBreakdownViewModel.h"
#include "Overview/DiskExplorerViewModel.h"
#include "Overview/FileNode.h"
#include "Platform/MountWatcher.h"
#include "Scanners/BigFileScannerViewModel.h"
#include "Scanners/DuplicateService.h"
#include "Services/PermissionService.h"
#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Format/ByteFormat.h"
#include "Overview/DashboardViewModel.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"
#include "Services/DiskService.h"
#include "Services/SystemSpecsService.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include "DemoTestSupport.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Every screen that shows disk figures, the machine's facts or System
// Junk's list, on its published state: each follows every demo switch (the
// settings' picker, "Hide DEMO Badge", "Use JSON Demo Data") at once, in any
// order, and shows the data of one side only.
class DemoSwitches : public ::testing::Test {
protected:
    void SetUp() override
    {
        demotest::resetGate();
        home.writeFile(".cache/big-app/blob", 150'000);
        UserDefaults::standard().setValue(SettingsKeys::useJSONDemoData, true);
        JunkLocations locations;
        locations.caches = Paths::join(home.path(), QStringLiteral(".cache"));
        junk.setLocationsOverride(locations);
        junk.demoDelayMs = 50;
        specs->publish({QStringLiteral("Tower 9000"), QStringLiteral("Real Chip X1"), QStringLiteral("64 GB"),
                        QStringLiteral("REALSERIAL")},
                       QStringLiteral("realdisk"), QStringLiteral("Real OS 1"));
        disk.fetchDiskInfo();
        ASSERT_TRUE(kvtest::waitUntil([&] { return disk.hasDiskInfo() && !disk.isLoading(); }));
        realTotal = disk.diskInfo()->totalSpace;
        dash.setDiskService(&disk);
        junk.scanForCleanableItems();
        ASSERT_TRUE(kvtest::waitUntil([&] { return !junk.isScanning(); }));
    }
    void TearDown() override { demotest::resetGate(); }

    QStringList junkPaths() const
    {
        QStringList out;
        for (const CleanableItem& i : junk.cleanableItems())
            out << i.path;
        return out;
    }
    // What shows the demo machine, at once (System Junk after its pause).
    QStringList notDemo()
    {
        QStringList wrong;
        const DiskInfo demo = DiskService::demoDiskInfo();
        if (!disk.diskInfo() || *disk.diskInfo() != demo)
            wrong << "sidebar disk card";
        if (dash.availableLine() != QStringLiteral("Only %1 available of %2")
                                        .arg(ByteFormat::file(demo.freeSpace), ByteFormat::file(demo.totalSpace)))
            wrong << "dashboard: " + dash.availableLine();
        const qsizetype links = DemoDataService::shared().profile().activeTetherfolds.size();
        if (dash.linkCountText() != QString::number(links * 151))   // a folder of 150 files each
            wrong << "dashboard links: " + dash.linkCountText();
        if (specs->startupDisk() != DemoDataService::shared().demoMachine().startupDisk ||
            specs->chipName() != DemoDataService::shared().demoMachine().chip)
            wrong << "machine facts: " + specs->startupDisk() + ", " + specs->chipName();
        return wrong;
    }
    QStringList notReal()
    {
        QStringList wrong;
        if (disk.diskInfo() && disk.diskInfo()->totalSpace != realTotal)
            wrong << "sidebar disk card";
        if (dash.availableLine().contains(ByteFormat::file(DiskService::demoDiskInfo().totalSpace)))
            wrong << "dashboard: " + dash.availableLine();
        if (dash.linkCountText() != "0")
            wrong << "dashboard links: " + dash.linkCountText() + " " + dash.linkHealthText() + " " + dash.savedText();
        if (specs->startupDisk() != "realdisk" || specs->chipName() != "Real Chip X1")
            wrong << "machine facts: " + specs->startupDisk() + ", " + specs->chipName();
        for (const QString& p : junkPaths())
            if (!p.startsWith(home.path()))
                wrong << "System Junk: " + p;
        return wrong;
    }
    bool junkIsDemo()
    {
        QStringList persona;
        for (const DemoFile& f : DemoDataService::shared().profile().cleanupCandidates)
            persona << f.path;
        return !persona.isEmpty() && kvtest::waitUntil([&] { return !junk.isScanning() && junkPaths() == persona; });
    }
    bool junkIsReal()
    {
        return kvtest::waitUntil([&] {
            return !junk.isScanning() && junkPaths() == QStringList{home.path() + "/.cache/big-app"};
        });
    }
    bool diskIsReal()
    {
        return kvtest::waitUntil([&] { return disk.hasDiskInfo() && disk.diskInfo()->totalSpace == realTotal; });
    }

    kvtest::TempHome home;
    DiskService disk;
    CleanupService junk;
    SystemSpecsService* specs = SystemSpecsService::createUnstarted(&disk);
    DashboardViewModel dash;
    qint64 realTotal = 0;
};

TEST_F(DemoSwitches, EveryScreenFollowsEachSwitchAtOnceInAnyOrder)
{
    ASSERT_TRUE(junkIsReal());
    EXPECT_EQ(notReal(), QStringList());

    DemoDataService& demo = DemoDataService::shared();
    // "Hide DEMO Badge" on: demo data without the badge.
    demo.setMarketingMode(true);
    EXPECT_EQ(notDemo(), QStringList()) << "badge hidden";
    EXPECT_TRUE(junkIsDemo());
    // "Use JSON Demo Data" off and on: the persona is built again.
    Settings::shared().setUseJSONDemoData(false);
    EXPECT_EQ(notDemo(), QStringList()) << "JSON off";
    Settings::shared().setUseJSONDemoData(true);
    EXPECT_EQ(notDemo(), QStringList()) << "JSON on";
    EXPECT_TRUE(junkIsDemo());
    // "Hide DEMO Badge" off: real data again, with nothing of the demo left.
    demo.setMarketingMode(false);
    EXPECT_EQ(notReal(), QStringList()) << "badge shown again, before the measurement lands";
    EXPECT_TRUE(diskIsReal());
    EXPECT_TRUE(junkIsReal());
    EXPECT_EQ(notReal(), QStringList()) << "badge shown again";

    // The picker and the flag crossed: the flag holds demo data after the
    // picker is back on "off", and its own change ends it.
    demo.setDemoModeType(QStringLiteral("intel"));
    EXPECT_EQ(notDemo(), QStringList()) << "picker on";
    demo.setMarketingMode(true);
    demo.setDemoModeType(QStringLiteral("off"));
    EXPECT_EQ(notDemo(), QStringList()) << "picker off, flag on";
    EXPECT_TRUE(junkIsDemo());
    demo.setMarketingMode(false);
    EXPECT_EQ(notReal(), QStringList()) << "both off";
    EXPECT_TRUE(diskIsReal());
    EXPECT_TRUE(junkIsReal());
    EXPECT_EQ(notReal(), QStringList()) << "both off";
}

// Every screen that lists rows, on its published state: the persona's rows
// (and a selected demo document) are gone the moment demo data stops, in
// whichever order the picker and "Hide DEMO Badge" are switched off, and no
// demo answer still on its way brings them back.
class DemoRows : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        demotest::resetGate();
        big.demoPauseMs = 10;
        drives.setLister([] { return QList<DriveInfo>{}; });
        // A real file in the home, so that the explorer's real rows are seen.
        home.writeFile("notes.txt", 10);
    }
    void TearDown() override { demotest::resetGate(); }

    // What each screen still shows of the demo persona.
    QStringList demoRows()
    {
        QStringList shown;
        if (!big.bigFiles().isEmpty())
            shown << "Big Files: " + big.bigFiles().first().path;
        if (!duplicates.duplicateGroups().isEmpty())
            shown << "Duplicates";
        if (!apps.apps().isEmpty())
            shown << "App Manager: " + apps.apps().first().name;
        if (engine.hasResults())
            shown << "System Hygiene and the finder's results";
        if (finder.selectedFile() || !finder.previewUrl().isEmpty())
            shown << "finder's detail pane: " + finder.previewUrl();
        if (!review.queue().isEmpty())
            shown << "swipe review: " + review.queue().first().name;
        if (!drives.drives().isEmpty())
            shown << "External Drives: " + drives.drives().first().name;
        if (!breakdown.categories().isEmpty())
            shown << "Disk Breakdown: " + breakdown.categories().first().name;
        for (const auto& node : explorer.rootNodes())
            if (!node->path.startsWith(home.path())) {
                shown << "Disk Explorer: " + node->path;
                break;
            }
        if (!links.linkedFiles().isEmpty())
            shown << "Link Registry: " + links.linkedFiles().first().fileName;
        return shown;
    }
    // Every screen filled from the persona.
    bool showDemoRows()
    {
        big.startScan();
        duplicates.scanForDuplicates(home.path(), 1);
        apps.scanApps();
        engine.scanForImportantItems({"resume", "passport"}, false, allRavaVozuvCategorySet());
        review.scanForFiles(home.path(), true, false, {});
        drives.refreshDrives();
        breakdown.scanDisk("/");
        explorer.scanDirectory(home.path());
        const bool filled = kvtest::waitUntil([&] {
            return demoRows().size() == 9 && !big.isScanning() && !duplicates.isScanning() && !engine.isScanning() &&
                   !drives.isScanning() && !breakdown.isScanning() && !explorer.isScanning();
        }, 20000);
        if (!filled)
            ADD_FAILURE() << "demo rows: " << demoRows().join(", ").toStdString();
        // The finder's detail pane previews a demo document.
        const QList<ScatteredFile> important = engine.foundFiles().value(RavaVozuvCategory::important);
        if (important.isEmpty())
            return false;
        finder.selectFile(important.first().id.toString());
        finder.setPreviewUrl(important.first().url());
        return filled && finder.selectedFile().has_value() && demoRows().size() == 10;
    }

    kvtest::TempHome home;
    SessionStatsService stats;
    LinkService links{LinkService::Services{&stats}, nullptr};
    DuplicateService duplicates;
    PermissionService permissions;
    BigFileScannerViewModel big{{&links, &duplicates, &permissions, &stats}, nullptr};
    AppScannerService apps;
    RavaVozuvService engine;
    MountWatcher mounts;
    ImportantItemsViewModel finder{{&engine, &mounts}, nullptr};
    FlickdeckService review{
        FlickdeckDecisions::Services{links, DemoDataService::shared(), Settings::shared(), engine, stats}};
    ExternalDrivesViewModel drives{{&links, &mounts}, nullptr};
    DiskBreakdownViewModel breakdown;
    DiskExplorerViewModel explorer;
};

TEST_P(DemoRows, AreGoneTheMomentDemoDataStops)
{
    const bool flagLast = GetParam();
    DemoDataService& demo = DemoDataService::shared();
    demo.setDemoModeType(QStringLiteral("silicon"));
    demo.setMarketingMode(true);
    ASSERT_TRUE(showDemoRows());
    // Big Files as the window keeps it while another screen is shown.
    const QVariant keptBigFiles = big.keptState();

    // The first switch leaves demo data on: the screens answer from the
    // persona again, and those answers are on their way when it ends.
    if (flagLast)
        demo.setDemoModeType(QStringLiteral("off"));
    else
        demo.setMarketingMode(false);
    ASSERT_TRUE(DemoDataService::isDemoMode());
    if (flagLast)
        demo.setMarketingMode(false);
    else
        demo.setDemoModeType(QStringLiteral("off"));
    ASSERT_FALSE(DemoDataService::isDemoMode());
    kvtest::drainEvents();
    EXPECT_EQ(demoRows(), QStringList()) << "at once";
    EXPECT_FALSE(kvtest::waitUntil([&] { return !demoRows().isEmpty(); }, 1500))
        << "later: " << demoRows().join(", ").toStdString();
    // Shown again, Big Files brings back none of the persona's rows.
    big.restoreKeptState(keptBigFiles);
    EXPECT_EQ(demoRows(), QStringList()) << "Big Files shown again";
}

INSTANTIATE_TEST_SUITE_P(EitherSwitchLast, DemoRows, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BadgeSwitchLast" : "PickerLast"; });

} // namespace
