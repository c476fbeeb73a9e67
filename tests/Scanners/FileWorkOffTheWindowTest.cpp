// The screens that move files to the Trash one by one or as a selection do it
// on a worker: a file on another drive is copied to its Trash, and the window
// must keep answering meanwhile. Each case holds its move at the Trash's own
// fault point and checks, while it is held, that the window answers, that
// the screen says it is busy and takes no second request, and, once it lands,
// that the result is what it was when the move ran on the window's thread.

#include "Demo/DemoDataService.h"
#include "Files/Trash.h"
#include "Linking/LinkService.h"
#include "Marketing/ScreenshotService.h"
#include "Overview/DiskBreakdownViewModel.h"
#include "Overview/DiskExplorerViewModel.h"
#include "Overview/OverviewSources.h"
#include "Platform/Paths.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"
#include "Scanners/BigFileScannerViewModel.h"
#include "Scanners/DuplicateService.h"
#include "Services/PermissionService.h"
#include "Services/SessionStatsService.h"
#include "ScannerFixture.h"
#include "support/FaultGate.h"
#include "support/QmlTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace kv;

namespace {

class RecordingBreakdown : public DiskBreakdownViewModel {
public:
    using DiskBreakdownViewModel::DiskBreakdownViewModel;
    QStringList scans;
    void scanDisk(const QString& path) override { scans << path; }
    using DiskBreakdownViewModel::publishScanResult;
};

struct Case {
    const char* name;
    std::function<void()> start;       // asks for the move
    std::function<bool()> busy;        // the screen shows it as on its way
    std::function<bool()> landed;
    std::function<void()> afterwards;  // what the move left
    bool takesOneAtATime = true;       // a second request meanwhile is refused
};

class FileWorkOffTheWindow : public ::testing::Test {
protected:
    void TearDown() override { UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off")); }

    // Runs the case with its move held at the Trash: `moves` moves are asked for in all.
    void run(const Case& c, int moves = 1)
    {
        SCOPED_TRACE(c.name);
        kvtest::FaultGate gate(QStringLiteral("trash.moving"));
        c.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.state->reached >= 1; }, 20000));
        EXPECT_FALSE(gate.state->onWindowThread) << "the move ran on the window's thread";
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000)) << "the window stopped answering";
        EXPECT_TRUE(c.busy());
        EXPECT_FALSE(c.landed());
        if (c.takesOneAtATime)
            c.start();   // asked again meanwhile: not taken
        gate.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.landed(); }, 20000));
        EXPECT_FALSE(c.busy());
        EXPECT_FALSE(gate.state->onWindowThread);
        EXPECT_EQ(gate.state->reached, moves) << "a second request was taken";
        c.afterwards();
    }

    kvtest::TempHome home;
    SessionStatsService stats;
};

TEST_F(FileWorkOffTheWindow, TrashingFromEveryScreenLeavesTheWindowAnswering)
{
    const QString trash = Paths::homeTrashFiles();

    // Big Files: one file, then a selection of two.
    LinkService links;
    DuplicateService duplicates;
    PermissionService permissions;
    BigFileScannerViewModel big{{&links, &duplicates, &permissions, &stats}, nullptr};
    big.linkedPaths = [] { return QSet<QString>(); };
    for (const char* f : {"a.bin", "b.bin", "c.bin"})
        kvtest::sparseFile(home, QString("Big/") + f, 100'000'000);
    QSignalSpy scanned(&big, &BigFileScannerViewModel::scanFinished);
    big.startScan();
    ASSERT_TRUE(scanned.wait(20000));
    ASSERT_EQ(big.bigFiles().size(), 3);
    QSignalSpy bigLanded(&big, &BigFileScannerViewModel::trashFinished);
    const QString first = big.bigFiles()[0].id.toString(QUuid::WithoutBraces);
    const QString firstName = big.bigFiles()[0].name;
    run({"Big Files, one file", [&] { big.moveToTrash(first); }, [&] { return big.isTrashing(); },
         [&] { return bigLanded.count() == 1; },
         [&] {
             EXPECT_EQ(big.bigFiles().size(), 2);
             EXPECT_TRUE(QFileInfo::exists(trash + "/" + firstName));
             EXPECT_EQ(stats.bytesFreed(), 100'000'000);
         }});
    big.selectAll();
    run({"Big Files, the selection", [&] { big.trashSelected(); },
         [&] { return big.isTrashing() && big.trashingText().startsWith("Trashing… "); },
         [&] { return bigLanded.count() == 2; },
         [&] {
             EXPECT_FALSE(big.hasFiles());
             EXPECT_EQ(big.selectedCount(), 0);
             EXPECT_EQ(stats.filesDeleted(), 3);
         }},
        2);

    // Duplicates: one copy of a pair.
    home.writeFile("Dups/one.txt", QByteArray(5000, 'd'));
    home.writeFile("Dups/two.txt", QByteArray(5000, 'd'));
    QSignalSpy found(&duplicates, &DuplicateService::scanFinished);
    duplicates.scanForDuplicates(home.path() + "/Dups", 1);
    ASSERT_TRUE(found.wait(20000));
    ASSERT_EQ(duplicates.duplicateGroups().size(), 1);
    const DuplicateGroup pair = duplicates.duplicateGroups()[0];
    std::optional<TrashOutcome> outcome;
    run({"Duplicates, one copy",
         [&] { duplicates.deleteFile(pair.files[1], &duplicates, [&](const TrashOutcome& o) { outcome = o; }); },
         [&] { return duplicates.isPending(pair.id); }, [&] { return outcome.has_value(); },
         [&] {
             EXPECT_EQ(outcome->trashed, 1);
             EXPECT_TRUE(duplicates.duplicateGroups().isEmpty()) << "a group of one copy goes";
             EXPECT_FALSE(QFileInfo::exists(pair.files[1].path));
         }});

    // Disk Breakdown: one cache entry.
    home.writeFile(".cache/one/x", 200'000);
    OverviewSources sources;
    RecordingBreakdown breakdown({&sources, &stats}, nullptr);
    DiskCategory caches;
    caches.name = "Caches";
    caches.size = 200'000;
    caches.path = Paths::userCaches();
    caches.folders = {Paths::userCaches()};
    breakdown.publishScanResult("/", {caches}, 1'000'000, 5);
    breakdown.drillDownInto(breakdown.categories()[0].id.toString(QUuid::WithoutBraces));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !breakdown.isDrillingDown(); }, 20000));
    auto listed = [&](const QString& name) {
        const QList<DrillDownItem>& items = breakdown.drillDownItems();
        return std::find_if(items.begin(), items.end(), [&](const DrillDownItem& i) { return i.name == name; });
    };
    ASSERT_NE(listed("one"), breakdown.drillDownItems().end());
    breakdown.requestDelete(listed("one")->id.toString(QUuid::WithoutBraces));
    QSignalSpy breakdownLanded(&breakdown, &DiskBreakdownViewModel::deleteFinished);
    run({"Disk Breakdown, one cache entry", [&] { breakdown.confirmDelete(); }, [&] { return breakdown.isDeleting(); },
         [&] { return breakdownLanded.count() == 1; },
         [&] {
             EXPECT_EQ(listed("one"), breakdown.drillDownItems().end());
             EXPECT_TRUE(QFileInfo::exists(trash + "/one/x"));
             EXPECT_EQ(breakdown.scans, QStringList({"/"}));
         }});

    // Disk Explorer: one folder.
    home.writeFile("Tree/Folder/inner", 300'000);
    home.writeFile("Tree/file", 10);
    DiskExplorerViewModel explorer;
    explorer.scanDirectory(home.path() + "/Tree");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !explorer.isScanning(); }, 20000));
    const QString folder = explorer.nodeIdAt(0);
    ASSERT_EQ(explorer.data(explorer.index(0), DiskExplorerViewModel::NameRole).toString(), "Folder");
    QSignalSpy explorerLanded(&explorer, &DiskExplorerViewModel::trashFinished);
    run({"Disk Explorer, one folder", [&] { explorer.moveToTrash(folder); }, [&] { return explorer.isTrashing(); },
         [&] { return explorerLanded.count() == 1; },
         [&] {
             EXPECT_EQ(explorer.rowCount(), 1);
             EXPECT_EQ(explorer.errorMessage(), QString());
             EXPECT_TRUE(QFileInfo::exists(trash + "/Folder/inner"));
         }});

    // The screenshot run's earlier pictures: our own only.
    home.writeFile("Desktop/Kestrelvault_Marketing/01_Dashboard.png", QByteArray("x"));
    home.writeFile("Desktop/Kestrelvault_Marketing/holiday.png", QByteArray("x"));
    std::optional<int> cleared;
    run({"Earlier screenshots",
         [&] { ScreenshotService::shared().clearOldScreenshots([&](int n) { cleared = n; }); },
         [&] { return !cleared.has_value(); }, [&] { return cleared.has_value(); },
         [&] {
             EXPECT_EQ(*cleared, 1);
             EXPECT_TRUE(QFileInfo::exists(trash + "/01_Dashboard.png"));
             EXPECT_TRUE(QFileInfo::exists(home.path() + "/Desktop/Kestrelvault_Marketing/holiday.png"));
         },
         false});
}

} // namespace
