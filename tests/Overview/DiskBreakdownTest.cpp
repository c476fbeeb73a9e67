#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Overview/DashboardViewModel.h"
#include "Overview/DiskBreakdown.h"
#include "Overview/DiskBreakdownViewModel.h"
#include "Overview/OverviewSources.h"
#include "Format/ByteFormat.h"
#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "Controls/SymbolIcons.h"
#include "Files/Trash.h"
#include "Platform/UserDefaults.h"
#include "Services/DiskService.h"
#include "support/LoopDrive.h"
#include "support/ListedSwaps.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"
#include "Platform/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

using namespace kv;
using namespace kv::DiskBreakdown;

namespace {

DiskCategory slice(const QString& name, qint64 size, const QString& path = {})
{
    DiskCategory c;
    c.name = name;
    c.size = size;
    c.path = path;
    return c;
}

QStringList names(const QList<DiskCategory>& list)
{
    QStringList out;
    for (const DiskCategory& c : list)
        out << c.name;
    return out;
}

qint64 duSk(const QString& path)
{
    const ProcessResult r = runProcess(QStringLiteral("du"), {QStringLiteral("-sk"), path}, 20000);
    return r.standardOutput.split('\t').value(0).toLongLong() * 1024;
}

// A tree with the things du counts in its own way: hidden files, a hard
// link, a symbolic link, an empty folder and a sparse file.
void buildTree(const kvtest::TempHome& home, const QString& root)
{
    home.writeFile(root + "/a.bin", 123'457);
    home.writeFile(root + "/.hidden/b.bin", 4'097);
    home.writeFile(root + "/deep/er/c.bin", 1);
    home.mkdir(root + "/empty");
    const QString base = home.path() + "/" + root;
    ::link(QFile::encodeName(base + "/a.bin").constData(), QFile::encodeName(base + "/deep/a-hard.bin").constData());
    QFile::link(base + "/a.bin", base + "/deep/a-soft");
    QFile sparseFile(base + "/sparse.img");
    sparseFile.open(QIODevice::WriteOnly);
    sparseFile.resize(50'000'000);
}

} // namespace

TEST(DiskBreakdownScan, FolderSizeEqualsDuSk)
{
    kvtest::TempHome home;
    buildTree(home, "tree");
    const QString root = home.path() + "/tree";
    const FolderSize size = getFolderSize(root);
    EXPECT_TRUE(size.complete);
    EXPECT_EQ(size.bytes, duSk(root));
    EXPECT_EQ(getFolderSize(root + "/a.bin").bytes, duSk(root + "/a.bin"));
    // Nothing there: 0, and not a failure to measure.
    const FolderSize missing = getFolderSize(root + "/nope");
    EXPECT_EQ(missing.bytes, 0);
    EXPECT_TRUE(missing.complete);
}

TEST(DiskBreakdownScan, UnfinishedMeasurementIsMarkedIncomplete)
{
    kvtest::TempHome home;
    buildTree(home, "tree");
    const std::atomic<bool> stopNow{true};
    const FolderSize cut = getFolderSize(home.path() + "/tree", std::chrono::seconds(5), &stopNow);
    EXPECT_FALSE(cut.complete);
    const FolderSize late = getFolderSize(home.path() + "/tree", std::chrono::milliseconds(0));
    EXPECT_FALSE(late.complete);

    // Such a category stays in the breakdown, shown as incomplete, instead of
    // vanishing into the remainder as if it held nothing.
    DiskCategory c = slice("Downloads", 0);
    c.folders = {home.path() + "/tree"};
    const QList<DiskCategory> measured = measure({c}, home.path(), std::chrono::milliseconds(0));
    ASSERT_EQ(measured.size(), 1);
    EXPECT_FALSE(measured[0].complete);
}

TEST(DiskBreakdownScan, AWalkStillGoingAtSpeedPastTheTimeoutIsFinished)
{
    // The pace is fed made-up times, so no machine is too slow or too busy
    // for it: polls every 20 ms, a 1 s timeout, then the walk's rate changes.
    using namespace std::chrono_literals;
    const SizingPace::Clock::time_point t0{};
    struct Case { const char* what; qint64 perPollAfterDeadline; bool stopped; };
    const Case cases[] = {
        {"far above the minimum rate", 2'000, false},          // 100,000 a second
        {"just above the minimum rate", 101, false},           // 5,050 a second
        {"below the minimum rate", 99, true},                  // 4,950 a second
        {"stalled", 0, true},
    };
    for (const Case& c : cases) {
        SizingPace pace(t0, 1000ms);
        qint64 counted = 0;
        bool stopped = false;
        for (int poll = 1; poll <= 150 && !stopped; ++poll) {
            const auto now = t0 + poll * 20ms;
            counted += now <= t0 + 1000ms ? 2'000 : c.perPollAfterDeadline;
            stopped = pace.shouldStop(now, counted);
            EXPECT_FALSE(stopped && now < t0 + 1000ms) << c.what << ": cut before its deadline";
        }
        // The window still holds the fast first second just after the
        // deadline; by 3 s it only holds the new rate.
        EXPECT_EQ(stopped, c.stopped) << c.what;
    }
    // Nothing counted at all is cut as soon as the deadline passes.
    SizingPace idle(t0, 100ms);
    EXPECT_FALSE(idle.shouldStop(t0 + 60ms, 0));
    EXPECT_TRUE(idle.shouldStop(t0 + 120ms, 0));
}

TEST(DiskBreakdownScan, RemainderRule)
{
    const struct { qint64 used; bool other; } cases[] = {
        {3'000'000 + 1'000'000, false},   // exactly 1,000,000 left
        {3'000'000 + 1'000'001, true},
        {2'000'000, false},               // negative remainder
    };
    for (const auto& c : cases) {
        const QList<DiskCategory> out =
            finish({slice("A", 2'000'000, "/a"), slice("B", 1'000'000, "/b")}, c.used, 5, true);
        EXPECT_EQ(names(out).contains("Other / System"), c.other) << c.used;
        if (c.other) {
            EXPECT_EQ(names(out), QStringList({"A", "Other / System", "B", "Free Space"}));
            EXPECT_EQ(out[1].size, 1'000'001);
            EXPECT_EQ(out[1].path, "/");
        }
    }
    // Off the startup volume the remainder has no folder to open.
    const QList<DiskCategory> other = finish({}, 50'000'000, 0, false);
    EXPECT_FALSE(other[0].hasPath());
}

TEST(DiskBreakdownScan, SortsStablyCutsAndEndsWithFreeSpace)
{
    QList<DiskCategory> measured;
    for (int i = 0; i < 12; ++i)
        measured << slice(QString("F%1").arg(i), i == 3 || i == 7 ? 500 : 100 + i, "/f");
    // Other / System (remainder 400) takes part in the cut like a folder.
    qint64 known = 0;
    for (const auto& c : measured)
        known += c.size;
    const QList<DiskCategory> out = finish(measured, known + 2'000'000, 9'999'999'999, false);
    EXPECT_EQ(names(out), QStringList({"Other / System", "F3", "F7", "F11", "F10", "F9", "F8", "F6", "Free Space"}));
    EXPECT_EQ(out.last().size, 9'999'999'999);
    // Free Space is present even at 0 bytes, and last.
    const QList<DiskCategory> full = finish({slice("A", 5, "/a")}, 5, 0, true);
    EXPECT_EQ(names(full), QStringList({"A", "Free Space"}));
    EXPECT_EQ(full.last().size, 0);
}

TEST(DiskBreakdownScan, VolumeCandidatesSkipHiddenEntriesAndFiles)
{
    kvtest::TempHome home;
    home.writeFile("vol/Movies/m", 10);
    home.writeFile("vol/.Spotlight/x", 10);
    home.writeFile("vol/loose.txt", 10);
    home.mkdir("vol/Empty");
    home.writeFile("vol/Work/w", 10);
    const QList<DiskCategory> candidates = volumeCandidates(home.path() + "/vol");
    QStringList got = names(candidates);
    got.sort();
    EXPECT_EQ(got, QStringList({"Empty", "Movies", "Work"}));
    for (int i = 0; i < candidates.size(); ++i)
        EXPECT_EQ(candidates[i].color, palette().at(i));
    // The empty folder measures as a folder entry only; an all-zero folder
    // would be dropped, so check that sizing keeps what has bytes.
    const QList<DiskCategory> measured = measure(candidates, home.path() + "/vol");
    for (const DiskCategory& c : measured)
        EXPECT_EQ(c.size, duSk(c.path)) << c.name.toStdString();
}

TEST(DiskBreakdownScan, ALinkAtTheTopOfADriveIsNotFollowed)
{
    kvtest::TempHome home;
    home.writeFile("vol/Folder12/f.bin", 12'000'000);
    const QString vol = home.path() + "/vol";
    ASSERT_TRUE(QFile::link(vol + "/Folder12", vol + "/LinkToFolder12"));
    const QList<DiskCategory> candidates = volumeCandidates(vol);
    EXPECT_EQ(candidates.size(), 2);   // a link to a folder is a candidate
    EXPECT_EQ(getFolderSize(vol + "/LinkToFolder12").bytes, duSk(vol + "/LinkToFolder12"));
    const QList<DiskCategory> measured = measure(candidates, vol);
    EXPECT_EQ(names(measured), QStringList({"Folder12"}));
}

TEST(DiskBreakdownScan, StartupFoldersAreNotCountedTwice)
{
    kvtest::TempHome home;
    // A desktop that is the home folder itself, and caches inside Downloads.
    home.writeFile(".config/user-dirs.dirs", QByteArray("XDG_DESKTOP_DIR=\"$HOME\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"));
    home.writeFile("Downloads/d.bin", 300'000);
    home.writeFile(".cache/c.bin", 200'000);
    home.writeFile(".local/share/Trash/files/t.bin", 100'000);
    QList<DiskCategory> candidates = startupCandidates(home.path());
    // Keep the test on the fixture: only the home-relative folders.
    for (DiskCategory& c : candidates)
        c.folders.removeIf([&](const QString& f) { return !f.startsWith(home.path()); });
    const QList<DiskCategory> measured = measure(candidates, home.path());
    EXPECT_EQ(names(measured), QStringList({"Downloads", "Caches", "Trash"}));
    EXPECT_EQ(measured[0].size, duSk(Paths::downloads()));
    EXPECT_EQ(measured[1].size, duSk(Paths::userCaches()));
    EXPECT_EQ(measured[2].size, duSk(Paths::homeTrash()));
    EXPECT_EQ(measured[2].path, Paths::homeTrashFiles());
}

TEST(DiskBreakdownScan, DemoBreakdownAndDefaults)
{
    DemoProfile p;
    p.internalDrive = {"HD", 500'000'000'000, 400'000'000'000, {}};
    auto file = [](const char* path, qint64 size) { DemoFile f; f.path = path; f.size = size; return f; };
    p.rootFileSystem = {file("/Users/creator/Movies", 100'000'000'000), file("/Users/creator/Desktop", 10'000'000'000),
                        file("/Users/creator/Documents", 5'000'000'000), file("/Users/creator/Library/Caches", 1)};
    qint64 total = 0, free = 0, used = 0;
    const QList<DiskCategory> out = demo(p, total, free, used);
    EXPECT_EQ(total, 500'000'000'000);
    EXPECT_EQ(free, 100'000'000'000);
    EXPECT_EQ(used, 400'000'000'000);
    EXPECT_EQ(names(out), QStringList({"Applications", "Developer", "Documents", "Downloads", "Photos & Media",
                                       "Caches", "System", "Free Space"}));
    EXPECT_EQ(out[0].size, 85'000'000'000);   // no apps in the profile: the default
    EXPECT_EQ(out[2].size, 15'000'000'000);
    EXPECT_EQ(out[4].size, 100'000'000'000);
    EXPECT_EQ(out[5].size, 1);
    // System is the used space minus the persona's own sums: a default shown
    // on a slice is not taken from it, so the slices may add up to more.
    EXPECT_EQ(out[6].size, 400'000'000'000 - (15 + 100) * 1'000'000'000LL - 1);
    // A used figure below the sums leaves no system slice, never a negative one.
    p.internalDrive.usedSpace = 100'000'000'000;
    EXPECT_EQ(demo(p, total, free, used)[6].size, 0);
    p.internalDrive.usedSpace = 116'000'000'000;
    EXPECT_EQ(demo(p, total, free, used)[6].size, 1'000'000'000 - 1);
    EXPECT_TRUE(out[0].hasPath());
    for (int i = 1; i < out.size(); ++i)
        EXPECT_FALSE(out[i].hasPath()) << i;
}

TEST(DiskBreakdownScan, EveryCategoryIconIsInTheSymbolTable)
{
    // An unknown name draws the placeholder disc in the legend and the hole.
    qint64 t = 0, f = 0, u = 0;
    QList<DiskCategory> all = demo(DemoProfile{}, t, f, u);
    all += startupCandidates(QStringLiteral("/home/someone"));
    all += finish({}, 50'000'000, 0, true);
    for (const DiskCategory& c : all)
        EXPECT_TRUE(SymbolIcons::isKnown(c.icon)) << c.name.toStdString() << ": " << c.icon.toStdString();
}

TEST(DiskBreakdownScan, PercentageRules)
{
    EXPECT_EQ(percentageString(1'500'000, 2'000'000'000'000), "<0.1%");
    EXPECT_EQ(percentageString(250'000'000'000, 1'000'000'000'000), "25.0%");
    EXPECT_EQ(percentageString(5, 0), "0%");
    EXPECT_EQ(percentageString(0, 100), "<0.1%");
    EXPECT_EQ(DiskBreakdownViewModel::chartUsedPercentage({}), "0%");
    EXPECT_EQ(DiskBreakdownViewModel::chartUsedPercentage({slice("A", 3)}), "100%");
    EXPECT_EQ(DiskBreakdownViewModel::chartUsedPercentage({slice("Free Space", 3)}), "0%");
    EXPECT_EQ(DiskBreakdownViewModel::chartUsedPercentage({slice("A", 1), slice("Free Space", 2)}), "33%");
    // Of the capacity, where the slices leave part of it out.
    EXPECT_EQ(DiskBreakdownViewModel::chartUsedPercentage({slice("A", 1), slice("Free Space", 2)}, 4), "25%");
}

TEST(DiskBreakdownScan, PointerDirectionSelectsTheSlice)
{
    const QList<DiskCategory> cats = {slice("Zero", 0), slice("A", 1), slice("B", 3)};
    EXPECT_EQ(DiskBreakdownViewModel::categoryIndexAtAngle(cats, 0), 1);     // the first slice above 0
    EXPECT_EQ(DiskBreakdownViewModel::categoryIndexAtAngle(cats, 89.9), 1);
    EXPECT_EQ(DiskBreakdownViewModel::categoryIndexAtAngle(cats, 90), 2);
    EXPECT_EQ(DiskBreakdownViewModel::categoryIndexAtAngle({slice("A", 0), slice("B", 0)}, 200), -1);
    EXPECT_EQ(DiskBreakdownViewModel::categoryIndexAtAngle({slice("A", 0), slice("B", 0)}, 359.5), 1);
    EXPECT_EQ(DiskBreakdownViewModel::categoryIndexAtAngle({}, 359.5), -1);
    // A capacity of 8 leaves the last half of the circle to no slice.
    EXPECT_EQ(DiskBreakdownViewModel::categoryIndexAtAngle(cats, 100, 8), 2);
    EXPECT_EQ(DiskBreakdownViewModel::categoryIndexAtAngle(cats, 200, 8), -1);
    EXPECT_EQ(DiskBreakdownViewModel::categoryIndexAtAngle(cats, 359.5, 8), -1);
}

TEST(DiskBreakdownScan, DrillDownListsHiddenEntriesLargestFirst)
{
    kvtest::TempHome home;
    home.writeFile("f/.dot", 50'000);
    home.writeFile("f/big/x", 900'000);
    home.writeFile("f/small", 10);
    home.mkdir("f/none");
    DiskCategory c = slice("Downloads", 1, home.path() + "/f");
    const QList<DrillDownItem> items = drillDown(c);
    QStringList got;
    for (const auto& i : items)
        got << i.name;
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got.mid(0, 2), QStringList({"big", ".dot"}));
    EXPECT_TRUE(items[0].isDirectory);
    EXPECT_EQ(items[0].size, duSk(home.path() + "/f/big"));
    EXPECT_TRUE(drillDown(slice("Downloads", 1, home.path() + "/f/none")).isEmpty());
    EXPECT_TRUE(drillDown(slice("Downloads", 1, home.path() + "/missing")).isEmpty());
}

TEST(DiskBreakdownScan, SystemFolderRowsAreToldApartByName)
{
    // /tmp and /var/tmp both hold temporary items; the user must see which is which.
    QStringList names;
    for (const auto& [path, name] : systemFolderTable()) {
        EXPECT_FALSE(names.contains(name)) << name.toStdString() << " names two rows";
        names << name;
    }
}

// Records the scans it is asked for instead of measuring the real disk.
class RecordingBreakdown : public DiskBreakdownViewModel {
public:
    RecordingBreakdown() = default;
    explicit RecordingBreakdown(const Services& services) : DiskBreakdownViewModel(services, nullptr) {}
    QStringList scans;
    void scanDisk(const QString& path) override { scans << path; }
    using DiskBreakdownViewModel::publishScanResult;
};

class BreakdownViewModelTest : public ::testing::Test {
protected:
    void TearDown() override { UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off")); }
    bool waitFor(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(done, 20000);
    }
    // Shows a scan of "/" whose Caches row, of `size` bytes, is the user's
    // cache folder, opens that row's drill-down and waits for its listing;
    // false when the listing never comes.
    bool drillIntoCaches(RecordingBreakdown& vm, qint64 size)
    {
        DiskCategory caches = slice("Caches", size, Paths::userCaches());
        caches.folders = {Paths::userCaches()};
        vm.publishScanResult("/", {caches, slice("Free Space", 5)}, 1'000'000, 5);
        vm.drillDownInto(vm.categories()[0].id.toString(QUuid::WithoutBraces));
        return vm.showDrillDown() && waitFor([&] { return !vm.isDrillingDown(); });
    }
    kvtest::TempHome home;
};

TEST_F(BreakdownViewModelTest, NewerScanWinsAndOtherVolumesAreNotShownUnderItsTitle)
{
    home.writeFile("volA/Alpha/a", 10'000);
    home.writeFile("volB/Beta/b", 10'000);
    DiskBreakdownViewModel vm;
    vm.scanDisk(home.path() + "/volA");
    vm.scanDisk(home.path() + "/volB");
    EXPECT_TRUE(vm.categories().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));
    QTest::qWait(50);   // proves that nothing happens: a late result of the first scan would land now
    EXPECT_TRUE(names(vm.categories()).contains("Beta"));
    EXPECT_FALSE(names(vm.categories()).contains("Alpha"));
    EXPECT_EQ(vm.categories().last().name, "Free Space");
    EXPECT_GT(vm.totalSpace(), 0);
}

// Demo data stands in for the user's own breakdown while it is shown, and
// ending it brings that breakdown back, not the empty "Analyze Your Disk".
TEST_F(BreakdownViewModelTest, DemoDataEndingBringsBackTheUsersOwnBreakdown)
{
    home.writeFile("volA/Alpha/a", 10'000);
    DiskBreakdownViewModel vm;
    vm.scanDisk(home.path() + "/volA");
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));
    const QStringList own = names(vm.categories());
    const qint64 ownTotal = vm.totalSpace();
    ASSERT_TRUE(own.contains("Alpha"));

    DemoDataService::shared().setDemoModeType(QStringLiteral("silicon"));
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning() && names(vm.categories()).contains("Photos & Media"); }));
    DemoDataService::shared().setDemoModeType(QStringLiteral("intel"));
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));

    DemoDataService::shared().setDemoModeType(QStringLiteral("off"));
    EXPECT_EQ(names(vm.categories()), own);
    EXPECT_EQ(vm.totalSpace(), ownTotal);
    EXPECT_EQ(vm.scannedPath(), home.path() + "/volA");
    EXPECT_FALSE(vm.isScanning());
}

TEST_F(BreakdownViewModelTest, RingHoleAndLegendShareTheCapacity)
{
    // 50 of 1,000 bytes are kept for root: in no slice, yet part of the
    // "Total" that every share is of, in the legend, in the hole and in the
    // ring's angles alike (the same free space read 45.0 % in its row and
    // 47 % in the hole).
    RecordingBreakdown vm;
    vm.publishScanResult("/", {slice("Apps", 500, "/usr"), slice("Free Space", 450)}, 1000, 450, 500);
    EXPECT_EQ(vm.usedText(), ByteFormat::file(500));
    QStringList shares, hovered;
    QList<double> ends;
    for (const QVariant& row : vm.categoryList()) {
        shares << row.toMap().value("percentText").toString();
        ends << row.toMap().value("endAngle").toDouble();
        vm.setHoveredCategory(row.toMap().value("id").toString());
        hovered << vm.hoveredInfo().value("percentText").toString();
    }
    EXPECT_EQ(shares, QStringList({"50.0%", "45.0%"}));
    EXPECT_EQ(hovered, shares);
    EXPECT_EQ(vm.usedPercentageText(), "50%");
    ASSERT_EQ(ends.size(), 2);
    EXPECT_DOUBLE_EQ(ends[0], 0.5 * 360 - 90);
    EXPECT_DOUBLE_EQ(ends[1], 0.95 * 360 - 90);
}

TEST_F(BreakdownViewModelTest, CacheDeletionOnlyForTheStartupCacheFolder)
{
    const QString caches = Paths::userCaches();
    const struct { QString name, path, volume; bool allowed; } cases[] = {
        {"Caches", caches, "/", true},
        {"Caches", caches, "/media/usb", false},
        {"Caches", home.path() + "/Caches", "/", false},
        {"Downloads", caches, "/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiskBreakdownViewModel::isDeletableCacheCategory(slice(c.name, 1, c.path), c.volume), c.allowed)
            << c.name.toStdString() << " " << c.path.toStdString() << " " << c.volume.toStdString();
}

TEST_F(BreakdownViewModelTest, TrashingCachesRemovesRowsCountsThemAndRescansOnce)
{
    home.writeFile(".cache/one/x", 200'000);
    home.writeFile(".cache/two", 100'000);
    OverviewSources sources;
    SessionStatsService stats;
    RecordingBreakdown vm({&sources, &stats});
    ASSERT_TRUE(drillIntoCaches(vm, 300'000));
    ASSERT_EQ(vm.drillDownItems().size(), 2);
    ASSERT_TRUE(vm.canDeleteItems());

    QSignalSpy confirm(&vm, &DiskBreakdownViewModel::deleteConfirmationRequested);
    const DrillDownItem first = vm.drillDownItems()[0];
    vm.requestDelete(first.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(confirm.count(), 1);
    EXPECT_TRUE(vm.deleteConfirmMessage().startsWith("Move 'one' ("));
    QSignalSpy landed(&vm, &DiskBreakdownViewModel::deleteFinished);
    vm.confirmDelete();
    ASSERT_TRUE(landed.wait(20000));
    EXPECT_FALSE(vm.isDeleting());
    EXPECT_FALSE(QFile::exists(first.path));
    EXPECT_EQ(vm.drillDownItems().size(), 1);
    EXPECT_EQ(vm.scans, QStringList({"/"}));
    EXPECT_EQ(stats.bytesFreed(), first.size);
    EXPECT_EQ(stats.filesDeleted(), 1);

    // The other entry vanished behind our back: the failure is reported and
    // the row stays; nothing is rescanned.
    const DrillDownItem second = vm.drillDownItems()[0];
    QFile::remove(second.path);
    vm.requestDelete(second.id.toString(QUuid::WithoutBraces));
    vm.confirmDelete();
    ASSERT_TRUE(landed.wait(20000));
    EXPECT_EQ(vm.drillDownItems().size(), 1);
    EXPECT_FALSE(vm.deleteError().isEmpty());
    EXPECT_EQ(vm.scans.size(), 1);
    EXPECT_EQ(stats.filesDeleted(), 1);
}

// The drill-down listed ~/.cache/two; then ~/.cache became a link to another
// folder holding a "two". The move to the Trash is refused and told, and
// neither is touched.
TEST_F(BreakdownViewModelTest, TrashingTakesOnlyTheListedItem)
{
    kvtest::SwapScene scene(home, ".cache", "two", 100'000);
    OverviewSources sources;
    SessionStatsService stats;
    RecordingBreakdown vm({&sources, &stats});
    ASSERT_TRUE(drillIntoCaches(vm, 100'000));
    ASSERT_EQ(vm.drillDownItems().size(), 1);
    scene.apply(kvtest::Swap::folderToLink);

    QSignalSpy landed(&vm, &DiskBreakdownViewModel::deleteFinished);
    vm.requestDelete(vm.drillDownItems()[0].id.toString(QUuid::WithoutBraces));
    vm.confirmDelete();
    ASSERT_TRUE(landed.wait(20000));
    EXPECT_TRUE(vm.deleteError().contains("“two”") && vm.deleteError().contains("moved or replaced by a link"))
        << vm.deleteError().toStdString();
    EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
    EXPECT_EQ(vm.drillDownItems().size(), 1);
    EXPECT_EQ(stats.filesDeleted(), 0);
}

TEST_F(BreakdownViewModelTest, ClearAllTrashesEverythingAndRescansOnceButNotInDemo)
{
    for (int i = 0; i < 3; ++i)
        home.writeFile(QString(".cache/e%1").arg(i), 1000 * (i + 1));
    RecordingBreakdown vm;
    vm.publishScanResult("/", {slice("Caches", 6000, Paths::userCaches())}, 1'000'000, 5);
    vm.drillDownInto(vm.categories()[0].id.toString(QUuid::WithoutBraces));
    ASSERT_TRUE(waitFor([&] { return !vm.isDrillingDown(); }));
    ASSERT_EQ(vm.drillDownItems().size(), 3);

    UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("silicon"));
    vm.clearAll();
    EXPECT_FALSE(vm.isDeleting());
    EXPECT_EQ(vm.drillDownItems().size(), 3);
    EXPECT_TRUE(QFile::exists(Paths::userCaches() + "/e0"));
    EXPECT_TRUE(vm.scans.isEmpty());

    UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off"));
    DiskService disk;   // the sidebar's figures follow, with one measurement for the three deletions
    disk.refreshCoalesceMs = 20;
    QSignalSpy measured(&disk, &DiskService::fetchFinished);
    QSignalSpy landed(&vm, &DiskBreakdownViewModel::deleteFinished);
    vm.clearAll();
    ASSERT_TRUE(landed.wait(20000));
    EXPECT_TRUE(vm.drillDownItems().isEmpty());
    EXPECT_TRUE(QDir(Paths::userCaches()).isEmpty());
    EXPECT_EQ(vm.scans, QStringList({"/"}));
    ASSERT_TRUE(measured.wait(20000));
    EXPECT_GE(disk.trashSize(), 6000);
    QTest::qWait(100);   // proves that nothing happens: no second measuring follows
    EXPECT_EQ(measured.count(), 1);
}

TEST_F(BreakdownViewModelTest, OtherVolumesOfferNoDeletion)
{
    home.writeFile("vol/Caches/x", 1000);
    RecordingBreakdown vm;
    vm.publishScanResult(home.path() + "/vol", {slice("Caches", 1000, home.path() + "/vol/Caches")}, 10, 5);
    vm.drillDownInto(vm.categories()[0].id.toString(QUuid::WithoutBraces));
    ASSERT_TRUE(waitFor([&] { return !vm.isDrillingDown(); }));
    EXPECT_FALSE(vm.canDeleteItems());
    vm.clearAll();
    EXPECT_TRUE(QFile::exists(home.path() + "/vol/Caches/x"));
}

TEST_F(BreakdownViewModelTest, LabelledDriveIsOfferedByTheBreakdownAndTheDashboard)
{
    kvtest::LoopDrive drive("KVBackup");
    REQUIRE_LOOP_DRIVE(drive);
    kvtest::TmpfsMount ram;

    RecordingBreakdown breakdown;
    breakdown.appear();
    QStringList volumeNames, volumePaths;
    for (const QVariant& v : breakdown.availableVolumes()) {
        volumeNames << v.toMap().value("name").toString();
        volumePaths << v.toMap().value("path").toString();
    }
    const int index = int(volumePaths.indexOf(drive.path()));
    ASSERT_GE(index, 0) << volumePaths.join(", ").toStdString();
    EXPECT_EQ(volumeNames[index], "KVBackup");
    EXPECT_FALSE(volumePaths.contains(ram.path()));
    EXPECT_EQ(breakdown.scans, QStringList{"/"}) << "the startup volume is chosen first";
    breakdown.selectVolume(index);
    EXPECT_EQ(breakdown.scans.last(), drive.path());
    EXPECT_EQ(breakdown.title(), "KVBackup");

    DashboardViewModel dashboard;
    QStringList driveNames;
    // The drives are asked off the window's thread.
    EXPECT_TRUE(kvtest::waitUntil([&] {
        driveNames.clear();
        for (const QVariant& v : dashboard.externalDrives())
            driveNames << v.toMap().value("name").toString();
        return driveNames.contains("KVBackup");
    }));
    EXPECT_TRUE(dashboard.showExternalDrives());
    EXPECT_FALSE(driveNames.contains(QDir(ram.path()).dirName())) << "a tmpfs is no drive";
}
