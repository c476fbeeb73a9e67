/*
 * Checks the storage mapping step from its single rules up to whole runs that move folders to
 * another drive and leave links behind. The first tests call the free functions directly: free
 * space, which folders are offered, which targets are refused and which mounted drive a target
 * belongs to. The later ones drive the view model through a scan, a choice of folders and
 * startMapping, then compare its signals and messages with what is on disk. The target and the
 * sandbox switch reach the view model through stored settings, so tests write them before the scan
 * or run that depends on them. Scans and moves end asynchronously, hence the bounded waits before
 * results are read.
 */
#include "Linking/LinkService.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"
#include "Settings/StorageMappingViewModel.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"
#include "../Linking/LinkTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <unistd.h>

using kv::StorageMapping::Candidate;

namespace {

TEST(StorageMapping, SpaceRuleKeepsHalfAGigabyteFreeBeyondTheTotal)
{
    // With 1,000,000,000 bytes to move, exactly 1,500,000,000 free still passes and 1,499,999,999
    // fails, so the limit itself is allowed. A target without health data does not fail the rule,
    // however large the total.
    kv::DriveHealth target;
    target.freeSpace = 1'000'000'000 + 500'000'000;
    EXPECT_FALSE(kv::StorageMapping::spaceRuleFails(target, 1'000'000'000));
    target.freeSpace -= 1;
    EXPECT_TRUE(kv::StorageMapping::spaceRuleFails(target, 1'000'000'000));
    EXPECT_FALSE(kv::StorageMapping::spaceRuleFails(std::nullopt, 1'000'000'000'000));
}

TEST(StorageMapping, OffersOnlyLargeRealFoldersThatAreNotLinksYet)
{
    kvtest::TempHome home;
    const QString a = home.mkdir("Downloads"), b = home.mkdir("Music"), c = home.mkdir("Pictures");
    const QString linked = home.path() + "/Movies";
    ASSERT_TRUE(QFile::link(home.mkdir("elsewhere"), linked));
    // The sizes sit on the edges of the rule: 100,000,000 bytes is not enough, one byte more is.
    // Movies gets a huge size so that only its being a link can keep it out. The missing folder is
    // not in the map, and value() then gives 0.
    const QMap<QString, qint64> sizes = {{a, 100'000'000}, {b, 100'000'001}, {c, 0}, {linked, 900'000'000'000}};
    const auto found = kv::StorageMapping::scan(
        {{"Downloads", a, "i"}, {"Movies", linked, "i"}, {"Music", b, "i"}, {"Pictures", c, "i"},
         {"Gone", home.path() + "/gone", "i"}},
        [&](const QString& p) { return sizes.value(p); });
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].name, "Music");
    // Candidates start out ticked, so a run without any choice by the user takes them all.
    EXPECT_TRUE(found[0].isSelected);
}

TEST(StorageMapping, TheFoldersAreTheUsersOwnUnderTheirOwnNames)
{
    kvtest::TempHome home;
    const auto names = [] {
        QStringList out;
        for (const kv::StorageMapping::Folder& f : kv::StorageMapping::homeFolders())
            out << f.name + "=" + f.path;
        return out;
    };
    const QString h = home.path();
    EXPECT_EQ(names(), (QStringList{"Downloads=" + h + "/Downloads", "Videos=" + h + "/Videos",
                                    "Music=" + h + "/Music", "Pictures=" + h + "/Pictures"}));
    // The file is written after the first call, so the second call passes only if the folders are
    // read afresh each time. The name follows the configured path: Films replaces Videos at index
    // 1.
    home.writeFile(".config/user-dirs.dirs", QByteArray("XDG_VIDEOS_DIR=\"$HOME/Films\"\n"));
    EXPECT_EQ(names().at(1), "Films=" + h + "/Films");
}

TEST(StorageMapping, RefusesTargetsThatOverlapAMovedFolder)
{
    kvtest::TempHome home;
    const QString music = home.mkdir("Music");
    const QString drive = home.mkdir("drive");
    const QString musicAlias = home.path() + "/alias-of-music";
    const QString driveAlias = home.path() + "/alias-of-drive";
    ASSERT_TRUE(QFile::link(music, musicAlias));
    ASSERT_TRUE(QFile::link(drive, driveAlias));
    const QList<Candidate> selected = {{"Music", music, "i", 1, true}};

    // Paths are compared after links are resolved, also when the tail does not exist yet:
    // alias-of-music/not-yet-made/deeper counts as inside Music. Music2 and Mus guard against
    // comparing plain text, since one begins with the folder's path and the other is the beginning
    // of it. An alias to an unrelated drive stays acceptable.
    const struct {
        QString target;
        const char* why;   // nullptr: accepted
    } cases[] = {
        {"", "No link target is chosen"},
        {"   ", "No link target is chosen"},
        {music, "is the Music folder itself"},
        {music + "/", "is the Music folder itself"},
        {musicAlias, "is the Music folder itself"},
        {music + "/Backups", "lies inside the Music folder"},
        {musicAlias + "/not-yet-made/deeper", "lies inside the Music folder"},
        {home.path(), "contains the Music folder"},
        {"/", "contains the Music folder"},
        {home.path() + "/Music2", nullptr},
        {home.path() + "/Mus", nullptr},
        {drive, nullptr},
        {driveAlias, nullptr},
    };
    for (const auto& c : cases) {
        // The result is empty for an accepted target and otherwise holds the reason as text, so a
        // true value here means refused.
        const auto why = kv::StorageMapping::refusal(c.target, selected);
        if (!c.why)
            EXPECT_FALSE(why) << c.target.toStdString() << ": " << why.value_or("").toStdString();
        else
            EXPECT_TRUE(why && why->contains(c.why)) << c.target.toStdString() << ": " << why.value_or("-").toStdString();
    }
    // The folder side is resolved too: a folder reached through a link.
    EXPECT_TRUE(kv::StorageMapping::refusal(music + "/x", {{"Music", musicAlias, "i", 1, true}}));
}

TEST(StorageMapping, TheRunWritesOnlyToTheDriveThatHoldsTheTarget)
{
    kvtest::TempHome home;
    linktest::ScratchDrive drive{QStringLiteral("4m")};
    REQUIRE_SCRATCH_DRIVE(drive);
    const QString alias = home.path() + "/drive-alias";
    ASSERT_TRUE(QFile::link(drive.path(), alias));
    // Three outcomes are told apart: a target on the drive gives the drive's mount path, even
    // through a link or for folders not made yet; a target in the home folder gives an empty
    // string; a path below a mount location with no drive there gives an error.
    const struct {
        QString target;
        const char* volume;   // nullptr: refused
    } cases[] = {
        {drive.path(), "drive"},
        {drive.path() + "/Linked/not-yet-made", "drive"},
        {alias, "drive"},
        {home.mkdir("Backups"), ""},
        {"/media/kv-no-such-drive-8f3a/Linked", nullptr},
        {"/run/media/nobody/kv-no-such-drive-8f3a", nullptr},
        {"/mnt/kv-no-such-drive-8f3a", nullptr},
    };
    for (const auto& c : cases) {
        const auto v = kv::StorageMapping::targetVolume(c.target);
        if (!c.volume) {
            EXPECT_FALSE(v) << c.target.toStdString();
            if (!v)
                EXPECT_TRUE(v.error().contains("is not connected")) << v.error().toStdString();
        } else {
            ASSERT_TRUE(v) << c.target.toStdString() << ": " << v.error().toStdString();
            // The word "drive" in the table only marks the row, because the real mount path is
            // known at run time.
            EXPECT_EQ(v.value(), QString(c.volume) == "drive" ? drive.path() : QString()) << c.target.toStdString();
        }
    }
}

// Whether this process has a mount namespace of its own, apart from the one
// that started it: a tmpfs laid over a system folder is then seen by nothing else.
bool ownMountNamespace()
{
    // The link text identifies the namespace, so two processes in the same one read the same text.
    // readlink adds no terminating zero; the array is built from the returned length instead. A
    // failed read gives an empty array.
    auto nsOf = [](const QByteArray& proc) {
        char buf[64] = {};
        const ssize_t n = ::readlink(("/proc/" + proc + "/ns/mnt").constData(), buf, sizeof buf - 1);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    };
    const QByteArray mine = nsOf("self");
    const QByteArray parent = nsOf(QByteArray::number(::getppid()));
    // An unreadable link on either side counts as no, so the caller skips rather than mounting
    // over a system folder others can see. Only the direct parent is compared: a process whose
    // parent already runs in the same private namespace gets false too.
    return !mine.isEmpty() && !parent.isEmpty() && mine != parent;
}

// An unplugged drive leaves its mount folder behind; that folder's file
// system is not the drive: the step names the drive but shows no figures of
// another disk, the space rule holds the run back, nothing is written there,
// and the run is refused. Plugged in again, the drive's own figures show.
TEST(StorageMapping, AnUnpluggedTargetShowsNoFigures)
{
    if (!ownMountNamespace())
        GTEST_SKIP() << "needs a mount namespace of its own to lay a tmpfs over /media";
    kvtest::TempHome home;
    // Laying a drive over /media makes it possible to create the mount folder there, and it also
    // plays the other disk whose figures must not show up as those of the missing drive.
    linktest::ScratchDrive media{QStringLiteral("1m"), {}, QStringLiteral("/media")};
    REQUIRE_SCRATCH_DRIVE(media);
    const QString mountFolder = QStringLiteral("/media/kv-usb");
    ASSERT_TRUE(QDir().mkpath(mountFolder));
    kv::UserDefaults::standard().setValue("tetherfoldTarget", mountFolder);
    kv::StorageMappingViewModel vm;
    // With no folders to measure, the scan is about the target alone.
    vm.setFolders({});
    auto scan = [&] {
        vm.scanForCandidates();
        return kvtest::waitUntil([&] { return !vm.isScanning(); }, 20000);
    };
    ASSERT_TRUE(scan());
    EXPECT_TRUE(vm.hasTargetHealth());
    EXPECT_EQ(vm.targetName(), "kv-usb");
    EXPECT_EQ(vm.targetFreeText(), QString());
    EXPECT_TRUE(vm.spaceRuleFails());
    // Hidden and system entries are included so that a leftover dot file would be noticed too.
    EXPECT_TRUE(QDir(mountFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        << "no probe written onto the disk that holds the mount folder";
    // The Linked folder does not exist; the error must come from the unmounted folder above it.
    const auto volume = kv::StorageMapping::targetVolume(mountFolder + "/Linked");
    ASSERT_FALSE(volume);
    EXPECT_TRUE(volume.error().contains("is not connected")) << volume.error().toStdString();

    // Mounted on the very folder that was refused above, so the same setting now leads to a real
    // drive. Locals are destroyed in reverse order, so this inner drive goes before media, which
    // holds its mount folder.
    linktest::ScratchDrive usb{QStringLiteral("8m"), {}, mountFolder};
    REQUIRE_SCRATCH_DRIVE(usb);
    ASSERT_TRUE(scan());
    EXPECT_TRUE(vm.targetFreeText().endsWith(" available")) << vm.targetFreeText().toStdString();
    // The ending alone would also match a text with no figure in front of it.
    EXPECT_NE(vm.targetFreeText(), QString(" available"));
    EXPECT_EQ(kv::StorageMapping::targetVolume(mountFolder + "/Linked").value(), mountFolder);
}

// Folders of just over the offering size, written sparse so the fixture
// costs no disk; the copy on the tmpfs drive is real.
class MappingRun : public ::testing::Test {
protected:
    // The order of the members matters: vm is destroyed first, while the service it points to, the
    // drive and the home folder still exist.
    kvtest::TempHome home;
    // Large enough for the fullest test: three folders of 100,000,001 bytes plus the 500,000,000
    // to be kept free come to 800,000,003 bytes.
    linktest::ScratchDrive drive{QStringLiteral("2g")};
    kv::LinkService service;
    kv::StorageMappingViewModel vm;
    QList<kv::StorageMapping::Folder> folders;

    QString bigFolder(const QString& name)
    {
        const QString dir = home.mkdir(name);
        QFile f(dir + "/big.bin");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("head");
        // One byte over the offering limit. Growing the file after the four written bytes leaves a
        // hole that reads as zeros.
        f.resize(100'000'001);
        // The list is handed over by scan(), so folders must be made before it is called. The
        // order of creation is the order of the candidates and of the moves.
        folders << kv::StorageMapping::Folder{name, dir, "icon"};
        return dir;
    }
    void SetUp() override
    {
        vm.setLinkService(&service);
        kv::UserDefaults::standard().setValue("tetherfoldTarget", drive.path());
    }
    void scan()
    {
        vm.setFolders(folders);
        vm.scanForCandidates();
        // A failed assertion in a helper leaves only the helper, not the test, so callers go on to
        // check the number of candidates themselves.
        ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }, 20000));
    }
};

TEST_F(MappingRun, MovesEachChosenFolderAndLeavesALink)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const QString music = bigFolder("Music");
    const QString pictures = bigFolder("Pictures");
    scan();
    ASSERT_EQ(vm.candidates().size(), 2);
    EXPECT_EQ(vm.targetName(), QFileInfo(drive.path()).fileName());
    // Index 1 is Pictures, the second folder made.
    vm.setSelected(1, false);

    // The spies are attached before the start so that no signal can be missed.
    QSignalSpy finished(&vm, &kv::StorageMappingViewModel::mappingFinished);
    QSignalSpy errors(&vm, &kv::StorageMappingViewModel::errorRaised);
    vm.startMapping();
    EXPECT_TRUE(vm.isMapping());
    // On a timeout the first error text is printed; value() yields an empty one when no error was
    // raised.
    ASSERT_TRUE(kvtest::waitUntil([&] { return finished.count() == 1; }, 60000)) << errors.value(0).value(0).toString().toStdString();
    EXPECT_DOUBLE_EQ(vm.mappingProgress(), 1.0);
    EXPECT_TRUE(QFileInfo(music).isSymLink());
    EXPECT_TRUE(QFileInfo(QFileInfo(music).symLinkTarget()).absolutePath().startsWith(drive.path()));
    // The path leads through the new link, so this measures the copy on the drive.
    EXPECT_EQ(QFileInfo(music + "/big.bin").size(), 100'000'001);
    EXPECT_FALSE(QFileInfo(pictures).isSymLink()) << "an unticked folder stays";
    ASSERT_EQ(service.linkedFiles().size(), 1);
    EXPECT_EQ(service.linkedFiles().first().originalPath, music);

    // A second visit offers only what is left.
    scan();
    ASSERT_EQ(vm.candidates().size(), 1);
    EXPECT_EQ(vm.candidates().first().name, "Pictures");
}

TEST_F(MappingRun, AFailureStopsTheRunNamesTheFolderAndRescans)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const QString downloads = bigFolder("Downloads");
    const QString music = bigFolder("Music");
    const QString pictures = bigFolder("Pictures");
    auto ops = kv::LinkService::defaultFileOps();
    // Only links at or inside Music are refused; the others go to the real operation. Music stands
    // second of three, so the run has one folder before the failure and one after it.
    ops.symlink = [music](const QString& target, const QString& linkPath) {
        if (kv::Paths::isSameOrInside(linkPath, music))
            return kv::Result<void, QString>::failure("refused");
        return kv::LinkService::defaultFileOps().symlink(target, linkPath);
    };
    service.setFileOps(ops);
    scan();
    ASSERT_EQ(vm.candidates().size(), 3);

    QSignalSpy finished(&vm, &kv::StorageMappingViewModel::mappingFinished);
    QSignalSpy errors(&vm, &kv::StorageMappingViewModel::errorRaised);
    vm.startMapping();
    ASSERT_TRUE(kvtest::waitUntil([&] { return errors.count() == 1; }, 60000));
    // The error's own description, as the alert shows it.
    EXPECT_TRUE(errors[0][0].toString().startsWith("Shortcut Failed: ")) << errors[0][0].toString().toStdString();
    // A failed run reports through errorRaised alone, without mappingFinished.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(QFileInfo(downloads).isSymLink());
    EXPECT_FALSE(QFileInfo(music).isSymLink());
    // The failure comes at the linking step, and the folder must still be in its old place with
    // its full content.
    EXPECT_EQ(QFileInfo(music + "/big.bin").size(), 100'000'001);
    EXPECT_FALSE(QFileInfo(pictures).isSymLink()) << "folders after the failure are not touched";

    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }, 20000));
    QStringList left;
    for (const auto& c : vm.candidates())
        left << c.name;
    EXPECT_EQ(left, (QStringList{"Music", "Pictures"})) << "the moved folder is not offered again";
}

TEST_F(MappingRun, APulledDriveStopsTheRunAtTheNextFolder)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const QString downloads = bigFolder("Downloads");
    const QString music = bigFolder("Music");
    const QString pictures = bigFolder("Pictures");
    scan();
    ASSERT_EQ(vm.candidates().size(), 3);
    // The drive goes the moment the second folder's move starts; its mount
    // point stays behind as an empty folder of the startup disk.
    QObject::connect(&vm, &kv::StorageMappingViewModel::stateChanged, [&] {
        // stateChanged can come more than once with the same message, so ok() keeps the drive from
        // being unmounted again. Connected without a receiver object, the lambda runs inside the
        // emit, and the drive is gone before the emitting code goes on.
        if (vm.mappingMessage() == "Moving Music..." && drive.ok())
            drive.unmount();
    });
    QSignalSpy errors(&vm, &kv::StorageMappingViewModel::errorRaised);
    vm.startMapping();
    ASSERT_TRUE(kvtest::waitUntil([&] { return errors.count() == 1; }, 60000));
    EXPECT_TRUE(errors[0][0].toString().startsWith("The drive")) << errors[0][0].toString().toStdString();
    EXPECT_TRUE(errors[0][0].toString().contains("is not connected")) << errors[0][0].toString().toStdString();
    // Downloads was moved before the drive went. Its link now points to nothing, but isSymLink
    // looks at the link itself and stays true.
    EXPECT_TRUE(QFileInfo(downloads).isSymLink());
    EXPECT_FALSE(QFileInfo(music).isSymLink());
    EXPECT_EQ(QFileInfo(music + "/big.bin").size(), 100'000'001);
    EXPECT_FALSE(QFileInfo(pictures).isSymLink());
    // The failed run rescans, and measuring the target probes it with a
    // short-lived file of its own: look once that is over.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }, 20000));
    QStringList written;
    QDirIterator it(drive.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    EXPECT_EQ(written, QStringList()) << "nothing was written where the drive was";
}

TEST_F(MappingRun, RefusesBeforeMovingAnything)
{
    const QString music = bigFolder("Music");
    scan();
    QSignalSpy errors(&vm, &kv::StorageMappingViewModel::errorRaised);
    // The target changes after the scan and no new scan follows, so startMapping has to read the
    // setting itself.
    kv::UserDefaults::standard().setValue("tetherfoldTarget", music + "/Linked");
    vm.startMapping();
    // Counted without waiting: a refusal is raised before startMapping returns.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors[0][0].toString().contains("inside the Music folder"));
    // A drive that is not plugged in: its mount folder is no target.
    kv::UserDefaults::standard().setValue("tetherfoldTarget", "/media/kv-no-such-drive-8f3a");
    vm.startMapping();
    ASSERT_EQ(errors.count(), 2);
    EXPECT_TRUE(errors[1][0].toString().contains("is not connected"));
    EXPECT_FALSE(vm.isMapping());
    EXPECT_FALSE(QFileInfo(music).isSymLink());
}

TEST(StorageMappingSandbox, SimulatesEveryFolderWithoutTouchingFiles)
{
    kvtest::TempHome home;
    kv::UserDefaults::standard().setValue("isMappingSandboxMode", true);
    kv::StorageMappingViewModel vm;
    // Short delays keep the simulated scan and run quick.
    vm.setSandboxDelays(1, 1);
    vm.scanForCandidates();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }));
    EXPECT_EQ(vm.targetName(), "Sandbox Drive");
    EXPECT_EQ(vm.totalReclaimSize(), 182'300'000'000);
    EXPECT_FALSE(vm.spaceRuleFails());
    QStringList messages;
    QObject::connect(&vm, &kv::StorageMappingViewModel::stateChanged, [&] {
        // stateChanged also fires without a new message, so each text is kept once, in order of
        // first appearance.
        if (!messages.contains(vm.mappingMessage()) && !vm.mappingMessage().isEmpty())
            messages << vm.mappingMessage();
    });
    QSignalSpy finished(&vm, &kv::StorageMappingViewModel::mappingFinished);
    vm.startMapping();
    ASSERT_TRUE(kvtest::waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(messages, (QStringList{"Simulating: Demo Downloads...", "Simulating: Sample Movies...",
                                     "Simulating: Test Projects..."}));
    // This view model was given no link service, so the shared one is where a record would show
    // up.
    EXPECT_TRUE(kv::LinkService::shared().linkedFiles().isEmpty());
}

// The step's switch writes the setting; the step lists its candidates again.
TEST(StorageMappingSandbox, SwitchingItListsTheCandidatesAgain)
{
    kvtest::TempHome home;
    kv::UserDefaults::standard().setValue("isMappingSandboxMode", false);
    kv::StorageMappingViewModel vm;
    vm.setSandboxDelays(1, 1);
    // No scan is requested here; the change of the setting must start it.
    kv::Settings::shared().setIsMappingSandboxMode(true);
    // Both conditions are needed: isScanning() alone could be false before the new scan has begun.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning() && vm.targetName() == "Sandbox Drive"; }));
    EXPECT_EQ(vm.totalReclaimSize(), 182'300'000'000);
    kv::Settings::shared().setIsMappingSandboxMode(false);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.isScanning(); }));
    EXPECT_NE(vm.targetName(), "Sandbox Drive");
}

} // namespace
