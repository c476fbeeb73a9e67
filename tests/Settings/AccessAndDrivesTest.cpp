/*
 * Checks the setup steps for folder access and backup drives, and the relaunch in which a new copy
 * of the program takes over from the old one. The probe and the drive filter work on lists handed
 * to them, and the view models accept a replacement checker, launcher or volume source, so most
 * cases run on made-up folders and drives. Probes and scans finish later through the event loop,
 * so results are read only after waitUntil. Cases that touch stored settings or the home folder
 * create a TempHome before anything else.
 */
#include "Demo/DemoDataService.h"
#include "Platform/MountWatcher.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/SingleInstance.h"
#include "Platform/UserDefaults.h"
#include "Settings/AccessProbe.h"
#include "Settings/DriveScan.h"
#include "Settings/PermissionsViewModel.h"
#include "Settings/TetherfoldConfigViewModel.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

using kv::AccessProbe::Access;
using kv::DriveScan::VolumeFacts;

namespace {

TEST(AccessProbe, ReportsEachFolderAndGrantsOnlyWhenNothingIsDenied)
{
    const QList<kv::AccessProbe::Entry> entries = {{"Home", "/h"}, {"Documents", "/h/Documents"}, {"System Logs", "/var/log"}};
    // Builds a substitute for the file system: a path not in the map counts as missing, so each
    // call names only the folders that exist. The map is captured by value because the returned
    // function outlives the argument.
    auto checker = [](QMap<QString, Access> states) {
        return [states](const QString& p) { return states.value(p, Access::missing); };
    };

    // Downloads is passed apart from the entries and reported as the last line. The denied list
    // holds display names, not paths.
    auto r = kv::AccessProbe::run(entries, "/h/Downloads",
                                  checker({{"/h", Access::listable}, {"/var/log", Access::denied}, {"/h/Downloads", Access::listable}}));
    EXPECT_EQ(r.text, QString::fromUtf8("✅ Home: Readable\n"
                                        "❓ Documents: Not Found\n"
                                        "⛔️ System Logs: Exists but Denied\n"
                                        "📂 Downloads: Readable\n"));
    EXPECT_FALSE(r.granted) << "a readable Downloads folder does not hide a denied one";
    EXPECT_EQ(r.denied, QStringList{"System Logs"});

    // With the log folder now missing, the denied Downloads folder is the only refusal, and it is
    // enough to withhold access.
    r = kv::AccessProbe::run(entries, "/h/Downloads", checker({{"/h", Access::listable}, {"/h/Downloads", Access::denied}}));
    EXPECT_TRUE(r.text.endsWith(QString::fromUtf8("📂 Downloads: Denied\n")));
    EXPECT_FALSE(r.granted);

    // Missing folders deny nothing: a fresh home without its XDG folders is fine.
    r = kv::AccessProbe::run(entries, "/h/Downloads", checker({{"/h", Access::listable}}));
    EXPECT_TRUE(r.granted);
    EXPECT_TRUE(r.text.endsWith(QString::fromUtf8("📂 Downloads: Not Found\n")));
}

TEST(AccessProbe, ChecksTheRealFileSystem)
{
    kvtest::TempHome home;
    EXPECT_EQ(kv::AccessProbe::check(home.path()), Access::listable);
    EXPECT_EQ(kv::AccessProbe::check(home.path() + "/nope"), Access::missing);
    // writeFile returns the path of the file it made, which exists but cannot count as a readable
    // folder.
    EXPECT_EQ(kv::AccessProbe::check(home.writeFile("file", 3)), Access::missing) << "a file is not a folder";
    // Every probed folder is the current home's, resolved at call time.
    EXPECT_EQ(kv::AccessProbe::entries().first().path, home.path());
}

TEST(PermissionsViewModel, ProbeIsPendingForItsDelayAndIgnoresASecondPress)
{
    kvtest::TempHome home;
    kv::PermissionsViewModel vm;
    int probes = 0;
    vm.setChecker([&](const QString&) { ++probes; return Access::listable; });
    // The delay keeps the first probe pending, so the second press below arrives before any folder
    // has been looked at.
    vm.setProbeDelay(20);
    vm.recheckPermission();
    vm.recheckPermission();
    EXPECT_TRUE(vm.isChecking());
    EXPECT_EQ(vm.debugLog(), "Checking...\n");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isChecking(); }));
    // The extra one is Downloads, which is not among the entries. A second probe would double the
    // count.
    EXPECT_EQ(probes, int(kv::AccessProbe::entries().size()) + 1) << "one probe, every folder once";
    EXPECT_TRUE(vm.hasFullDiskAccess());
    EXPECT_TRUE(vm.hasChecked());
    EXPECT_FALSE(vm.lastCheckText().isEmpty());
}

TEST(PermissionsViewModel, RelaunchQuitsOnlyOnceTheNewInstanceTookOver)
{
    kv::PermissionsViewModel vm;
    int quits = 0;
    QObject::connect(&vm, &kv::PermissionsViewModel::quitRequested, [&] { ++quits; });
    QString started;
    // Holds the callback instead of calling it, so the case decides when the new copy reports and
    // whether it took over.
    std::function<void(bool)> answer;
    kv::PermissionsViewModel::setLauncher(
        [&](const QString& program, const QStringList&, QObject*, std::function<void(bool)> done) {
            started = program;
            answer = std::move(done);
        });
    vm.restartApp();
    EXPECT_EQ(started, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(vm.isRestarting());
    // Cleared so that any launch caused by the second press would show up as a new program path.
    started.clear();
    vm.restartApp();
    EXPECT_TRUE(started.isEmpty()) << "a second press while waiting starts nothing";
    // A failed takeover has to leave this copy running and usable: no quit, an error to show, and
    // the button free for another try.
    answer(false);
    EXPECT_FALSE(vm.isRestarting());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(vm.restartError().isEmpty());

    vm.restartApp();
    // The old error goes as soon as a new try starts, before its outcome is known.
    EXPECT_TRUE(vm.restartError().isEmpty());
    answer(true);
    EXPECT_EQ(quits, 1);
    // The launcher is set on the class, not on vm, and refers to this case's local variables, so
    // it is cleared before they go.
    kv::PermissionsViewModel::setLauncher({});
}

// Two real copies: the relaunched one waits for the one that started it
// instead of handing its launch over to it.
TEST(Relaunch, TheNewCopyTakesOverOnceTheOldOneHasEnded)
{
    kvtest::TempHome home;
    const QString log = home.path() + "/relaunch.log";
    // Two other processes write this log, so it is read afresh on each call. A file that is not
    // there yet gives an empty list, which lets the waits below start early.
    auto lines = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    };
    QProcess old;
    old.start(QStringLiteral(KV_FAULT_HELPER), {"-", "0", "relaunch", log});
    // Blocking is fine here because this process holds no instance that the old copy would need an
    // answer from.
    ASSERT_TRUE(old.waitForFinished(20000));
    EXPECT_EQ(old.exitCode(), 0) << lines().join(" / ").toStdString();
    ASSERT_TRUE(kvtest::waitUntil([&] { return lines().contains("new first"); }, 15000)) << lines().join(" / ").toStdString();

    // The new copy is the running one now: a plain launch brings it forward.
    kv::SingleInstance launch;
    // The claim fails because the new copy holds it, and the failed claim is also what makes that
    // copy log "new activated".
    EXPECT_FALSE(launch.claim());
    ASSERT_TRUE(kvtest::waitUntil([&] { return lines().contains("new activated"); }, 15000));
    // The order is the point: the old copy hands over before the new one becomes first, so the two
    // never both count as running.
    EXPECT_EQ(lines(), (QStringList{"old first", "old handed over", "new first", "new activated"}));
}

TEST(Relaunch, ACopyWithATokenNobodyExpectsOnlyBringsTheRunningOneForward)
{
    kvtest::TempHome home;
    kv::SingleInstance running;
    ASSERT_TRUE(running.claim());
    QSignalSpy asked(&running, &kv::SingleInstance::activationRequested);
    QSignalSpy handed(&running, &kv::SingleInstance::handedOver);
    QProcess stranger;
    // Starting from this process's environment leaves the token as the only difference for the
    // child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kv::SingleInstance::handoverVariable, "not-the-token");
    stranger.setProcessEnvironment(env);
    stranger.start(QStringLiteral(KV_FAULT_HELPER), {"-", "0", "instance"});
    // The running instance lives in this process and answers through its event loop.
    // QProcess::waitForFinished would block that loop, so the end is polled instead.
    ASSERT_TRUE(kvtest::waitUntil([&] { return stranger.state() == QProcess::NotRunning; }, 20000))
        << "it must not wait for a copy that is not quitting";
    EXPECT_EQ(stranger.exitCode(), 3);
    // A wrong token must not make the running copy give way; it is only asked to come forward,
    // once.
    EXPECT_EQ(handed.count(), 0);
    EXPECT_TRUE(kvtest::waitUntil([&] { return asked.count() == 1; }));
}

// An empty optional stands for a fact the system did not report. The volume name is left blank, so
// the drive's name comes from its path, and isWritable keeps its default, which counts as
// writable.
VolumeFacts volume(const QString& path, std::optional<bool> removable, std::optional<qint64> total,
                   std::optional<qint64> free, std::optional<bool> readOnly = false, bool startup = false)
{
    return VolumeFacts{path, QString(), removable, total, free, readOnly, startup};
}

TEST(DriveScan, FiltersAndRecommendsTheVolumeWithTheMostFreeSpace)
{
    constexpr qint64 GiB = 1'073'741'824;
    const QList<VolumeFacts> volumes = {
        volume("/", false, 500 * GiB, 400 * GiB, false, true),               // startup volume
        volume("/data", false, 900 * GiB, 800 * GiB),                        // fixed disk, not where drives mount
        volume("/media/u/Small", true, GiB - 1, GiB - 1),                    // below 1 GiB
        volume("/media/u/Exact", true, GiB, 10),                             // exactly 1 GiB stays
        volume("/media/u/Locked", true, 8 * GiB, 8 * GiB, true),             // read-only
        volume("/media/u/NoCapacity", true, std::nullopt, 5 * GiB),          // no total reported
        volume("/media/u/NoFree", true, 4 * GiB, std::nullopt),              // no free space reported: 0
        volume("/mnt/fixed", false, 2 * GiB, 1 * GiB, std::nullopt),         // mount folder, read-only unknown
        volume("/run/media/u/A", true, 64 * GiB, 32 * GiB),
        volume("/media/u/B", true, 64 * GiB, 32 * GiB),                      // tie: keeps the listed order
        volume("/mnt/home-disk", false, 64 * GiB, 60 * GiB, false, true),    // holds the home folder
        volume("/srv/usb", true, 16 * GiB, 2 * GiB),                         // removable anywhere qualifies
    };
    // Six volumes remain, sorted by free space: A and B with 32 GiB each, then 2 GiB, 1 GiB, 10
    // bytes and 0. A and B tie, so the sort has to be stable to keep A in front.
    const auto drives = kv::DriveScan::candidates(volumes);
    QStringList order;
    for (const auto& d : drives)
        order << d.path;
    EXPECT_EQ(order, (QStringList{"/run/media/u/A", "/media/u/B", "/srv/usb", "/mnt/fixed", "/media/u/Exact",
                                  "/media/u/NoFree"}));
    ASSERT_FALSE(drives.isEmpty());
    EXPECT_TRUE(drives[0].isRecommended);
    // B has as much free space as A but must not be marked as well.
    EXPECT_EQ(std::count_if(drives.begin(), drives.end(), [](const auto& d) { return d.isRecommended; }), 1);
    EXPECT_EQ(drives.last().freeSpace, 0);
    EXPECT_EQ(drives[0].name, "A") << "no volume name: the mount point's last component";
    // NoFree counts as full: (4 - 0) / 4 = 1.0. A DriveInfo with nothing filled in gives 0.0.
    EXPECT_DOUBLE_EQ(kv::DriveScan::usedFraction(drives.last()), 1.0);
    EXPECT_DOUBLE_EQ(kv::DriveScan::usedFraction(kv::DriveScan::DriveInfo{}), 0.0);

    // A drive this user cannot write to (another user's, say) is not offered:
    // the first writable one is the recommended first card, and with none
    // the list is empty, so the step shows its "No External Drives Found" form.
    VolumeFacts refusing = volume("/media/other/Refusing", true, 900 * GiB, 800 * GiB);
    // With 800 GiB free this drive would rank first, so it has to be dropped before the
    // recommendation is made, not after.
    refusing.isWritable = false;
    const auto withRefusing = kv::DriveScan::candidates({refusing, volume("/media/u/B", true, 64 * GiB, 32 * GiB)});
    ASSERT_EQ(withRefusing.size(), 1);
    EXPECT_EQ(withRefusing[0].path, "/media/u/B");
    EXPECT_TRUE(withRefusing[0].isWritable);
    EXPECT_TRUE(withRefusing[0].isRecommended);
    EXPECT_TRUE(kv::DriveScan::candidates({refusing, volume("/media/u/Locked", true, 8 * GiB, 8 * GiB, true)}).isEmpty());
}

TEST(TetherfoldConfigViewModel, ScanProposesATargetOnlyWhenNoneIsStored)
{
    kvtest::TempHome home;
    auto& d = kv::UserDefaults::standard();
    kv::TetherfoldConfigViewModel vm;
    vm.setVolumeSource([] {
        return QList<VolumeFacts>{volume("/media/u/Small", true, 2'000'000'000, 1'000'000'000),
                                  volume("/media/u/Big", true, 4'000'000'000, 3'000'000'000)};
    });
    // The model counts as scanning from the start, before the first scan is asked for, so an empty
    // list is not yet taken as a result.
    EXPECT_TRUE(vm.isScanning());
    EXPECT_FALSE(vm.nextEnabled()) << "engine on by default, no target yet";
    vm.scanForDrives();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }));
    EXPECT_EQ(d.string("tetherfoldTarget"), "/media/u/Big");
    EXPECT_TRUE(vm.nextEnabled());
    EXPECT_TRUE(vm.targetIsListedDrive());
    // Sizes are shown in decimal units, 4,000,000,000 bytes as 4 GB, although the filter's lower
    // limit is 1 GiB.
    EXPECT_EQ(vm.availableDrives().first().toMap().value("spaceText").toString(), "3 GB free of 4 GB");

    // A chosen folder is kept by later scans.
    vm.selectFolder(home.path() + "/Backups/");
    // The trailing slash is removed before the folder is stored.
    EXPECT_EQ(d.string("tetherfoldTarget"), home.path() + "/Backups");
    EXPECT_FALSE(vm.targetIsListedDrive());
    vm.scanForDrives();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }));
    EXPECT_EQ(d.string("tetherfoldTarget"), home.path() + "/Backups");

    // The engine switched off needs no target; the stored target stays.
    d.setValue("tetherfoldTarget", QString());
    EXPECT_FALSE(vm.nextEnabled());
    // The switch writes to the shared settings and not to vm, so nextEnabled has to follow a
    // change made outside the model.
    kv::Settings::shared().setTetherfoldEnabled(false);   // as the step's switch writes it
    EXPECT_TRUE(vm.nextEnabled());
    // The fallback is true, so a false result shows that the value was really stored.
    EXPECT_FALSE(d.boolean("tetherfoldEnabled", true));
}

// A drive plugged in while the step shows is listed and proposed; one taken
// away leaves the list.
TEST(TetherfoldConfigViewModel, ADriveMountedWhileTheStepShowsIsSeen)
{
    kvtest::TempHome home;
    kv::UserDefaults::standard().setValue("tetherfoldTarget", QString());
    kv::MountWatcher mounts;   // its changes reach this step only
    kv::TetherfoldConfigViewModel vm({&mounts}, nullptr);
    QList<VolumeFacts> mounted;
    // Captured by reference, so each scan sees the list as it is at that moment. The list is
    // therefore changed before each signal below.
    vm.setVolumeSource([&mounted] { return mounted; });
    vm.scanForDrives();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }));
    EXPECT_TRUE(vm.drives().isEmpty());

    mounted = {volume("/media/u/Backup", true, 4'000'000'000, 3'000'000'000)};
    // The signal alone has to start the new scan; scanForDrives is not called again.
    emit mounts.mountsChanged({"/media/u/Backup"}, {});
    // Both conditions are needed: isScanning may still be false from the previous scan right after
    // the signal, and the drive shows that a new one has finished.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning() && vm.drives().size() == 1; }));
    EXPECT_EQ(kv::UserDefaults::standard().string("tetherfoldTarget"), "/media/u/Backup");
    EXPECT_TRUE(vm.targetIsListedDrive());

    mounted.clear();
    emit mounts.mountsChanged({}, {"/media/u/Backup"});
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning() && vm.drives().isEmpty(); }));
    EXPECT_FALSE(vm.targetIsListedDrive());
}

// In demo data the step lists the demo machine's drives, proposes and
// takes a click on one without storing it, and lists this computer's again
// once demo data ends.
TEST(TetherfoldConfigViewModel, DemoDataListsTheDemoDrivesAndStoresNoTarget)
{
    kvtest::TempHome home;
    auto& d = kv::UserDefaults::standard();
    d.remove("tetherfoldTarget");
    kv::TetherfoldConfigViewModel vm;
    // This drive belongs to the real computer's list, so it would show up among the names below if
    // demo data and real data were mixed.
    vm.setVolumeSource([] { return QList<VolumeFacts>{volume("/media/u/KVATKDRIVE", true, 4'000'000'000, 3'000'000'000)}; });
    kv::DemoDataService& demo = kv::DemoDataService::shared();
    // The demo service is shared by the process, so the case has to switch it off again before it
    // ends.
    demo.setDemoModeType("silicon");
    vm.scanForDrives();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }));
    QStringList names;
    for (const auto& drive : vm.drives())
        names << drive.name;
    QStringList demoNames;
    for (const kv::DemoDrive& drive : demo.profile().externalDrives)
        demoNames << drive.name;
    ASSERT_FALSE(demoNames.isEmpty());
    EXPECT_EQ(names, demoNames);
    EXPECT_EQ(vm.chosenPath(), vm.drives().first().path) << "the proposal shows chosen";
    EXPECT_TRUE(vm.nextEnabled());
    // A path that is not in the list can be chosen as well. In demo data the choice lives in the
    // model alone, so the stored target must still be absent afterwards.
    vm.choose("/Volumes/Elsewhere");
    EXPECT_EQ(vm.chosenPath(), "/Volumes/Elsewhere");
    EXPECT_FALSE(d.contains("tetherfoldTarget"));

    // Ending demo data starts a new scan by itself. Nothing was stored meanwhile, so that scan is
    // free to propose the real drive, and the path chosen in demo data is forgotten.
    demo.setDemoModeType("off");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning() && vm.drives().size() == 1; }));
    EXPECT_EQ(vm.drives().first().name, "KVATKDRIVE");
    EXPECT_EQ(d.string("tetherfoldTarget"), "/media/u/KVATKDRIVE") << "real data proposes as before";
    EXPECT_EQ(vm.chosenPath(), "/media/u/KVATKDRIVE");
}

} // namespace
