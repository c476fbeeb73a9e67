/*
 * Runs the link service against real files in a temporary home folder and on small scratch drives,
 * covering moves, restores, relinks, the registry file and the queries on it. A move copies the
 * item, sends the original to the Trash and puts a link in its place, and the tests make these
 * steps fail in turn to check that the user's data is still where it was. File work and registry
 * writes run on a worker, so several tests wait for it to be idle before they look at the disk.
 * The registry is usually read when a service is built, so a test that needs rows writes the file
 * first.
 */
#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Drives/ExternalDrivesViewModel.h"
#include "Linking/LinkService.h"
#include "Files/TreeCopy.h"
#include "LinkTestSupport.h"
#include "Files/Journal.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"
#include "support/FileWrites.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"
#include "Files/FaultHook.h"
#include "Platform/StartupWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QMutex>
#include <QSemaphore>
#include <QUuid>
#include <QThread>
#include <gtest/gtest.h>
#include <set>

#include <sys/xattr.h>

using namespace linktest;
using kv::LinkError;
using kv::LinkRegistryStore;
using kv::LinkService;

namespace {

// The temporary home is declared first, so it is in place before the other members and before the
// services that derived fixtures and test bodies build, which read and write their registry under
// it. It is also destroyed last, after whatever still uses its files.
class MoveTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    ScratchDrive drive;
    // What this case's moves count, from nothing.
    kv::SessionStatsService stats;
};

TEST_F(MoveTest, FileIsMovedLinkedRegisteredAndRestoredByteForByte)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const QByteArray content = randomBytes(300'000, 1);
    const QString clip = home.writeFile("Movies/clip.mov", content);
    const QString dest = drive.path() + "/Kestrelvault_LinkedFiles/Video/clip.mov";
    // With the stats object handed in, a finished move is added to its counters. They start from
    // nothing for each test, so the numbers below are exact and not differences.
    LinkService service({&stats}, nullptr);

    const auto moved = moveSync(service, clip, dest);
    ASSERT_TRUE(moved.ok()) << moved.error().message().toStdString();
    const kv::LinkedFile row = moved.value();

    // The original path must now be a link while its content still reads the same through it. The
    // original itself sits in the Trash, so at this point the bytes exist both there and on the
    // drive.
    EXPECT_TRUE(QFileInfo(clip).isSymLink());
    EXPECT_EQ(QFileInfo(clip).symLinkTarget(), dest);
    EXPECT_EQ(readAll(clip), content) << "the item opens through its link";
    EXPECT_EQ(readAll(dest), content);
    EXPECT_TRUE(trashedNames().contains("clip.mov"));
    EXPECT_EQ(row.fileName, "clip.mov");
    EXPECT_EQ(row.fileSize, content.size());
    EXPECT_EQ(row.mediaType, "Video");
    EXPECT_EQ(row.isDirectory, false);
    EXPECT_EQ(registryOnDisk(), QList<kv::LinkedFile>{row});
    EXPECT_EQ(service.healthCheck().healthy.size(), 1);
    EXPECT_EQ(stats.filesMoved(), 1);
    EXPECT_EQ(stats.bytesFreed(), content.size());

    // The last argument says whether the copy on the drive is deleted once the item is back. With
    // false the copy stays, yet the row leaves the registry, which is then written as an empty
    // list and not removed.
    const auto restored = restoreSync(service, row, false);
    ASSERT_TRUE(restored.ok()) << restored.error().toStdString();
    EXPECT_FALSE(QFileInfo(clip).isSymLink());
    EXPECT_EQ(readAll(clip), content);
    EXPECT_TRUE(QFileInfo::exists(dest)) << "the copy on the drive stays unless asked";
    EXPECT_TRUE(service.linkedFiles().isEmpty());
    EXPECT_EQ(readAll(LinkRegistryStore::path()), "[]");
}

TEST_F(MoveTest, FolderIsMovedAndRestoredWithItsWholeTree)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const QString folder = home.mkdir("Projects/Album");
    home.writeFile("Projects/Album/a.wav", randomBytes(70'000, 2));
    home.writeFile("Projects/Album/stems/b.wav", randomBytes(5'000, 3));
    home.writeFile("Projects/Album/.hidden", QByteArray("h"));
    home.mkdir("Projects/Album/empty");
    // The target is relative, so the link finds a.wav beside it wherever the folder goes. A copy
    // that resolved the link or rewrote it as an absolute path would no longer match the first
    // snapshot.
    QFile::link("a.wav", folder + "/latest");
    // Data some programs keep beside the content travels with it.
    auto attribute = [](const QString& path) {
        // getxattr returns the number of bytes it wrote and adds no terminator, so the string is
        // built from that length. A negative result, as for an attribute that did not survive the
        // copy, becomes an empty string and fails the comparison instead of reading unset memory.
        char buf[64];
        const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), "user.origin", buf, sizeof buf);
        return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
    };
    // The size 6 covers the text without its terminator: "take 3" and "studio" are both six bytes
    // long. One attribute sits on a file and the other on the folder itself, since copying the
    // content of a folder does not by itself carry over what is attached to the folder.
    ASSERT_EQ(::setxattr(QFile::encodeName(folder + "/a.wav").constData(), "user.origin", "take 3", 6, 0), 0);
    ASSERT_EQ(::setxattr(QFile::encodeName(folder).constData(), "user.origin", "studio", 6, 0), 0);
    const auto before = snapshot(folder);
    const QString dest = drive.path() + "/Kestrelvault_LinkedFiles/Album";
    LinkService service({&stats}, nullptr);

    const auto moved = moveSync(service, folder, dest);
    ASSERT_TRUE(moved.ok()) << moved.error().message().toStdString();
    EXPECT_TRUE(QFileInfo(folder).isSymLink());
    EXPECT_EQ(snapshot(dest), before);
    EXPECT_EQ(attribute(dest + "/a.wav"), "take 3");
    EXPECT_EQ(attribute(dest), "studio");
    // The size is the sum of the file contents: 70,000 + 5,000 + 1 for the single byte in .hidden,
    // which makes 75,001. The empty folder and the link add nothing.
    EXPECT_EQ(moved.value().fileSize, 75'001);
    EXPECT_EQ(moved.value().isDirectory, true);
    EXPECT_EQ(registryOnDisk().value(0).isDirectory, true);
    EXPECT_TRUE(moved.value().isHealthy());

    // Restoring with true also deletes the copy, so the folder's own snapshot and attributes are
    // compared afterwards: by then the drive holds nothing to compare with.
    const auto restored = restoreSync(service, moved.value(), true);
    ASSERT_TRUE(restored.ok()) << restored.error().toStdString();
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_EQ(attribute(folder + "/a.wav"), "take 3");
    EXPECT_EQ(attribute(folder), "studio");
    EXPECT_FALSE(kv::TreeCopy::entryExists(dest));
}

TEST_F(MoveTest, MoveWithinOneVolumeCountsNoFreedBytes)
{
    const QString file = home.writeFile("Downloads/big.zip", 5000);
    LinkService service({&stats}, nullptr);
    // Source and destination both lie under the temporary home, so the disk gains no room. The
    // move still counts as one file and its 5000 bytes as processed, while freed bytes stay at
    // zero.
    ASSERT_TRUE(moveSync(service, file, home.path() + "/Elsewhere/big.zip").ok());
    EXPECT_EQ(stats.filesMoved(), 1);
    EXPECT_EQ(stats.bytesFreed(), 0);
    EXPECT_EQ(stats.bytesProcessed(), 5000);
}

TEST_F(MoveTest, FullDriveIsRefusedBeforeAnythingMoves)
{
    // The drive holds about one megabyte and the file two million bytes, so the space check alone
    // must turn the move down. The checks after it show that the original is still a plain file
    // and that nothing stands at the destination.
    ScratchDrive small("1m");
    REQUIRE_SCRATCH_DRIVE(small);
    const QByteArray content = randomBytes(2'000'000, 4);
    const QString file = home.writeFile("Movies/huge.mov", content);
    LinkService service({&stats}, nullptr);
    const auto r = moveSync(service, file, small.path() + "/LF/huge.mov");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Drive Full: Not enough space.");
    EXPECT_EQ(readAll(file), content);
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_FALSE(kv::TreeCopy::entryExists(small.path() + "/LF/huge.mov"));
    EXPECT_TRUE(service.linkedFiles().isEmpty());
}

TEST_F(MoveTest, CopyFailureLeavesOriginalAndNoPartialCopy)
{
    // Few bytes but more files than the drive has inodes for: the space check
    // passes and the copy runs out part-way.
    ScratchDrive small("8m", "nr_inodes=20");
    REQUIRE_SCRATCH_DRIVE(small);
    const QString folder = home.mkdir("Notes");
    // Sixty files with one or two digits each come to 110 bytes (10 files of one digit, 50 of
    // two), far below the eight megabytes. The drive allows only 20 inodes, so creating files
    // fails well before the sixtieth.
    for (int i = 0; i < 60; ++i)
        home.writeFile(QString("Notes/n%1.txt").arg(i), QByteArray::number(i));
    const auto before = snapshot(folder);
    LinkService service({&stats}, nullptr);
    const auto r = moveSync(service, folder, small.path() + "/Notes");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message().startsWith("Copy Failed: ")) << r.error().message().toStdString();
    EXPECT_EQ(snapshot(folder), before);
    // Hidden entries are listed too, since a copy in progress could sit under a hidden working
    // name that a plain listing would miss.
    EXPECT_TRUE(QDir(small.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no partial copy under any name";
    EXPECT_TRUE(registryOnDisk().isEmpty());
}

// A batch as the move-and-link sheet runs it, each item once the one before
// is done: the registry file is written once, after the last item, and not
// on the window's thread.
TEST_F(MoveTest, ABatchWritesTheRegistryOnceOffTheWindowThread)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    LinkService service({&stats}, nullptr);
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files << home.writeFile(QString("Movies/take%1.mov").arg(i), randomBytes(5'000, quint32(i)));
    // The watch is set on the registry's folder and file name after the service is built and
    // before the first move, so the count covers the batch alone.
    kvtest::FileWrites writes(QFileInfo(LinkRegistryStore::path()).absolutePath(), LinkRegistryStore::fileName);
    ASSERT_TRUE(writes.ok());
    QMutex mutex;
    // The hook may run on the worker while this thread is in its event loop, so the set is changed
    // only under the mutex. Collecting thread ids in a set gives one entry however often the same
    // thread writes.
    std::set<Qt::HANDLE> writers;
    kv::FaultHook::install([&](const QString& point, const QString&) {
        if (point == "registry.writing") {
            QMutexLocker lock(&mutex);
            writers.insert(QThread::currentThreadId());
        }
    });
    int moved = 0;
    QEventLoop loop;
    // The function calls itself from the callback of the move before it, so two moves of the batch
    // do not overlap. It is captured by reference because it must refer to itself, and so it has
    // to stay alive until the loop below has ended.
    std::function<void(int)> next = [&](int i) {
        if (i == files.size()) {
            loop.quit();
            return;
        }
        service.moveAndLink(files[i], drive.path() + "/LF/" + QFileInfo(files[i]).fileName(), &loop,
                            [&, i](const kv::Result<kv::LinkedFile, LinkError>& r) {
                                moved += r.ok() ? 1 : 0;
                                // The list in memory grows by one with each callback, while the
                                // file waits for the end of the batch. After the first item the
                                // service shows one row, after the eighth it shows eight.
                                EXPECT_EQ(service.linkedFiles().size(), i + 1) << "each row shows at once";
                                next(i + 1);
                            });
    };
    next(0);
    // The timer ends the loop after a minute, so a callback that does not come shows up as a wrong
    // number of moves instead of a test that hangs.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    // The last callback can arrive before the registry is written, so the worker must be idle
    // before anything is counted. Only then is the hook taken out, as it refers to local variables
    // that end with this test.
    service.waitForIdle();
    kv::FaultHook::install({});

    EXPECT_EQ(moved, 8);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(registryOnDisk().size(), 8);
    EXPECT_EQ(registryOnDisk(), service.linkedFiles());
    // Exactly one thread wrote, and it was not this one. Reading the set without the mutex is fine
    // here because the service is idle and the hook is gone.
    EXPECT_EQ(writers.size(), 1u);
    EXPECT_FALSE(writers.count(QThread::currentThreadId())) << "written on the window's thread";
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty()) << "every move is complete once the file names it";
}

TEST_F(MoveTest, QuittingRegistersFinishedMovesAndStopsUnfinishedOnes)
{
    ScratchDrive big("64m");
    REQUIRE_SCRATCH_DRIVE(big);
    LinkService service({&stats}, nullptr);
    int callbacks = 0;
    auto count = [&](const kv::Result<kv::LinkedFile, LinkError>&) { ++callbacks; };

    // The copy has finished on the worker, but its row is still on its way
    // to the main thread when the application quits.
    const QString small = home.writeFile("Movies/small.mov", randomBytes(10'000, 7));
    service.moveAndLink(small, big.path() + "/LF/small.mov", nullptr, count);
    // Waiting for the worker lets the file work finish without running this thread's event loop,
    // so the link exists before the callback has been delivered. This is the gap in which a quit
    // could lose the row.
    service.waitForIdle();
    ASSERT_TRUE(QFileInfo(small).isSymLink());

    // A move whose copy is still running when the application quits.
    const QByteArray content = randomBytes(40'000'000, 8);
    const QString large = home.writeFile("Movies/large.mov", content);
    service.moveAndLink(large, big.path() + "/LF/large.mov", nullptr, count);
    // Quitting must deliver both outstanding callbacks before it returns: the finished move with
    // its row, and the large one with whatever result it reached. That is why the count is 2 right
    // after the call, with no event loop in between.
    service.prepareToQuit();

    EXPECT_EQ(callbacks, 2);
    const QList<kv::LinkedFile> saved = registryOnDisk();
    ASSERT_FALSE(saved.isEmpty()) << "a link that exists is always in the registry";
    EXPECT_EQ(saved.first().fileName, "small.mov");
    // Forty million bytes may or may not be copied before the quit stops the move, so both endings
    // are accepted. What must hold is that they agree: a link at the old path goes with a second
    // row, and no link goes with one row and the original content.
    if (QFileInfo(large).isSymLink()) {
        ASSERT_EQ(saved.size(), 2);
        EXPECT_EQ(readAll(large), content);
    } else {
        EXPECT_EQ(saved.size(), 1);
        EXPECT_EQ(readAll(large), content) << "the unfinished move left the item where it was";
        EXPECT_EQ(QDir(big.path() + "/LF").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"small.mov"})
            << "no partial copy is left on the drive";
    }

    // Nothing new starts once the application is quitting.
    const QString late = home.writeFile("Movies/late.mov", QByteArray("late"));
    // A request made after quitting has begun still gets its callback, which raises the count to
    // 3, so a caller waiting for an answer is not left hanging. The file itself is not touched.
    service.moveAndLink(late, big.path() + "/LF/late.mov", nullptr, count);
    service.prepareToQuit();
    EXPECT_EQ(callbacks, 3);
    EXPECT_FALSE(QFileInfo(late).isSymLink());
    EXPECT_EQ(readAll(late), "late");
}

TEST_F(MoveTest, TrashRefusalFallsBackToRenameAndKeepsEarlierBackups)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const QByteArray content = randomBytes(10'000, 5);
    const QString file = home.writeFile("Music/song.mp3", content);
    const QString oldBackup = home.writeFile("Music/song.mp3_TF_Backup", QByteArray("earlier backup"));
    LinkService service({&stats}, nullptr);
    // The default operations are real file work. Taking them and replacing one member makes a
    // single step fail while the rest still act on the disk, and they have to be set before the
    // move is started.
    auto ops = LinkService::defaultFileOps();
    ops.trash = [](const kv::ListedItem&) { return kv::Result<QString, QString>::failure("Trash unavailable"); };
    service.setFileOps(ops);

    const auto r = moveSync(service, file, drive.path() + "/LF/song.mp3");
    ASSERT_TRUE(r.ok()) << r.error().message().toStdString();
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(readAll(oldBackup), "earlier backup");
    // The original is kept beside the link under its name plus "_TF_Backup". That name is taken
    // here, so the next one gets "_1" and the earlier backup is not overwritten.
    EXPECT_EQ(readAll(file + "_TF_Backup_1"), content);
    EXPECT_EQ(stats.bytesFreed(), 0) << "the original still takes its room on this disk";
}

TEST_F(MoveTest, VolumeWithoutATrashFallsBackToRenaming)
{
    // A file where the volume's Trash folder would go: the real Trash refuses.
    REQUIRE_SCRATCH_DRIVE(drive);
    // On Linux a volume's Trash is a folder at its top named after the user id. With a plain file
    // under that name the folder can't be created, so the refusal comes from the real Trash code
    // and not from a replaced operation.
    QFile blocker(drive.path() + "/.Trash-" + QString::number(::getuid()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(drive.path() + "/Stuff");
    const QString file = drive.path() + "/Stuff/notes.txt";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    LinkService service({&stats}, nullptr);
    // This move runs from the scratch drive into the home folder, because the volume whose Trash
    // is blocked has to be the one that holds the original.
    const auto r = moveSync(service, file, home.path() + "/Linked/notes.txt");
    ASSERT_TRUE(r.ok()) << r.error().message().toStdString();
    EXPECT_EQ(QFileInfo(file).symLinkTarget(), home.path() + "/Linked/notes.txt");
    EXPECT_EQ(readAll(file + "_TF_Backup"), "keep me");
}

TEST_F(MoveTest, FileThatCanBeNeitherTrashedNorRenamedStaysAndTheCopyGoes)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const QByteArray content = randomBytes(10'000, 6);
    const QString file = home.writeFile("Docs/report.pdf", content);
    LinkService service({&stats}, nullptr);
    auto ops = LinkService::defaultFileOps();
    ops.trash = [](const kv::ListedItem&) { return kv::Result<QString, QString>::failure("Trash unavailable"); };
    // With both ways of setting the original aside closed, there is no free place for a link. The
    // move has to fail, and the copy already made on the drive is deleted so that it does not stay
    // behind unregistered.
    ops.rename = [](const QString&, const QString&) { return kv::Result<void, QString>::failure("Read-only folder"); };
    service.setFileOps(ops);

    const auto r = moveSync(service, file, drive.path() + "/LF/report.pdf");
    ASSERT_FALSE(r.ok());
    // Both reasons appear in the message, the Trash's first and the rename's in brackets, since
    // either one may be what the user can put right.
    EXPECT_EQ(r.error().message(), "Trash Failed: Trash unavailable (and rename failed: Read-only folder)");
    EXPECT_EQ(readAll(file), content);
    EXPECT_FALSE(kv::TreeCopy::entryExists(drive.path() + "/LF/report.pdf"));
    EXPECT_TRUE(service.linkedFiles().isEmpty());
}

// Sets up a folder that can't be renamed, so a test that makes the Trash refuse the folder leaves
// the service one way on: moving the entries out one by one. Each test fills in the trash
// operation and passes the whole set to its own service before moving.
class EvacuationTest : public MoveTest {
protected:
    QString folder;
    QString dest;
    kv::LinkWork::FileOps ops = LinkService::defaultFileOps();
    void SetUp() override
    {
        folder = home.mkdir("Shoots");
        home.writeFile("Shoots/a.raw", randomBytes(3000, 7));
        home.writeFile("Shoots/b.raw", randomBytes(3000, 8));
        home.writeFile("Shoots/c.raw", randomBytes(3000, 9));
        dest = drive.path() + "/LF/Shoots";
        ops.rename = [](const QString&, const QString&) { return kv::Result<void, QString>::failure("busy"); };
    }
};

TEST_F(EvacuationTest, FolderTheTrashRefusesIsEmptiedIntoTheTrashAndLinkedInside)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const auto before = snapshot(folder);
    const QString f = folder;
    // Only the folder itself is refused. Its entries go to the real Trash, so the files are really
    // gone from the folder when it is checked.
    ops.trash = [f](const kv::ListedItem& p) {
        return p.path == f ? kv::Result<QString, QString>::failure("folder refused") : kv::Trash::moveToTrash(p);
    };
    LinkService service;
    service.setFileOps(ops);
    const qint64 moved = stats.filesMoved();

    const auto r = moveSync(service, folder, dest);
    ASSERT_TRUE(r.ok()) << r.error().message().toStdString();
    // The folder stays a real folder and holds nothing but a link to the copy, under a fixed name.
    // The listing includes hidden and system entries, because an entry left behind would mean the
    // original was not fully emptied.
    const QString inner = folder + "/" + LinkService::evacuationLinkName;
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{LinkService::evacuationLinkName});
    EXPECT_EQ(QFileInfo(inner).symLinkTarget(), dest);
    EXPECT_EQ(snapshot(dest), before);
    // The row for such a folder records size 0 and the type "Folder", unlike a plain folder move,
    // whose row carries the size of its content.
    EXPECT_EQ(r.value().fileSize, 0);
    EXPECT_EQ(r.value().mediaType, "Folder");
    EXPECT_TRUE(trashedNames().contains("a.raw"));
    EXPECT_EQ(stats.filesMoved(), moved);

    // Restoring gives back the real folder.
    ASSERT_TRUE(restoreSync(service, r.value(), false).ok());
    EXPECT_EQ(snapshot(folder), before);
}

TEST_F(EvacuationTest, EvacuationFailingHalfWayPutsEveryEntryBack)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const auto before = snapshot(folder);
    const QString f = folder;
    ops.trash = [f](const kv::ListedItem& p) {
        // b.raw is refused while its neighbours are accepted, so the emptying stops with some
        // entries possibly in the Trash already. Those must come back out: the folder matches its
        // first snapshot, a.raw is not in the Trash, and the copy on the drive is gone.
        if (p.path == f || p.path.endsWith("b.raw"))
            return kv::Result<QString, QString>::failure("refused");
        return kv::Trash::moveToTrash(p);
    };
    LinkService service;
    service.setFileOps(ops);

    const auto r = moveSync(service, folder, dest);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Trash Failed: refused (and rename failed: busy)");
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_FALSE(trashedNames().contains("a.raw"));
    EXPECT_FALSE(kv::TreeCopy::entryExists(dest));
}

TEST_F(MoveTest, LinkFailureAfterTheTrashPutsTheItemBack)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const QByteArray content = randomBytes(50'000, 10);
    const QString file = home.writeFile("Movies/take.mov", content);
    const QString dest = drive.path() + "/LF/take.mov";
    LinkService service({&stats}, nullptr);
    auto ops = LinkService::defaultFileOps();
    // Linking comes after the copy and after the original has gone to the Trash, so a failure here
    // is the latest of the replaced steps and has the most to undo. The original is taken back out
    // of the Trash and the copy is removed, leaving no row.
    ops.symlink = [](const QString&, const QString&) { return kv::Result<void, QString>::failure("no links here"); };
    service.setFileOps(ops);

    const auto r = moveSync(service, file, dest);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Shortcut Failed: no links here");
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(readAll(file), content);
    EXPECT_FALSE(kv::TreeCopy::entryExists(dest));
    EXPECT_FALSE(trashedNames().contains("take.mov"));
    EXPECT_TRUE(service.linkedFiles().isEmpty());
}

TEST(MoveNames, TakenNamesAreNumberedAndUnusualNamesMove)
{
    kvtest::TempHome home;
    struct Case {
        QString item;
        QStringList taken;
        QString expected;
    } cases[] = {
        {"clip.mov", {"clip.mov", "clip_1.mov"}, "clip_2.mov"},
        {"Photos", {"Photos"}, "Photos_1"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar_1.gz"},
        // A name near the file system's limit still moves.
        {QString(240, 'n') + ".mov", {}, QString(240, 'n') + ".mov"},
        {"-rf\nname.mov", {}, "-rf\nname.mov"},
    };
    LinkService service;
    for (const Case& c : cases) {
        const QString source = home.writeFile("src/" + c.item, QByteArray("data"));
        for (const QString& t : c.taken)
            home.writeFile("dst/" + t, QByteArray("taken"));
        const auto r = moveSync(service, source, home.path() + "/dst/" + c.item);
        ASSERT_TRUE(r.ok()) << r.error().message().toStdString();
        EXPECT_EQ(QFileInfo(r.value().destinationPath).fileName(), c.expected);
        // The row keeps the item's own name even when the copy had to be numbered. Restoring and
        // searching go by what the user called the file, while the destination path holds the name
        // on the drive.
        EXPECT_EQ(r.value().fileName, c.item);
        for (const QString& t : c.taken)
            EXPECT_EQ(readAll(home.path() + "/dst/" + t), "taken");
    }
}

TEST(MoveRefusals, UnsafeRequestsAreRefusedWithoutTouchingAnything)
{
    kvtest::TempHome home;
    const QString folder = home.mkdir("Work");
    home.writeFile("Work/a.txt", QByteArray("a"));
    const QString linked = home.path() + "/linked";
    QFile::link(folder, linked);
    const auto before = snapshot(home.path() + "/Work");
    struct Case {
        QString file;
        QString destination;
        QString messageStart;
    } cases[] = {
        {linked, home.path() + "/x/linked", "“linked” is already a link"},
        {folder, folder + "/inside/Work", "The destination lies inside “Work”"},
        {folder, folder, "The destination lies inside “Work”"},
        {folder, linked + "/deeper/Work", "The destination lies inside “Work”"},
        {folder, home.path() + "/x/../Work2", "The destination “"},
        {home.path(), "/elsewhere/home", "“"},
    };
    LinkService service;
    for (const Case& c : cases) {
        const auto r = moveSync(service, c.file, c.destination);
        ASSERT_FALSE(r.ok()) << c.destination.toStdString();
        EXPECT_EQ(r.error().kind, LinkError::Kind::refused);
        EXPECT_TRUE(r.error().message().startsWith(c.messageStart)) << r.error().message().toStdString();
    }
    EXPECT_EQ(snapshot(home.path() + "/Work"), before);
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    // The refusal comes before any folder is made for the destination, so the parent folder "x"
    // that two of the requests name must not exist afterwards.
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/x"));
    EXPECT_TRUE(service.linkedFiles().isEmpty());
}

// Starts each test with one finished move. The copy lies in another folder of the same temporary
// home, so these tests do not need a scratch drive to be available. The service is a member built
// after the base class, when the temporary home is already in place.
class RestoreTest : public MoveTest {
protected:
    LinkService service;
    QByteArray content = randomBytes(20'000, 11);
    QString file;
    kv::LinkedFile linked;
    void SetUp() override
    {
        file = home.writeFile("Pictures/shot.png", content);
        auto r = moveSync(service, file, home.path() + "/OtherDrive/shot.png");
        ASSERT_TRUE(r.ok());
        linked = r.value();
    }
};

TEST_F(RestoreTest, SomethingElseAtTheOldPathIsLeftAloneAndTheRowStays)
{
    // Removing a link deletes only the link, so the copy and the row are still intact. The restore
    // has to notice that a different file now holds the old path and leave it, even though it has
    // everything it needs to write there.
    QFile::remove(file);
    home.writeFile("Pictures/shot.png", QByteArray("new work"));
    const auto r = restoreSync(service, linked, false);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().startsWith("Something other than the link to the copy now stands at ")) << r.error().toStdString();
    EXPECT_EQ(readAll(file), "new work");
    EXPECT_EQ(service.linkedFiles().size(), 1);

    // A link to somewhere else is not ours either.
    QFile::remove(file);
    QFile::link(home.path() + "/elsewhere.png", file);
    EXPECT_FALSE(restoreSync(service, linked, false).ok());
    EXPECT_EQ(QFileInfo(file).symLinkTarget(), home.path() + "/elsewhere.png");
}

TEST_F(RestoreTest, MissingCopyFailsAndKeepsTheLinkAndTheRow)
{
    // With the copy gone the link points at nothing, but it still counts as a link. The row is
    // kept because it holds the only record of where the copy was, for instance when a drive is
    // merely not connected.
    QDir(home.path() + "/OtherDrive").removeRecursively();
    const auto r = restoreSync(service, linked, false);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains("can’t be found")) << r.error().toStdString();
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(registryOnDisk().size(), 1);
    EXPECT_EQ(service.healthCheck().broken.size(), 1);
}

TEST_F(RestoreTest, DeletedParentFolderIsRecreated)
{
    // Deleting the folder takes the link inside it along without following it, so the copy
    // survives. Nothing at the old path is acceptable for a restore, in contrast to something else
    // being there.
    QDir(home.path() + "/Pictures").removeRecursively();
    ASSERT_TRUE(restoreSync(service, linked, false).ok());
    EXPECT_EQ(readAll(file), content);
}

// ---------------------------------------------------------------------------
// Registry file

// The application's service reads its registry on its worker once the
// start's file work is through: the window's thread neither reads the file
// nor waits for that work, and the rows land when they are there.
TEST(Registry, TheApplicationsServiceReadsItOffTheWindowThreadAfterTheStartsWork)
{
    kvtest::TempHome home;
    kv::LinkedFile row;
    row.id = QUuid::createUuid();
    row.fileName = "clip.mov";
    row.originalPath = home.path() + "/Movies/clip.mov";
    row.destinationPath = home.path() + "/Drive/clip.mov";
    row.fileSize = 10;
    row.mediaType = "Video";
    row.setDateLinked(QDateTime::currentDateTimeUtc());
    // The row is written through the store before the service exists, so an early read would find
    // it and show it. An empty list later in the test therefore means not yet read, and not that
    // there was nothing to read.
    ASSERT_TRUE(LinkRegistryStore::update([&row](QList<kv::LinkedFile>& rows) { rows << row; }).ok());
    // The start's work blocks on this semaphore until the test releases it, which keeps the
    // service in its loading state for as long as the checks below need.
    QSemaphore startDone;
    kv::StartupWork::begin([&startDone] { startDone.acquire(); });

    kv::SessionStatsService stats;
    // The second value asks for the registry to be loaded on the worker. Services built without it
    // have their rows as soon as the constructor returns, which other tests here rely on.
    LinkService service({&stats, true}, nullptr);
    EXPECT_TRUE(service.isLoading());
    EXPECT_TRUE(service.linkedFiles().isEmpty());
    // The pause and the delivery of posted events give a read that did not wait the chance to
    // land, so the check after them would catch it.
    QThread::msleep(100);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(service.linkedFiles().isEmpty()) << "read before the start's work was through";
    startDone.release();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !service.isLoading(); }));
    EXPECT_EQ(service.linkedFiles(), QList<kv::LinkedFile>{row});
}

TEST(Registry, EncodesTheExactFormAndReadsItBack)
{
    kv::LinkedFile f;
    f.id = QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    f.originalPath = "/home/a/Music/song.mp3";
    f.destinationPath = "/media/a/Backup/song \"1\".mp3";
    f.fileName = "song.mp3";
    f.fileSize = 9'000'000'000'123LL;
    f.mediaType = "Audio";
    f.dateLinked = 762'345'678.123456789;
    const QByteArray json = kv::encodeRegistry({f});
    // The form is fixed to the byte: the id in capitals, slashes escaped, the keys in this order
    // and no blanks. The date is written with the fewest digits that read back as the same number,
    // so 762345678.123456789 becomes 762345678.1234568 and the decoded row still equals the first
    // one. A row whose kind is not known leaves out isDirectory.
    EXPECT_EQ(json, "[{\"id\":\"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\",\"originalPath\":\"\\/home\\/a\\/Music\\/song.mp3\","
                    "\"destinationPath\":\"\\/media\\/a\\/Backup\\/song \\\"1\\\".mp3\",\"fileName\":\"song.mp3\","
                    "\"fileSize\":9000000000123,\"mediaType\":\"Audio\",\"dateLinked\":762345678.1234568}]");
    const auto back = kv::decodeRegistry(json);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), QList<kv::LinkedFile>{f});
    EXPECT_FALSE(back.value().first().isDirectory) << "a row written before the kind was kept";
    EXPECT_EQ(kv::encodeRegistry({}), "[]");

    // The kind known at link time is kept when known; a value of another
    // type reads as unknown and leaves the rest of the row standing.
    for (const bool folder : {true, false}) {
        kv::LinkedFile g = f;
        g.isDirectory = folder;
        const QByteArray written = kv::encodeRegistry({g});
        EXPECT_TRUE(written.endsWith(folder ? ",\"isDirectory\":true}]" : ",\"isDirectory\":false}]"))
            << written.toStdString();
        const auto read = kv::decodeRegistry(written);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.value(), QList<kv::LinkedFile>{g});
    }
    // The key is added by replacing the closing "}]", which occurs once in this text. The
    // replacement works on a copy, so the expected form above is not changed.
    const auto odd = kv::decodeRegistry(QByteArray(json).replace("}]", ",\"isDirectory\":\"yes\"}]"));
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd.value(), QList<kv::LinkedFile>{f});
}

TEST(Registry, RejectsIncompleteRowsAsAWhole)
{
    const QByteArray good = "{\"id\":\"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\",\"originalPath\":\"/a\","
                            "\"destinationPath\":\"/b\",\"fileName\":\"a\",\"fileSize\":1,\"mediaType\":\"Other\","
                            "\"dateLinked\":1.5,\"extra\":true}";
    EXPECT_TRUE(kv::decodeRegistry("[" + good + "]").ok()) << "unknown keys are ignored";
    // One bad row turns down the whole list, even next to a good one, since going on with the
    // readable rows would lose the others at the next save. The cases cover a row with only an id,
    // a missing key, a number given as text, a size with a fraction, a malformed id, an object in
    // place of a list, and text that breaks off.
    const QByteArray cases[] = {
        "[" + good + ",{\"id\":\"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\"}]",
        QByteArray("[" + good + "]").replace("\"mediaType\":\"Other\",", ""),
        QByteArray("[" + good + "]").replace("\"fileSize\":1", "\"fileSize\":\"1\""),
        QByteArray("[" + good + "]").replace("\"fileSize\":1", "\"fileSize\":1.5"),
        QByteArray("[" + good + "]").replace("1B4E28BA-2FA1", "not-a-uuid"),
        "{}",
        "[",
    };
    for (const QByteArray& c : cases)
        EXPECT_FALSE(kv::decodeRegistry(c).ok()) << c.toStdString();
}

TEST(Registry, StartsEmptyWithoutFileAndLoadsRowsInFileOrder)
{
    kvtest::TempHome home;
    {
        LinkService service;
        EXPECT_TRUE(service.linkedFiles().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(LinkRegistryStore::path())) << "loading never writes";
    }
    const auto a = row("a.mov", "/h/a.mov", "/d/a.mov", 1);
    const auto b = row("b.mov", "/h/b.mov", "/d/b.mov", 2);
    // The rows are written as b and then a, so a service that sorted them by name while loading
    // would fail. The total adds their sizes, 2 + 1 = 3.
    home.writeFile(".local/share/Kestrelvault/link_registry.json", kv::encodeRegistry({b, a}));
    LinkService service;
    EXPECT_EQ(service.linkedFiles(), (QList<kv::LinkedFile>{b, a}));
    EXPECT_EQ(service.totalBytes(), 3);
    EXPECT_TRUE(service.registryWarning().isEmpty());
}

TEST(Registry, UnreadableFileIsSetAsideAndNeverOverwritten)
{
    kvtest::TempHome home;
    // This is valid JSON, but the row has only two of the required keys, so the file as a whole
    // can't be read as a registry.
    const QByteArray broken = "[{\"id\":\"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\",\"originalPath\":\"/h/x\"}]";
    const QString path = home.writeFile(".local/share/Kestrelvault/link_registry.json", broken);
    LinkService service;
    EXPECT_TRUE(service.linkedFiles().isEmpty());
    EXPECT_FALSE(service.registryWarning().isEmpty());
    // The file is kept under a new name that is matched by pattern, because part of it varies. The
    // warning must contain that name so the user can find the old list.
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"link_registry.unreadable-*.json"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(service.registryWarning().contains(aside.first()));
    EXPECT_EQ(readAll(QFileInfo(path).absolutePath() + "/" + aside.first()), broken);

    // A new link starts a fresh file; the set-aside one is untouched.
    const QString file = home.writeFile("x.bin", 10);
    ASSERT_TRUE(moveSync(service, file, home.path() + "/Drive/x.bin").ok());
    EXPECT_EQ(registryOnDisk().size(), 1);
    EXPECT_EQ(readAll(QFileInfo(path).absolutePath() + "/" + aside.first()), broken);
}

TEST(Registry, AFailedSaveIsToldToTheUserAndTheLinkIsRegisteredAtTheNextStart)
{
    kvtest::TempHome home;
    // A folder where the registry's lock file goes: the list can't be saved.
    const QString lock = home.mkdir(".local/share/Kestrelvault/link_registry.lock");
    LinkService service;
    const QString file = home.writeFile("x.bin", 10);
    const auto moved = moveSync(service, file, home.path() + "/Drive/x.bin");
    // The move counts as done although the list could not be saved: the item is already on the
    // drive with its link in place. The failure reaches the user through the service's warning and
    // not through the move's result.
    ASSERT_TRUE(moved.ok()) << moved.error().message().toStdString();
    EXPECT_EQ(service.linkedFiles().size(), 1) << "the screens still show the link";
    EXPECT_EQ(service.registryWarningTitle(), "Linked Items List Not Saved");
    EXPECT_TRUE(service.registryWarning().startsWith("The list of linked items could not be saved"))
        << service.registryWarning().toStdString();

    // The move's record outlives the failed save, and the next start files it.
    ASSERT_TRUE(QDir(lock).removeRecursively());
    // Recovery is called directly here to stand for the next start, and it returns the one item it
    // filed. The row it writes equals the one the move returned, so the record must hold the
    // complete row. Once the registry has that row, the record is dropped.
    EXPECT_EQ(LinkService::recoverInterrupted().size(), 1);
    EXPECT_EQ(registryOnDisk(), QList<kv::LinkedFile>{moved.value()});
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
}

TEST(Registry, AMoveThatCannotBeRecordedInProgressIsNotStarted)
{
    kvtest::TempHome home;
    // The data folder's place is taken by a file: no journal record, no move.
    home.writeFile(".local/share/Kestrelvault", QByteArray("in the way"));
    LinkService service;
    const QString file = home.writeFile("x.bin", QByteArray("keep"));
    // The record of a move has to be on disk before the copy begins, as otherwise an interrupted
    // move would leave nothing to recover from. So the failure comes first, with no copy made and
    // the original unchanged.
    const auto r = moveSync(service, file, home.path() + "/Drive/x.bin");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message().contains("couldn’t be recorded in progress")) << r.error().message().toStdString();
    EXPECT_EQ(readAll(file), "keep");
    EXPECT_FALSE(kv::TreeCopy::entryExists(home.path() + "/Drive/x.bin"));
}

TEST(Registry, DemoRowsStandInForTheFileAndAreNeverSaved)
{
    kvtest::TempHome home;
    const auto real = row("real.mov", "/h/real.mov", "/nowhere/real.mov", 5);
    home.writeFile(".local/share/Kestrelvault/link_registry.json", kv::encodeRegistry({real}));
    LinkService service;
    ASSERT_EQ(service.linkedFiles().size(), 1);
    EXPECT_FALSE(service.linkedFiles().first().isHealthy());

    // The demo service is shared by the whole process. A service that already exists swaps its
    // rows when the mode changes, and the mode has to be set back to "off" at the end, or the next
    // tests in this process would see demo rows.
    kv::DemoDataService::shared().setDemoModeType("silicon");
    ASSERT_GE(service.linkedFiles().size(), 1);
    EXPECT_NE(service.linkedFiles().first().fileName, "real.mov");
    // The demo rows count as healthy although their paths do not exist on this machine, while the
    // real row, whose copy is missing, was unhealthy just before.
    EXPECT_TRUE(service.healthCheck().broken.isEmpty());
    // A real move made meanwhile joins the file next to the real rows only.
    const QString file = home.writeFile("y.bin", 10);
    ASSERT_TRUE(moveSync(service, file, home.path() + "/Drive/y.bin").ok());
    // The file holds the real row first and the new one after it. Had the move saved what the
    // screens show, demo rows would have ended up in the registry.
    const auto onDisk = registryOnDisk();
    ASSERT_EQ(onDisk.size(), 2);
    EXPECT_EQ(onDisk.first(), real);

    kv::DemoDataService::shared().setDemoModeType("off");
    EXPECT_EQ(service.linkedFiles(), onDisk);
}

TEST(Registry, DemoRowsAreTheFiveFixedRowsWhateverThePersona)
{
    kvtest::TempHome home;
    kv::DemoDataService::shared().setDemoModeType("intel");
    // The default persona has links of its own; they are not the registry's.
    ASSERT_FALSE(kv::DemoDataService::shared().profile().activeTetherfolds.isEmpty());
    LinkService service;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Row {
        QString original;
        qint64 size;
        QString type;
        // The ages are whole days in seconds: 432,000 is 5 days, then come 20, 15, 45 and 300
        // days. The rows are not in order of age, and the test expects them in exactly this
        // sequence.
        qint64 ageSeconds;
    } const expected[] = {
        {"/Users/creator/Films/Project_A_Raw.mov", 15'400'000'000LL, "Video", 432'000},
        {"/Users/creator/Music/Logic/Album_Draft.zip", 4'200'000'000LL, "Other", 1'728'000},
        {"/Users/creator/Pictures/RAW/Shoot_2023.cr3", 8'500'000'000LL, "Images", 1'296'000},
        {"/Users/creator/Downloads/Old_Installer.dmg", 6'200'000'000LL, "Other", 3'888'000},
        {"/Users/creator/Documents/Archived/2022_Tax.zip", 2'100'000'000LL, "Other", 25'920'000},
    };
    const auto rows = service.linkedFiles();
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const auto& f = rows.at(i);
        const QString name = QFileInfo(expected[i].original).fileName();
        EXPECT_EQ(f.originalPath, expected[i].original);
        EXPECT_EQ(f.fileName, name);
        EXPECT_EQ(f.destinationPath, "/Volumes/Samsung T7/Backups/" + name);
        EXPECT_EQ(f.fileSize, expected[i].size);
        EXPECT_EQ(f.mediaType, expected[i].type);
        // The dates are counted back from the present moment, and that moment is taken separately
        // by the service and by the test. A minute of difference is allowed for that.
        EXPECT_LE(std::abs(f.dateLinkedTime().secsTo(now) - expected[i].ageSeconds), 60) << name.toStdString();
    }
    EXPECT_EQ(service.healthCheck().healthy.size(), 5);
    // The demo drives' cards: all five lie on the first, none on the second.
    const auto drives = kv::ExternalDrives::demoDrives();
    EXPECT_EQ(kv::ExternalDrives::linkedFilesOn(drives.at(0), rows).size(), 5);
    EXPECT_TRUE(kv::ExternalDrives::linkedFilesOn(drives.at(1), rows).isEmpty());
    kv::DemoDataService::shared().setDemoModeType("off");
}

// ---------------------------------------------------------------------------
// Queries

TEST(LinkQueries, SuggestedDestinationFollowsTheLayout)
{
    kvtest::TempHome home;
    LinkService service;
    const QString month = QLocale().toString(QDate::currentDate(), "yyyy-MM");
    const QString song = home.path() + "/Music/song.MP3";
    struct Case {
        kv::FolderStructure structure;
        QString file;
        QString expected;
    } cases[] = {
        {kv::FolderStructure::mediaType, song, "/media/B/Kestrelvault_LinkedFiles/Audio/" + month + "/song.MP3"},
        {kv::FolderStructure::dateOnly, song, "/media/B/Kestrelvault_LinkedFiles/" + month + "/song.MP3"},
        {kv::FolderStructure::originalPath, song, "/media/B/Kestrelvault_LinkedFiles/Home/Music/song.MP3"},
        {kv::FolderStructure::originalPath, "/opt/x.cr3", "/media/B/Kestrelvault_LinkedFiles/Home/opt/x.cr3"},
        {kv::FolderStructure::flat, "/opt/x.cr3", "/media/B/Kestrelvault_LinkedFiles/x.cr3"},
        {kv::FolderStructure::mediaType, "/opt/x.cr3", "/media/B/Kestrelvault_LinkedFiles/Other/" + month + "/x.cr3"},
    };
    for (const Case& c : cases) {
        service.setPreferredStructure(c.structure);
        EXPECT_EQ(service.suggestedDestination(c.file, "/media/B"), c.expected);
    }
    service.setPreferredStructure(kv::FolderStructure::flat);
    service.setBaseFolderName("Offload");
    EXPECT_EQ(service.suggestedDestination("/opt/x.cr3", "/media/B"), "/media/B/Offload/x.cr3");
    // A base folder name must be one real path component. Blank names, "." and "..", and names
    // with a slash would put the files at the top of the drive, outside it or in a nested folder,
    // so the suggestion comes back empty and the caller has to check for that.
    for (const QString bad : {"", "  ", "..", "a/b", "."}) {
        service.setBaseFolderName(bad);
        EXPECT_TRUE(service.suggestedDestination("/opt/x.cr3", "/media/B").isEmpty()) << bad.toStdString();
        EXPECT_TRUE(LinkService::baseFolderNameProblem(bad).has_value());
    }
    // Both settings belong to the one service: a new one has the defaults again, although the
    // service above was last given "." and the flat layout.
    EXPECT_EQ(LinkService().baseFolderName(), "Kestrelvault_LinkedFiles");
    EXPECT_EQ(LinkService().preferredStructure(), kv::FolderStructure::mediaType);
}

TEST(LinkQueries, MediaTypesByExtension)
{
    // Only the last suffix counts, in capitals or not, so a.mp3.zip is "Other" and not "Audio". A
    // name without a suffix is "Other" as well.
    const std::pair<QString, QString> cases[] = {
        {"a.FLAC", "Audio"}, {"a.aiff", "Audio"},  {"a.webm", "Video"}, {"a.MOV", "Video"}, {"a.heic", "Images"},
        {"a.svg", "Images"}, {"a.cr3", "Other"},   {"Folder", "Other"}, {"a.mp3.zip", "Other"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(kv::mediaTypeForPath("/x/" + name), type) << name.toStdString();
}

TEST(LinkQueries, NestedLinksCompareWholeComponentsAndSkipLostCopies)
{
    kvtest::TempHome home;
    const QString copy = home.writeFile("drive/clip.mov", 1);
    const auto inside = row("clip.mov", "/u/Movies/a/clip.mov", copy);
    // "/u/Movies2" begins with the same text as "/u/Movies" but is a different folder, so a plain
    // prefix test would wrongly report this row as nested.
    const auto sibling = row("clip.mov", "/u/Movies2/clip.mov", copy);
    const auto lost = row("gone.mov", "/u/Movies/gone.mov", home.path() + "/drive/gone.mov");
    const auto other = row("x.mov", "/u/Music/x.mov", copy);
    home.writeFile(".local/share/Kestrelvault/link_registry.json", kv::encodeRegistry({inside, sibling, lost, other}));
    LinkService service;
    EXPECT_EQ(service.checkForNestedLinks("/u/Movies"), QList<kv::LinkedFile>{inside});
    // An empty path gives no rows. The paths of linked originals, on the other hand, include the
    // row whose copy is lost, which makes four.
    EXPECT_TRUE(service.checkForNestedLinks("").isEmpty());
    EXPECT_EQ(service.linkedOriginalPaths().size(), 4);
    const auto report = service.healthCheck();
    EXPECT_EQ(report.broken, QList<kv::LinkedFile>{lost});
    EXPECT_EQ(report.healthy, (QList<kv::LinkedFile>{inside, sibling, other}));
}

// A row this computer never registered (a drive's own list, a caller that
// forgot to check) plants a link only where a link can do no harm; a row the
// registry holds is linked again where it stood, hidden folder or not.
TEST(RelinkPlacement, ALinkNoRowOfOursStandsForGoesOnlyWhereItCanDoNoHarm)
{
    kvtest::TempHome home;
    QTemporaryDir elsewhere;
    const QString copy = home.writeFile("Drive/LF/item", 10);
    home.mkdir(".config/autostart");
    home.mkdir("Docs");
    ASSERT_TRUE(QFile::link(home.path() + "/.config", home.path() + "/Settings"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), home.path() + "/Outside"));
    struct Case {
        QString original;
        bool linked;
    };
    const QList<Case> cases = {
        {home.path() + "/.bash_aliases", false},                   // a dot-file, read at every shell
        {home.path() + "/.config/autostart/x.desktop", false},    // runs at the next log-in
        {elsewhere.path() + "/planted", false},                    // outside the home folder
        {home.path() + "/NoSuchFolder/deep/x.txt", false},        // its folder does not exist
        {home.path() + "/Settings/autostart/y.desktop", false},   // a link on the way into a hidden folder
        {home.path() + "/Outside/planted2", false},                // a link on the way out of the home folder
        {home.path(), false},                                      // the home folder itself
        {home.path() + "/Docs/ok.bin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.original.toStdString());
        // A new service for each case starts from whatever the registry file holds. The refused
        // cases add nothing to it, so their lists must be empty.
        LinkService links;
        const auto result = relinkSync(links, row("item", c.original, "/media/gone/LF/item"), copy);
        EXPECT_EQ(result.ok(), c.linked) << (result.ok() ? "" : result.error().toStdString());
        if (c.linked) {
            EXPECT_EQ(QFileInfo(c.original).symLinkTarget(), copy);
            continue;
        }
        EXPECT_TRUE(result.error().contains("was not linked")) << result.error().toStdString();
        EXPECT_FALSE(QFileInfo(c.original).isSymLink());
        EXPECT_TRUE(links.linkedFiles().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/NoSuchFolder")) << "no folder is made for such a row";
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/.config/autostart/x.desktop"));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path() + "/planted"));

    // This computer's own links: in a hidden folder, and outside the home
    // folder with its folder since deleted, as a move may have made them.
    const auto hidden = row("big.pak", home.path() + "/.local/share/Game/big.pak", "/media/old/big.pak");
    const auto outside = row("data.bin", elsewhere.path() + "/gone/data.bin", "/media/old/data.bin");
    home.mkdir(".local/share/Game");
    // The registry has to be written before the next service is built, because that is when it
    // reads the rows it will accept as its own.
    home.writeFile(".local/share/Kestrelvault/link_registry.json", kv::encodeRegistry({hidden, outside}));
    LinkService links;
    // Both places would be refused for an unknown row. Being registered also allows the missing
    // folder of the second one to be made again, which the refused cases must not do.
    for (const auto& r : {hidden, outside}) {
        const auto result = relinkSync(links, r, copy);
        ASSERT_TRUE(result.ok()) << result.error().toStdString();
        EXPECT_EQ(QFileInfo(r.originalPath).symLinkTarget(), copy);
    }
    // The id of a registered row does not carry its trust to another place.
    auto moved = hidden;
    moved.originalPath = home.path() + "/.profile";
    EXPECT_FALSE(relinkSync(links, moved, copy).ok());
    EXPECT_FALSE(QFileInfo(moved.originalPath).isSymLink());
}


// Items whose links point at a copy on a drive now gone, each registered,
// and a new copy of each ready in the home folder's "Drive/LF".
struct RelinkFixture {
    // The row, the link and the new copy of an item share one index across the lists and the
    // folder, so a test that adds an item must add to both lists.
    kvtest::TempHome home;
    QList<kv::LinkedFile> rows;
    QStringList newCopies;

    explicit RelinkFixture(int n)
    {
        home.mkdir("Docs");
        for (int i = 0; i < n; ++i) {
            const QString name = QString("item%1.bin").arg(i);
            rows << row(name, home.path() + "/Docs/" + name, "/media/gone/LF/" + name, 10);
            // The link is made to a path that does not exist, which is allowed and gives a
            // dangling link. It has to point exactly where the row says, since a relink replaces
            // only the link that belongs to the row.
            QFile::link(rows.last().destinationPath, rows.last().originalPath);
            newCopies << home.writeFile("Drive/LF/" + name, randomBytes(10, quint32(i)));
        }
        // Written last, with the rows complete, and before a test builds its service. A test that
        // adds rows afterwards has to write the file again.
        home.writeFile(".local/share/Kestrelvault/link_registry.json", kv::encodeRegistry(rows));
    }
    // With records, each item carries an open journal entry, as a caller with its own work in
    // progress would have. The tests then check whether that entry is closed after success and
    // left open after a failure.
    QList<LinkService::RelinkItem> items(bool withRecords = false) const
    {
        QList<LinkService::RelinkItem> out;
        for (int i = 0; i < rows.size(); ++i) {
            LinkService::RelinkItem item{rows[i], newCopies[i], {}, {}};
            if (withRecords) {
                item.record = kv::JournalRecord("relinktest", {{"name", rows[i].fileName}});
                EXPECT_TRUE(item.record.step("relinking").ok());
            }
            out << item;
        }
        return out;
    }
};

// The migration's relink phase and a drive's adoption relink many items:
// the window's thread hands them over and gets one result per item, the
// links are swapped and the registry written once, on the worker.
TEST(Relink, ManyItemsAreLinkedWithOneRegistryWriteOffTheWindowThread)
{
    RelinkFixture f(6);
    LinkService links;
    kvtest::FileWrites writes(QFileInfo(LinkRegistryStore::path()).absolutePath(), LinkRegistryStore::fileName);
    ASSERT_TRUE(writes.ok());
    QMutex mutex;
    std::set<Qt::HANDLE> writers, swappers;
    // Two points are watched with one hook: the moment a link has been swapped and the moment the
    // registry is about to be written. Both run away from this thread, so the sets are guarded by
    // the mutex.
    kv::FaultHook::install([&](const QString& point, const QString&) {
        QMutexLocker lock(&mutex);
        if (point == "registry.writing")
            writers.insert(QThread::currentThreadId());
        if (point == "relink.swapped")
            swappers.insert(QThread::currentThreadId());
    });
    QList<int> handled;
    std::optional<QList<LinkService::RelinkResult>> results;
    links.relinkAll(f.items(true), &links, [&](const QList<LinkService::RelinkResult>& r) { results = r; },
                    [&](int n) { handled << n; });
    EXPECT_FALSE(results.has_value()) << "the call returns before the work is done";
    ASSERT_TRUE(kvtest::waitUntil([&] { return results.has_value(); }, 30000));
    // The results are in, but the worker may still be finishing, so it is waited for before the
    // hook is removed and the writes are counted.
    links.waitForIdle();
    kv::FaultHook::install({});

    EXPECT_EQ(writes.count(), 1);
    ASSERT_EQ(writers.size(), 1u);
    EXPECT_NE(*writers.begin(), QThread::currentThreadId());
    EXPECT_EQ(swappers, writers) << "the links are swapped on the worker too";
    // Progress is reported as a running count after each item, from 1 to 6, and not as one jump at
    // the end.
    EXPECT_EQ(handled, (QList<int>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(results->size(), 6);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(results->at(i).ok()) << results->at(i).error().toStdString();
        EXPECT_EQ(results->at(i).value().id, f.rows[i].id);
        EXPECT_EQ(results->at(i).value().destinationPath, f.newCopies[i]);
        EXPECT_EQ(QFileInfo(f.rows[i].originalPath).symLinkTarget(), f.newCopies[i]);
        EXPECT_EQ(registryOnDisk()[i].destinationPath, f.newCopies[i]);
    }
    EXPECT_EQ(links.linkedFiles(), registryOnDisk()) << "what the service shows is what the file holds";
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty()) << "each record goes once the registry names the copy";
}

TEST(Relink, AFailedRegistryWritePutsEverySwappedLinkBackAndFailsEachItem)
{
    RelinkFixture f(3);
    // A fourth item whose old path holds the user's own file fails on its own.
    f.rows << row("mine.txt", f.home.path() + "/Docs/mine.txt", "/media/gone/LF/mine.txt", 4);
    f.home.writeFile("Docs/mine.txt", QByteArray("mine"));
    f.newCopies << f.home.writeFile("Drive/LF/mine.txt", QByteArray("copy"));
    f.home.writeFile(".local/share/Kestrelvault/link_registry.json", kv::encodeRegistry(f.rows));
    LinkService links;
    const auto before = snapshot(f.home.path() + "/Docs");
    const QByteArray registryBefore = readAll(LinkRegistryStore::path());
    // The lock can't be taken once the links are swapped.
    const QString lock = QFileInfo(LinkRegistryStore::path()).absolutePath() + "/link_registry.lock";
    // This point is reached after the links have been swapped and before the lock is taken.
    // Putting a folder where the lock file goes at that moment makes the save fail as late as
    // possible. Creating it earlier could stop the relink before any link was changed, and there
    // would be nothing to put back.
    kv::FaultHook::install([&](const QString& point, const QString&) {
        if (point == "registry.writing")
            QDir().mkpath(lock);
    });
    const auto results = relinkSync(links, f.items(true));
    kv::FaultHook::install({});
    QDir(lock).removeRecursively();

    ASSERT_EQ(results.size(), 4);
    // The three swapped items share one cause, but each gets its own message with its own name.
    // The fourth failed before the save and keeps its own reason, so one item's trouble neither
    // hides nor replaces another's.
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(results[i].ok());
        EXPECT_TRUE(results[i].error().startsWith("The list of linked items couldn’t be saved (the list could not be "
                                                  "locked"))
            << results[i].error().toStdString();
        EXPECT_TRUE(results[i].error().endsWith(QString("so “item%1.bin” was left as it was.").arg(i)))
            << results[i].error().toStdString();
    }
    ASSERT_FALSE(results[3].ok());
    EXPECT_TRUE(results[3].error().startsWith("Something other than the link to “mine.txt”"))
        << results[3].error().toStdString();
    EXPECT_EQ(snapshot(f.home.path() + "/Docs"), before) << "every link points where it did";
    EXPECT_EQ(readAll(LinkRegistryStore::path()), registryBefore);
    EXPECT_EQ(links.linkedFiles(), f.rows);
    EXPECT_EQ(workingCopies(f.home.path()), QStringList());
    // The registry does not name the new copies, so the records must stay for the caller to act
    // on. That includes the fourth item, whose link was not touched.
    EXPECT_EQ(kv::JournalRecord::pending().size(), 4) << "the caller's records stay open";
}

// A relink handed over while a move is under way: the two never write the
// file at once, and neither loses the other's row.
TEST(Relink, ARelinkAndAMoveInFlightTogetherBothReachTheRegistry)
{
    RelinkFixture f(2);
    LinkService links;
    const QString file = f.home.writeFile("x.bin", 1000);
    std::optional<kv::Result<kv::LinkedFile, LinkError>> moved;
    std::optional<QList<LinkService::RelinkResult>> relinked;
    links.moveAndLink(file, f.home.path() + "/Drive/x.bin", &links,
                      [&](const kv::Result<kv::LinkedFile, LinkError>& r) { moved = r; });
    // The relink is handed over right after the move, before this thread has run any events, so
    // the move's callback has not yet been delivered when both are waiting.
    links.relinkAll(f.items(), &links, [&](const QList<LinkService::RelinkResult>& r) { relinked = r; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return moved && relinked; }, 30000));
    links.waitForIdle();

    ASSERT_TRUE(moved->ok());
    ASSERT_TRUE(relinked->at(0).ok() && relinked->at(1).ok());
    const QList<kv::LinkedFile> onDisk = registryOnDisk();
    // The relinked rows are changed in place and keep positions 0 and 1, and the moved item is
    // added after them, which gives three. A write based on an older reading of the list would
    // lose the new row or bring back an old destination.
    ASSERT_EQ(onDisk.size(), 3);
    EXPECT_EQ(onDisk[0].destinationPath, f.newCopies[0]);
    EXPECT_EQ(onDisk[1].destinationPath, f.newCopies[1]);
    EXPECT_EQ(onDisk[2].id, moved->value().id);
    EXPECT_EQ(links.linkedFiles(), onDisk);
}

} // namespace
