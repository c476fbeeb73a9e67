#include "Cleanup/FileMove.h"
#include "Linking/LinkService.h"
#include "Linking/MoveAndLinkSheetModel.h"
#include "Scanners/BigFileScannerViewModel.h"
#include "Scanners/DuplicateService.h"
#include "Services/PermissionService.h"
#include "Services/SessionStatsService.h"
#include "LinkTestSupport.h"
#include "Files/FaultHook.h"
#include "Files/Journal.h"
#include "Platform/Paths.h"
#include "Platform/SingleInstance.h"
#include "Files/Trash.h"
#include "Files/TreeCopy.h"
#include "support/FaultHelper.h"
#include "support/ListedSwaps.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace linktest;
using kv::LinkError;
using kv::LinkRegistryStore;
using kv::LinkService;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class MoveSafety : public ::testing::Test {
protected:
    kvtest::TempHome home;
    ScratchDrive drive;
    void TearDown() override { kv::FaultHook::install({}); }
};

// Whatever is written to the item while it is copied, or after its copy was
// taken, would live only in the original that is about to go to the Trash.
TEST_F(MoveSafety, AnItemEditedDuringTheMoveStaysAndNothingIsLinked)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const QString folder = home.mkdir("Projects/Thesis");
    for (int i = 0; i < 3; ++i)
        home.writeFile(QString("Projects/Thesis/ch%1.tex").arg(i), randomBytes(30'000, quint32(i)));
    const QString edited = folder + "/ch1.tex";
    const QString dest = drive.path() + "/LF/Thesis";
    for (const QString point : {QStringLiteral("copy.file"), QStringLiteral("move.naming")}) {
        SCOPED_TRACE(point.toStdString());
        kv::FaultHook::install([edited, point](const QString& reached, const QString&) {
            if (reached != point)
                return;
            QFile f(edited);
            if (f.open(QIODevice::ReadWrite))
                f.write("rewritten");   // same size, new content
        });
        LinkService service;
        const auto r = moveSync(service, folder, dest);
        kv::FaultHook::install({});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, LinkError::Kind::sourceChanged);
        EXPECT_EQ(r.error().message(), "“Thesis” changed while it was being moved, so it was left where it is and the "
                                       "copy was discarded. Try again once nothing is writing to it.");
        EXPECT_FALSE(QFileInfo(folder).isSymLink());
        EXPECT_TRUE(readAll(edited).startsWith("rewritten"));
        EXPECT_TRUE(entries(drive.path() + "/LF").isEmpty()) << "no copy under any name";
        EXPECT_TRUE(trashedNames().isEmpty());
        EXPECT_TRUE(registryOnDisk().isEmpty());
        EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
    }
}

// A drive that is not mounted leaves its mount point as an empty folder of
// the startup disk; nothing may be written there, and a batch stops.
TEST_F(MoveSafety, AMoveToADriveThatWentAwayWritesNothingAndStopsItsBatch)
{
    kvtest::TmpfsMount usb("16m", {}, home.mkdir("media/usb"));
    REQUIRE_SCRATCH_DRIVE(usb);
    QStringList files;
    for (const QString& n : {"a.mov", "b.mov", "c.mov"})
        files << home.writeFile("Movies/" + n, randomBytes(5'000, 1));
    LinkService service;
    service.setPreferredStructure(kv::FolderStructure::flat);
    kv::MoveAndLinkSheetModel sheet;
    sheet.setLinkService(&service);
    sheet.successDelayMs = sheet.partialDelayMs = 10;
    const QString mountPoint = usb.path();
    sheet.volumeLister = [mountPoint] { return QStringList{mountPoint}; };
    sheet.setFiles(files);
    sheet.load();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet.isLoadingDrives() && sheet.totalSize() >= 0; }));
    ASSERT_EQ(sheet.selectedDrive(), mountPoint);

    // The drive is pulled as soon as the first item is linked.
    kv::FaultHook::install([&usb](const QString& reached, const QString&) {
        if (reached == QLatin1String("move.registering"))
            usb.unmount();
    });
    sheet.start();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet.isMoving(); }, 20000));
    EXPECT_EQ(sheet.processedCount(), 1);
    EXPECT_TRUE(sheet.error().contains("b.mov: The drive “usb” is not connected, so nothing was moved."))
        << sheet.error().toStdString();
    EXPECT_TRUE(sheet.error().endsWith("1 more not moved")) << sheet.error().toStdString();
    EXPECT_TRUE(entries(mountPoint).isEmpty()) << "nothing written on the startup disk";
    EXPECT_FALSE(QFileInfo(files[1]).isSymLink());
    EXPECT_FALSE(QFileInfo(files[2]).isSymLink());
    // The registry is written on the worker after the batch's last result.
    service.waitForIdle();
    EXPECT_EQ(registryOnDisk().size(), 1);

    // A move to the drive while it is away is refused before it starts.
    std::optional<kv::Result<kv::LinkedFile, LinkError>> named;
    QEventLoop loop;
    service.moveAndLink(files[2], mountPoint + "/LF/c.mov", mountPoint, &loop, [&](const auto& result) {
        named = result;
        loop.quit();
    });
    loop.exec();
    ASSERT_TRUE(named && !named->ok());
    EXPECT_EQ(named->error().kind, LinkError::Kind::driveNotConnected);
    EXPECT_FALSE(QFileInfo::exists(mountPoint + "/LF"));
}

// The sheet is handed the paths Big Files listed. The file's folder became a
// link to another folder holding a file of the same name: the move is
// refused and told before anything is copied, and neither file is touched.
TEST_F(MoveSafety, TheSheetMovesOnlyWhatTheListingShowed)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    kvtest::SwapScene scene(home, "Downloads", "huge.bin", 100'000'000);
    LinkService service;
    service.setPreferredStructure(kv::FolderStructure::flat);
    kv::DuplicateService duplicates;
    kv::PermissionService permissions;
    kv::SessionStatsService stats;
    kv::BigFileScannerViewModel bigFiles{{&service, &duplicates, &permissions, &stats}, nullptr};
    bigFiles.linkedPaths = [] { return QSet<QString>(); };
    QSignalSpy scanned(&bigFiles, &kv::BigFileScannerViewModel::scanFinished);
    bigFiles.startScan();
    ASSERT_TRUE(scanned.wait(10000));
    ASSERT_EQ(bigFiles.bigFiles().size(), 1);
    const QStringList paths = bigFiles.prepareLink(bigFiles.bigFiles()[0].id.toString(QUuid::WithoutBraces));
    ASSERT_EQ(paths, QStringList{scene.listedPath});

    kv::MoveAndLinkSheetModel sheet;
    sheet.setLinkService(&service);
    sheet.successDelayMs = sheet.partialDelayMs = 10;
    const QString mountPoint = drive.path();
    sheet.volumeLister = [mountPoint] { return QStringList{mountPoint}; };
    sheet.setFiles(paths);
    sheet.load();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet.isLoadingDrives(); }));
    ASSERT_EQ(sheet.selectedDrive(), mountPoint);
    scene.apply(kvtest::Swap::folderToLink);

    sheet.start();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet.isMoving(); }, 20000));
    EXPECT_EQ(sheet.processedCount(), 0);
    EXPECT_TRUE(sheet.error().contains("huge.bin: The folder holding “huge.bin” was moved or replaced by a link"))
        << sheet.error().toStdString();
    EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
    EXPECT_FALSE(QFileInfo(scene.decoyPath()).isSymLink());
    EXPECT_TRUE(entries(mountPoint).isEmpty()) << entries(mountPoint).join(", ").toStdString();
    EXPECT_TRUE(trashedNames().isEmpty());
    service.waitForIdle();
    EXPECT_TRUE(registryOnDisk().isEmpty());
}

// The folder becomes a link once the copy is whole and checked: the original
// is found again right before it would go to the Trash, so nothing is taken
// away, the copy is discarded and the move is refused.
TEST_F(MoveSafety, AFolderSwappedAfterTheCopyStopsTheMoveBeforeTheTrash)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    kvtest::SwapScene scene(home, "Movies", "trip.mov", 300'000);
    bool swapped = false;
    kv::FaultHook::install([&](const QString& reached, const QString&) {
        if (reached == QLatin1String("move.trashing") && !std::exchange(swapped, true))
            scene.apply(kvtest::Swap::folderToLink);
    });
    LinkService service;
    const auto r = moveSync(service, scene.listedPath, drive.path() + "/LF/trip.mov");
    kv::FaultHook::install({});
    ASSERT_TRUE(swapped);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, LinkError::Kind::refused);
    EXPECT_TRUE(r.error().message().contains("moved or replaced by a link")) << r.error().message().toStdString();
    EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
    EXPECT_FALSE(QFileInfo(scene.decoyPath()).isSymLink());
    EXPECT_TRUE(entries(drive.path() + "/LF").isEmpty());
    EXPECT_TRUE(trashedNames().isEmpty());
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
}

TEST_F(MoveSafety, AMountedDriveOrAFolderHoldingOneIsNotMoved)
{
    const QString games = home.mkdir("Games");
    home.writeFile("Games/save.dat", QByteArray("progress"));
    kvtest::TmpfsMount inner("4m", {}, home.mkdir("Games/library"));
    REQUIRE_SCRATCH_DRIVE(inner);
    REQUIRE_SCRATCH_DRIVE(drive);
    home.writeFile("Games/library/big.pak", QByteArray("pak"));
    LinkService service;

    const auto holder = moveSync(service, games, drive.path() + "/LF/Games");
    ASSERT_FALSE(holder.ok());
    EXPECT_TRUE(holder.error().message().startsWith("“Games” holds the mounted drive at ")) << holder.error().message().toStdString();
    const auto itself = moveSync(service, inner.path(), drive.path() + "/LF/library");
    ASSERT_FALSE(itself.ok());
    EXPECT_EQ(itself.error().message(),
              "“library” is a mounted drive, not a folder of this disk, so it can’t be moved and linked.");
    EXPECT_EQ(entries(inner.path()), QStringList{"big.pak"}) << "nothing written inside";
    EXPECT_EQ(readAll(games + "/save.dat"), "progress");
    EXPECT_FALSE(QFileInfo::exists(drive.path() + "/LF"));
}

// As cp -a keeps them: holes stay holes (a disk image that would not fit
// whole), and names of one file stay names of one file.
TEST_F(MoveSafety, SparseFilesStaySparseAndHardLinksStayLinked)
{
    ScratchDrive big("100m");
    REQUIRE_SCRATCH_DRIVE(big);
    const QString vm = home.mkdir("VMs/Box");
    {
        QFile image(vm + "/disk.img");
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(randomBytes(100'000, 3));
        image.seek(64'000'000);
        image.write("end");
    }
    home.writeFile("VMs/Box/notes.txt", QByteArray("notes"));
    ASSERT_EQ(::link(QFile::encodeName(vm + "/notes.txt").constData(), QFile::encodeName(vm + "/notes-link.txt").constData()), 0);
    LinkService service;
    const auto r = moveSync(service, vm, big.path() + "/Box");
    ASSERT_TRUE(r.ok()) << r.error().message().toStdString();
    struct stat img, a, b;
    ASSERT_EQ(::stat(QFile::encodeName(big.path() + "/Box/disk.img").constData(), &img), 0);
    EXPECT_EQ(img.st_size, 64'000'003);
    EXPECT_LT(img.st_blocks * 512, 1'000'000);
    QFile copy(big.path() + "/Box/disk.img");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.read(100'000), randomBytes(100'000, 3));
    copy.seek(64'000'000);
    EXPECT_EQ(copy.readAll(), "end");
    ASSERT_EQ(::stat(QFile::encodeName(big.path() + "/Box/notes.txt").constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(big.path() + "/Box/notes-link.txt").constData(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
}

TEST_F(MoveSafety, AFailedCopyNamesTheItemNotItsWorkingCopy)
{
    ScratchDrive noInodes("8m", "nr_inodes=1");
    REQUIRE_SCRATCH_DRIVE(noInodes);
    const QString clip = home.writeFile("Movies/clip.mov", QByteArray("clip"));
    LinkService service;
    const auto r = moveSync(service, clip, noInodes.path() + "/clip.mov");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message().startsWith("Copy Failed: The item “clip.mov” couldn’t be copied: "))
        << r.error().message().toStdString();
    EXPECT_EQ(readAll(clip), "clip");
}

// A drive unmounted lazily while an item is copied to it: the copy's path
// then leads to the empty mount point, while the drive lives on for what
// holds it (here a second mount, through which it comes back later). What
// a move, or a move into a folder, wrote there goes through the folder it
// was written in; a drive that takes no more writes keeps it noted until it
// is back.
TEST_F(MoveSafety, ADrivePulledDuringTheCopyKeepsNoWorkingCopy)
{
    struct Case {
        const char* item;
        bool readOnlyAfter;
        bool intoFolder;   // "Move to folder" rather than move and link
        LinkError::Kind kind;
    };
    for (const Case c : {Case{"clip.mov", false, false, LinkError::Kind::verificationFailed},
                         Case{"Shoot", false, false, LinkError::Kind::copyFailed},
                         Case{"clip.mov", true, false, LinkError::Kind::verificationFailed},
                         Case{"Shoot", true, false, LinkError::Kind::copyFailed},
                         Case{"clip.mov", false, true, {}}, Case{"Shoot", true, true, {}}}) {
        SCOPED_TRACE(std::string(c.item) + (c.readOnlyAfter ? ", read-only" : "") + (c.intoFolder ? ", into a folder" : ""));
        kvtest::TmpfsMount usb("16m", {}, home.mkdir("media/usb"));
        REQUIRE_SCRATCH_DRIVE(usb);
        QTemporaryDir elsewhere;
        const QByteArray mountPoint = QFile::encodeName(usb.path());
        const QByteArray second = QFile::encodeName(elsewhere.path());
        const QString item = home.path() + "/Movies/" + c.item;
        if (QString(c.item).endsWith(".mov")) {
            home.writeFile("Movies/clip.mov", randomBytes(300'000, 7));
        } else {
            home.writeFile("Movies/Shoot/a.mov", randomBytes(200'000, 8));
            home.writeFile("Movies/Shoot/b.mov", randomBytes(200'000, 9));
        }
        const auto before = snapshot(home.path() + "/Movies");

        kv::FaultHook::install([&, pulled = false](const QString& reached, const QString&) mutable {
            if (reached != QLatin1String("copy.file") || std::exchange(pulled, true))
                return;
            ASSERT_EQ(::mount(mountPoint.constData(), second.constData(), nullptr, MS_BIND, nullptr), 0);
            ASSERT_EQ(::umount2(mountPoint.constData(), MNT_DETACH), 0);
            if (c.readOnlyAfter)
                ASSERT_EQ(::mount(nullptr, second.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        });
        if (c.intoFolder) {
            ASSERT_TRUE(QDir().mkpath(usb.path() + "/LF"));
            EXPECT_FALSE(kv::moveIntoFolder(item, usb.path() + "/LF").ok());
        } else {
            LinkService service;
            std::optional<kv::Result<kv::LinkedFile, LinkError>> result;
            QEventLoop loop;
            service.moveAndLink(item, usb.path() + "/LF/" + c.item, usb.path(), &loop, [&](const auto& r) {
                result = r;
                loop.quit();
            });
            loop.exec();
            service.waitForIdle();
            ASSERT_TRUE(result && !result->ok());
            EXPECT_EQ(result->error().kind, c.kind) << result->error().message().toStdString();
        }
        kv::FaultHook::install({});

        EXPECT_EQ(snapshot(home.path() + "/Movies"), before);
        EXPECT_TRUE(entries(usb.path()).isEmpty()) << "nothing written on the startup disk";
        QStringList kinds;
        for (const kv::JournalRecord& r : kv::JournalRecord::pending())
            kinds << r.kind();
        if (c.readOnlyAfter) {
            EXPECT_EQ(workingCopies(elsewhere.path()).size(), 1);
            EXPECT_EQ(kinds, QStringList{"leftover"});
            ASSERT_EQ(::mount(nullptr, second.constData(), nullptr, MS_REMOUNT, nullptr), 0);
        } else {
            EXPECT_EQ(workingCopies(elsewhere.path()), QStringList());
            EXPECT_EQ(kinds, QStringList());
        }

        // The drive is back where it was: the next start removes what was noted.
        ASSERT_EQ(::mount(second.constData(), mountPoint.constData(), nullptr, MS_BIND, nullptr), 0);
        ::umount2(second.constData(), MNT_DETACH);
        kv::JournalRecord::removeLeftovers();
        EXPECT_EQ(workingCopies(usb.path()), QStringList());
        EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
        QDir(home.path() + "/Movies").removeRecursively();
    }
}

// Two running copies of the program (here a second process) never lose each
// other's rows: every save merges by id under the registry's lock.
TEST_F(MoveSafety, TwoProcessesNeverLoseEachOthersRegistryRows)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    LinkService service;   // loaded while the registry is still empty
    const QString theirs = home.writeFile("Movies/theirs.mov", randomBytes(1000, 1));
    const kvtest::HelperRun other = kvtest::runHelper("-", 0, {"move", theirs, drive.path() + "/theirs.mov"});
    ASSERT_EQ(other.exitCode, 0) << other.errors.constData();
    const QString mine = home.writeFile("Movies/mine.mov", randomBytes(1000, 2));
    ASSERT_TRUE(moveSync(service, mine, drive.path() + "/mine.mov").ok());
    QStringList names;
    for (const kv::LinkedFile& f : registryOnDisk())
        names << f.fileName;
    EXPECT_EQ(names, (QStringList{"theirs.mov", "mine.mov"}));
    EXPECT_EQ(service.linkedFiles().size(), 2) << "the other process's link shows here too";

    // Both writing at once.
    QProcess writer;
    writer.start(QStringLiteral(KV_FAULT_HELPER), {"-", "0", "append-rows", "40", "other-"});
    ASSERT_TRUE(writer.waitForStarted());
    for (int i = 0; i < 40; ++i) {
        auto added = row(QString("own-%1").arg(i), "/nowhere", "/drive");
        ASSERT_TRUE(LinkRegistryStore::update([&](QList<kv::LinkedFile>& rows) { rows.append(added); }).ok());
    }
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_EQ(registryOnDisk().size(), 82);
}

TEST(SingleInstance, ASecondLaunchBringsTheFirstForwardAndAnotherHomeRunsItsOwn)
{
    kvtest::TempHome home;
    kv::SingleInstance first;
    ASSERT_TRUE(first.claim());
    QSignalSpy asked(&first, &kv::SingleInstance::activationRequested);
    QProcess second;
    second.start(QStringLiteral(KV_FAULT_HELPER), {"-", "0", "instance"});
    // Generous waits: a loaded machine may take seconds to start a process.
    ASSERT_TRUE(kvtest::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_TRUE(kvtest::waitUntil([&] { return asked.count() == 1; }, 60000));

    kvtest::TempHome other;
    EXPECT_EQ(kvtest::runHelper("-", 0, {"instance"}).exitCode, 0);
}

} // namespace
