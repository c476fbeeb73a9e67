/*
 * Tests the handling of drives: the rules that tie a file category to a target drive, the listing
 * of external drives, the view model that shows them as cards, the tracking of mounts, and the
 * sums behind migration and revert. The plain functions get hand-made volumes, drives and registry
 * rows, so the results do not depend on the disks of the machine. Tests that store settings or
 * files do so in a temporary home. The view model tests put in their own lister and wait for
 * isScanning() to end, since refreshDrives() returns before the list has arrived.
 */
#include "Demo/DemoMode.h"
#include "Drives/DriveManager.h"
#include "Drives/ExternalDrivesViewModel.h"
#include "Drives/MigrationService.h"
#include "Drives/RevertService.h"
#include "Drives/RoutingService.h"
#include "Linking/LinkService.h"
#include "Platform/MountWatcher.h"
#include "Platform/UserDefaults.h"
#include "Platform/Volumes.h"
#include "support/HeldCall.h"
#include "support/Printers.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"
#include "Platform/SettingsKeys.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using kv::DriveInfo;
using kv::FileCategory;
using kv::LinkedFile;
using kv::MountedVolume;
using kv::RoutingRule;
using kv::RoutingService;

namespace {

// Reduces rules to their categories, because default rules carry fresh ids and cannot be compared
// whole.
QList<FileCategory> categories(const QList<RoutingRule>& rules)
{
    QList<FileCategory> out;
    for (const RoutingRule& r : rules)
        out << r.category;
    return out;
}

// The order in which a new RoutingService lists its defaults. A change to that order has to be
// made here too.
const QList<FileCategory> sixInOrder = {FileCategory::music,     FileCategory::movies, FileCategory::documents,
                                        FileCategory::developer, FileCategory::images, FileCategory::other};

// ---- Routing rules

TEST(RoutingRules, StoredFormIsCompactOrderedAndEscapesSlashes)
{
    // The id is given in small letters but stored in capitals, and each slash in the path gets a
    // backslash before it. The text is compared byte for byte, so key order and spacing count as
    // well.
    const RoutingRule r{QUuid::fromString(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301")), FileCategory::music,
                        QStringLiteral("/media/u/Music Drive")};
    EXPECT_EQ(kv::encodeRoutingRules({r}),
              QByteArray(R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","category":"Music","targetDrivePath":"\/media\/u\/Music Drive"}])"));
    EXPECT_EQ(kv::encodeRoutingRules({}), QByteArray("[]"));
    // Reading undoes the escapes, and ids compare by value and not by letter case, so the rule
    // comes back equal.
    const auto back = kv::decodeRoutingRules(kv::encodeRoutingRules({r}));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, QList<RoutingRule>{r});
}

// One stored text and its expected outcome. what serves only as the label in a failure message.
struct Stored {
    const char* what;
    const char* json;
    int rules;   // -1: unreadable, the defaults apply
};

class StoredRules : public ::testing::TestWithParam<Stored> {};

TEST_P(StoredRules, DecodeWholeOrNotAtAll)
{
    const Stored s = GetParam();
    const auto decoded = kv::decodeRoutingRules(QByteArray(s.json));
    // A single bad entry voids the list: for one good rule followed by a 7, nothing is returned,
    // not even the good rule.
    if (s.rules < 0) {
        EXPECT_FALSE(decoded) << s.what;
        return;
    }
    ASSERT_TRUE(decoded) << s.what;
    EXPECT_EQ(decoded->size(), s.rules) << s.what;
}

// Key order, extra keys and the letter case of an id are free. Category names must match exactly,
// ids must come without braces, and all three keys must be there with the right type. An empty
// target path is valid and means that no target has been set, and two rules for one category are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredRules,
    ::testing::Values(
        Stored{"empty array", "[]", 0},
        Stored{"keys in any order, plain slashes, extra keys ignored, lower-case hex",
               R"([{"targetDrivePath":"/m/x","extra":1,"category":"Images","id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301"}])", 1},
        Stored{"duplicates kept",
               R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","category":"Other","targetDrivePath":""},
                   {"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3302","category":"Other","targetDrivePath":"/a"}])", 2},
        Stored{"lower-case category", R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","category":"music","targetDrivePath":""}])", -1},
        Stored{"unknown category", R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","category":"Games","targetDrivePath":""}])", -1},
        Stored{"missing key", R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","category":"Music"}])", -1},
        Stored{"bad id", R"([{"id":"not-a-uuid","category":"Music","targetDrivePath":""}])", -1},
        Stored{"braced id", R"([{"id":"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}","category":"Music","targetDrivePath":""}])", -1},
        Stored{"path not a string", R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","category":"Music","targetDrivePath":3}])", -1},
        Stored{"one good, one bad", R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","category":"Music","targetDrivePath":""},7])", -1},
        Stored{"an object", R"({"id":"x"})", -1},
        Stored{"not JSON", "\x01\x02garbage", -1}));

TEST(RoutingService, FirstRunGivesSixDefaultsAndStoresNothingUntilATargetIsSet)
{
    kvtest::TempHome home;
    RoutingService first;
    EXPECT_EQ(categories(first.rules()), sixInOrder);
    for (const RoutingRule& r : first.rules())
        EXPECT_TRUE(r.targetDrivePath.isEmpty());
    EXPECT_FALSE(kv::UserDefaults::standard().contains(RoutingService::rulesKey));
    // Nothing was saved, so this service makes its defaults anew. Ids become stable only once a
    // target has been set and the list stored.
    RoutingService second;
    EXPECT_NE(first.rules().first().id, second.rules().first().id) << "unsaved defaults get new ids each time";
}

TEST(RoutingService, SettingATargetKeepsIdsAndOtherPathsAndSurvivesARestart)
{
    kvtest::TempHome home;
    RoutingService service;
    // Keeps the first ids for comparison: a target must be changed inside its rule, not by
    // building the rules again.
    const QList<RoutingRule> before = service.rules();
    QSignalSpy changed(&service, &RoutingService::rulesChanged);
    service.setTarget(QStringLiteral("/media/u/Tunes"), FileCategory::music);
    service.setTarget(QStringLiteral("/media/u/Tunes2"), FileCategory::music);
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(service.rules().size(), 6) << "setting twice changes the same rule";
    for (qsizetype i = 0; i < 6; ++i)
        EXPECT_EQ(service.rules()[i].id, before[i].id);
    EXPECT_EQ(service.rules()[0].targetDrivePath, QStringLiteral("/media/u/Tunes2"));

    // A new service reads the list back from the stored settings, which stands for a restart of
    // the app.
    RoutingService reloaded;
    EXPECT_EQ(reloaded.rules(), service.rules());
}

TEST(RoutingService, MissingCategoryIsAppendedAndOnlyTheFirstOfTwinsChanges)
{
    kvtest::TempHome home;
    kv::UserDefaults::standard().setValue(
        RoutingService::rulesKey,
        QByteArray(R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","category":"Other","targetDrivePath":""},
                       {"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3302","category":"Other","targetDrivePath":"/keep"}])"));
    RoutingService service;
    service.setTargetForCategory(QStringLiteral("/first"), QStringLiteral("Other"));
    service.setTargetForCategory(QStringLiteral("/songs"), QStringLiteral("Music"));
    // Category names are case-sensitive, so music matches none. The call adds no rule and leaves
    // the one for Music alone.
    service.setTargetForCategory(QStringLiteral("/ignored"), QStringLiteral("music"));
    // Two stored rules plus the one added for Music. Loading does not fill in the categories that
    // are absent, so there are three rules and not six.
    ASSERT_EQ(service.rules().size(), 3);
    EXPECT_EQ(service.rules()[0].targetDrivePath, QStringLiteral("/first"));
    EXPECT_EQ(service.rules()[1].targetDrivePath, QStringLiteral("/keep"));
    EXPECT_EQ(service.rules()[2].category, FileCategory::music);
    EXPECT_EQ(service.rules()[2].targetDrivePath, QStringLiteral("/songs"));
}

TEST(RoutingService, UnreadableStoredListGivesTheDefaults)
{
    kvtest::TempHome home;
    // This entry has no id and no target path, and its category is in small letters, so decoding
    // fails and the defaults take over.
    kv::UserDefaults::standard().setValue(RoutingService::rulesKey, QByteArray("[{\"category\":\"music\"}]"));
    RoutingService service;
    EXPECT_EQ(categories(service.rules()), sixInOrder);
}

// ---- External drives

MountedVolume volume(const QString& mountPoint, const QString& name, bool external = true)
{
    // The sizes are fixed at 400 free of 1000 bytes, because the tests using this look at names,
    // paths and flags only.
    MountedVolume v;
    v.mountPoint = mountPoint;
    v.name = name;
    v.totalBytes = 1000;
    v.availableBytes = 400;
    v.isExternalDrive = external;
    return v;
}

TEST(ExternalDrives, ListingLeavesOutTheStartupDiskOurOwnVolumesAndInternalOnes)
{
    // Only zeta and the unnamed volume should be left of these five. /data is there to show that a
    // mounted volume not marked external is dropped.
    const QList<MountedVolume> volumes = {
        volume("/media/u/" + kv::Volumes::startupDiskName(), kv::Volumes::startupDiskName()),
        volume("/media/u/MyKestrelVault", "Vault"),
        volume("/data", "data", false),
        volume("/media/u/zeta", "zeta"),
        volume("/media/u/USB", ""),
    };
    // The second argument takes the place of the write probe, so no real folder is touched. It
    // fails for the USB path alone.
    const QList<DriveInfo> drives =
        kv::ExternalDrives::listDrives(volumes, [](const QString& p) { return p != QLatin1String("/media/u/USB"); });
    ASSERT_EQ(drives.size(), 2);
    // Drives keep the order of the volumes. Sorted by name, USB would stand before zeta, so a
    // caller that wants sorted drives has to call sortByName() itself.
    EXPECT_EQ(drives[0].name, QStringLiteral("zeta"));
    EXPECT_TRUE(drives[0].isWritable);
    EXPECT_EQ(drives[1].name, QStringLiteral("USB")) << "an unnamed volume takes its folder's name";
    EXPECT_FALSE(drives[1].isWritable) << "a failed probe marks it read only";
    EXPECT_EQ(drives[1].id, QStringLiteral("/media/u/USB"));
}

TEST(ExternalDrives, SortByNameIsCaseSensitiveAndStable)
{
    QList<DriveInfo> drives;
    // Each id is the name plus its position, giving alpha0, Zeta1, beta2 and Zeta3, so the two
    // drives called Zeta can be told apart after the sort.
    for (const char* n : {"alpha", "Zeta", "beta", "Zeta"})
        drives << DriveInfo{QString::fromLatin1(n) + QString::number(drives.size()), QString::fromLatin1(n)};
    kv::ExternalDrives::sortByName(drives);
    QStringList ids;
    for (const DriveInfo& d : drives)
        ids << d.id;
    // Capitals sort before small letters, so both Zetas precede alpha, and as equals they keep
    // their first order, 1 before 3.
    EXPECT_EQ(ids, (QStringList{"Zeta1", "Zeta3", "alpha0", "beta2"}));
}

TEST(ExternalDrives, LinkedFilesMatchWholePathComponents)
{
    const DriveInfo backup{"/media/u/Backup", "Backup", "/media/u/Backup"};
    // The first and third paths begin with the same characters as the drive's path but belong to
    // other drives, Backup HDD and Backup2. A plain prefix test would wrongly count them.
    const QList<LinkedFile> rows = {
        {QUuid::createUuid(), "/h/a", "/media/u/Backup HDD/a", "a", 1},
        {QUuid::createUuid(), "/h/b", "/media/u/Backup/LF/b", "b", 2},
        {QUuid::createUuid(), "/h/c", "/media/u/Backup2/c", "c", 3},
    };
    const QList<LinkedFile> on = kv::ExternalDrives::linkedFilesOn(backup, rows);
    ASSERT_EQ(on.size(), 1);
    EXPECT_EQ(on[0].fileName, QStringLiteral("b"));
}

TEST(ExternalDrives, UsageColoursTurnStrictlyAboveTheirThresholds)
{
    using kv::ExternalDrives::usageColors;
    const QColor green(0x30D158), orange(0xFF9F0A), red(0xFF453A);
    // A share equal to a threshold keeps the lower colour: 0.7 is still green and 0.9 still
    // orange.
    EXPECT_EQ(usageColors(0.7).first, green);
    EXPECT_EQ(usageColors(0.7000001).first, orange);
    EXPECT_EQ(usageColors(0.9).first, orange);
    EXPECT_EQ(usageColors(0.9000001).first, red);
    // A drive exactly 90 % full, and one byte more.
    DriveInfo d{"/d", "d", "/d", 1'000'000'000, 100'000'000};
    // 900,000,000 of 1,000,000,000 bytes are used, which is 0.9 and so not above the limit.
    EXPECT_EQ(usageColors(kv::ExternalDrives::usedFraction(d)).first, orange);
    // One free byte fewer makes the share 0.900000001, just past the limit.
    d.freeSpace -= 1;
    EXPECT_EQ(usageColors(kv::ExternalDrives::usedFraction(d)).first, red);
    // A drive that reports no size has nothing to divide by, so its share is 0 whatever its free
    // space says.
    EXPECT_EQ(kv::ExternalDrives::usedFraction(DriveInfo{"/z", "z", "/z", 0, 5}), 0.0);
}

void writeRegistry(const QList<LinkedFile>& rows)
{
    QFile f(kv::LinkRegistryStore::path());
    // A failed ASSERT returns from this helper only; the test that called it runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is closed when f goes out of scope, so the rows are on disk before a caller loads
    // the registry.
    f.write(kv::encodeRegistry(rows));
}

// Builds the view model on a real link service and mount watcher but with a replaced lister. vm is
// given pointers to links and mounts, so these two are declared before it and destroyed after it.
class DrivesViewModel : public ::testing::Test {
protected:
    kvtest::TempHome home;
    kv::LinkService links;
    kv::MountWatcher mounts;
    kv::ExternalDrivesViewModel vm{{&links, &mounts}, nullptr};
    QList<DriveInfo> attached;
    // The lister reads attached when it runs. Assigning attached is like plugging in a drive:
    // nothing changes in the view model until a refresh or a mount signal starts a listing.
    void SetUp() override { vm.setLister([this] { return attached; }); }
    void refresh()
    {
        // The list arrives some time after this call, so cards may be looked at only once scanning
        // has ended.
        vm.refreshDrives();
        ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }));
    }
    void registry(const QList<LinkedFile>& rows)
    {
        // Order matters: loadRegistry() reads the file, so the rows must be written first. The
        // links then change while the view model is left to notice by itself.
        writeRegistry(rows);
        links.loadRegistry();
    }
    QVariantMap card(int i) const { return vm.drivesList().at(i).toMap(); }
};

TEST_F(DrivesViewModel, CardsListTenFilesCountTheRestAndFollowTheRegistryWithoutARefresh)
{
    attached = {DriveInfo{"/media/u/T7", "T7", "/media/u/T7", 1000, 100, true, true},
                DriveInfo{"/media/u/T7 Old", "T7 Old", "/media/u/T7 Old", 1000, 100, true, false}};
    refresh();
    ASSERT_EQ(vm.driveCount(), 2);
    EXPECT_EQ(card(0).value("linkedCount").toInt(), 0);

    QList<LinkedFile> rows;
    for (int i = 0; i < 10; ++i)
        rows << LinkedFile{QUuid::createUuid(), QString("/h/f%1").arg(i), QString("/media/u/T7/LF/f%1").arg(i),
                           QString("f%1").arg(i), 1'000'000};
    // Made after the refresh, so the signals it counts come from the registry change and not from
    // the listing.
    QSignalSpy redraw(&vm, &kv::ExternalDrivesViewModel::drivesChanged);
    registry(rows);
    EXPECT_GE(redraw.count(), 1);
    EXPECT_EQ(card(0).value("linkedCount").toInt(), 10);
    EXPECT_EQ(card(0).value("moreText").toString(), QString()) << "ten fit without a line for more";
    EXPECT_EQ(card(1).value("linkedCount").toInt(), 0) << "a drive whose name only begins alike holds none";

    // Ten files of 1 MB and one of 2.5 MB make 12.5 MB. The card still lists ten and gives the
    // eleventh as a number, so the total must come from all rows and not from those listed.
    rows << LinkedFile{QUuid::createUuid(), "/h/big", "/media/u/T7/LF/big", "big", 2'500'000};
    registry(rows);
    EXPECT_EQ(card(0).value("linkedFiles").toList().size(), 10);
    EXPECT_EQ(card(0).value("moreText").toString(), QStringLiteral("...and 1 more"));
    EXPECT_EQ(card(0).value("linkedTotalText").toString(), QStringLiteral("12.5 MB")) << "the total counts all eleven";
}

TEST_F(DrivesViewModel, AnOpenCardStaysOpenAcrossRefreshesUntilItsDriveGoes)
{
    const DriveInfo t7{"/media/u/T7", "T7", "/media/u/T7", 1000, 100, true, true};
    attached = {t7};
    registry({LinkedFile{QUuid::createUuid(), "/h/a", "/media/u/T7/a", "a", 5}});
    refresh();
    vm.toggleExpanded(t7.id);
    EXPECT_TRUE(card(0).value("isExpanded").toBool());
    // A refresh brings a new list of drives, so the open state must be tied to the drive's id and
    // not to its card.
    refresh();
    EXPECT_TRUE(card(0).value("isExpanded").toBool());
    // The refresh without the drive has to drop its open state, or the same id would bring the
    // card back open.
    attached.clear();
    refresh();
    EXPECT_EQ(vm.driveCount(), 0);
    attached = {t7};
    refresh();
    EXPECT_FALSE(card(0).value("isExpanded").toBool()) << "a drive that left starts closed again";
}

// A drive plugged in or taken away while the screen is open shows without a
// refresh; in demo mode the demo's drives stay.
TEST_F(DrivesViewModel, TheListFollowsMountsOutsideDemoMode)
{
    const DriveInfo t7{"/media/u/T7", "T7", "/media/u/T7", 1000, 100, true, true};
    // Starts from an empty list, so the drive seen next can only have come in through the mount
    // signal.
    refresh();
    ASSERT_EQ(vm.driveCount(), 0);
    attached = {t7};
    emit mounts.mountsChanged({t7.path}, {});
    // Asks for the count as well as the end of scanning, because isScanning() alone is also false
    // before a listing has begun.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning() && vm.driveCount() == 1; }));
    attached.clear();
    emit mounts.mountsChanged({}, {t7.path});
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning() && vm.driveCount() == 0; }));

    kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, QStringLiteral("silicon"));
    vm.refreshDrives();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }, 20000));
    // attached is empty at this point, so both drives come from the demo.
    ASSERT_EQ(vm.driveCount(), 2);
    attached = {t7};
    emit mounts.mountsChanged({t7.path}, {});
    // A refresh sets isScanning() at once, so a listing started by the signal would show here
    // without any wait.
    EXPECT_FALSE(vm.isScanning()) << "a mount in demo mode starts no listing";
    EXPECT_EQ(vm.driveCount(), 2);
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, QStringLiteral("off"));
}

TEST_F(DrivesViewModel, DemoShowsTheTwoFixedDrivesInTheirOwnOrder)
{
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, QStringLiteral("silicon"));
    vm.refreshDrives();
    EXPECT_TRUE(vm.isScanning());
    EXPECT_EQ(vm.driveCount(), 0) << "they arrive after a short pause";
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }, 20000));
    ASSERT_EQ(vm.driveCount(), 2);
    // Sorted by name, Backup HDD would come first, so the demo's drives must not go through the
    // sort.
    EXPECT_EQ(card(0).value("name").toString(), QStringLiteral("Samsung T7"));
    EXPECT_EQ(card(1).value("name").toString(), QStringLiteral("Backup HDD"));
    EXPECT_EQ(card(0).value("freeText").toString(), QStringLiteral("847 GB"));
    EXPECT_EQ(card(0).value("totalText").toString(), QStringLiteral("free of 1 TB"));
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, QStringLiteral("off"));
}

// A listing a drive never answers (a stalled network mount) holds neither the
// screen's spinner nor its list: past the limit it says "Not Responding",
// keeps the list it had, and takes the answer should it come.
TEST_F(DrivesViewModel, ADriveThatStopsAnsweringShowsAsNotRespondingAndHoldsNothing)
{
    const DriveInfo t7{"/media/u/T7", "T7", "/media/u/T7", 1000, 100, true, true};
    attached = {t7};
    refresh();
    ASSERT_EQ(vm.driveCount(), 1);

    // The lister keeps a copy of held, and release() on this one frees it, so the copies share one
    // state. Capture by value also lets a listing that is still waiting outlive the locals of this
    // test.
    const kvtest::HeldCall held;
    // Frees the lister however the test ends. Without it, a failed ASSERT would return and leave
    // the listing blocked.
    const kvtest::ReleaseAtEnd releaseAnyway(held);
    vm.setLister([held, t7] {
        held.wait();
        return QList<DriveInfo>{t7, DriveInfo{"/media/u/A", "A", "/media/u/A", 1000, 10, true, true}};
    });
    vm.refreshDrives();
    EXPECT_TRUE(vm.isScanning());
    EXPECT_FALSE(vm.notResponding());
    // held has not been released yet, so scanning can end here only through the time limit.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }));
    EXPECT_TRUE(vm.notResponding());
    EXPECT_EQ(vm.driveCount(), 1) << "the list before stays";

    // The request is kept and not run beside the silent listing; it gets its turn once that one
    // has answered.
    vm.refreshDrives();
    EXPECT_FALSE(vm.isScanning()) << "a refresh while the drive is silent spins for nothing";

    held.release();
    // The late answer still counts: it clears the notice and replaces the one drive with two.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.notResponding() && vm.driveCount() == 2; }));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); })) << "the refresh asked meanwhile ran too";
}

// ---- Drive tracking

TEST(DriveManager, TracksAttachedDrivesInMountOrderAndLeavesHiddenOnesOut)
{
    MountedVolume root = volume("/", "/", false);
    root.isRoot = true;
    // Not external but marked removable, which shows that the removable flag alone does not get
    // /home tracked.
    MountedVolume removableHome = volume("/home", "home", false);
    removableHome.isRemovable = true;
    const QList<MountedVolume> volumes = {root, volume("/media/u/B", "B"), removableHome,
                                          volume("/media/u/.hidden", "h"), volume("/mnt/A", "A")};
    // B stands before A because the result follows the list of mounts and is not sorted. The
    // hidden volume is external like these two and drops out for the dot in its folder name.
    EXPECT_EQ(kv::DriveManager::trackedDrives(volumes), (QStringList{"/media/u/B", "/mnt/A"}));
    EXPECT_TRUE(kv::DriveManager::trackedDrives({root}).isEmpty());
}

TEST(DriveManager, MarkerCountsOnlyDirectlyAtTheRoot)
{
    kvtest::TempHome home;
    const QString withFolder = home.mkdir("d1");
    home.mkdir("d1/.Kestrelvault");
    const QString withFile = home.mkdir("d2");
    // The marker is a plain file here and a folder on d1. Both count, as only its name and its
    // place matter.
    home.writeFile("d2/.Kestrelvault", 1);
    const QString nested = home.mkdir("d3");
    home.mkdir("d3/sub/.Kestrelvault");
    EXPECT_TRUE(kv::DriveManager::scanForExistingArchive(withFolder));
    EXPECT_TRUE(kv::DriveManager::scanForExistingArchive(withFile));
    EXPECT_FALSE(kv::DriveManager::scanForExistingArchive(nested));
    // An empty path must give false and not end in a search of the root or the working folder.
    EXPECT_FALSE(kv::DriveManager::scanForExistingArchive(QString()));
}

// ---- Migration plan and revert space check

TEST(MigrationPlan, TakesItemsInsideTheTargetByWholeComponentsAndKeepsTheirPlaces)
{
    // Only the first and last rows lie inside /media/old/LF. LF2 merely begins alike, and the
    // third row is the folder itself, which has no place below the target to keep.
    const QList<LinkedFile> rows = {
        {QUuid::createUuid(), "/h/a", "/media/old/LF/Video/a.mov", "a.mov"},
        {QUuid::createUuid(), "/h/b", "/media/old/LF2/b", "b"},
        {QUuid::createUuid(), "/h/c", "/media/old/LF", "LF"},
        {QUuid::createUuid(), "/h/d", "/media/old/LF/d/", "d"},
    };
    // The slash at the end of the old folder must make no difference. Taking /media/old/LF off the
    // first path leaves Video/a.mov, which is then put under /media/new/Store.
    const QList<kv::MigrationItem> items = kv::MigrationService::plan("/media/old/LF/", "/media/new/Store", rows);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].from, QStringLiteral("/media/old/LF/Video/a.mov"));
    EXPECT_EQ(items[0].to, QStringLiteral("/media/new/Store/Video/a.mov"));
    // The stored path ended in a slash, and the new one is built without it.
    EXPECT_EQ(items[1].to, QStringLiteral("/media/new/Store/d"));
}

TEST(RevertSpace, ExactlyEnoughPassesOneByteLessIsRefused)
{
    struct Case {
        qint64 required, available;
        bool refused;
    };
    // The second pair differs from the first by one byte, to fix the limit exactly. Needing
    // nothing passes even with no space at all, while needing one byte does not.
    for (const Case c : {Case{5'000'000'000, 5'000'000'000, false}, Case{5'000'000'000, 4'999'999'999, true},
                         Case{0, 0, false}, Case{1, 0, true}}) {
        // A value here means refusal and carries both figures for the message; an empty result
        // means that there is room.
        const auto r = kv::RevertService::checkSpace(c.required, c.available);
        EXPECT_EQ(r.has_value(), c.refused) << c.required << " " << c.available;
        if (r) {
            EXPECT_EQ(r->required, c.required);
            EXPECT_EQ(r->available, c.available);
        }
    }
}

} // namespace
