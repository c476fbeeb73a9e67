#include "Cleanup/CleanupService.h"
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

} // namespace
