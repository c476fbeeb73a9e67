/*
 * Runs migration, revert, relinking, drive adoption and leftover clean-up against real files,
 * using loop drives, tmpfs mounts or temporary folders beside a temporary home. The shared fixture
 * moves items to a drive and records what each must still hold; a service then runs to its
 * callback, and the links, the bytes and the registry file are compared with that record. Failures
 * are brought about through a process-wide hook called at named points, or by a helper process
 * killed at such a point. A hook captures test locals by reference, so it has to be uninstalled
 * before they go out of scope. Recovery is checked by calling the start-up functions directly
 * after the kill.
 */
#include "Cleanup/FileMove.h"
#include "Drives/DisasterRecoveryViewModel.h"
#include "Drives/DriveAdoption.h"
#include "Drives/DriveManager.h"
#include "Drives/ExternalDrivesViewModel.h"
#include "Drives/MigrationService.h"
#include "Drives/RevertService.h"
#include "Linking/LinkService.h"
#include "Linking/LinkTestSupport.h"
#include "Files/FaultHook.h"
#include "Files/Journal.h"
#include "support/FaultHelper.h"
#include "support/FileWrites.h"
#include "Platform/Paths.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sys/mount.h>

using namespace linktest;
using kv::LinkedFile;
using kv::LinkRegistryStore;
using kv::LinkService;
using kv::MigrationService;
using kv::RevertService;
using kvtest::LoopDrive;

namespace {

// Reads the file rather than asking the service, so a change made only in memory doesn't pass. A
// file that doesn't decode comes back as an empty list, which a caller expecting rows notices by
// its size.
QList<LinkedFile> registryOnDisk()
{
    auto r = kv::decodeRegistry(readAll(LinkRegistryStore::path()));
    return r.ok() ? r.value() : QList<LinkedFile>{};
}

// Regular files below `root`, outside lost+found.
QStringList filesBelow(const QString& root)
{
    QStringList out;
    // Hidden files are included because a forgotten partial copy may have a dotted name; without
    // them an expected empty list would prove less.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The slashes on both sides limit the exclusion to the folder itself: a file merely named
        // "lost+found.txt" is still listed.
        const QString p = it.next();
        if (!p.contains(QLatin1String("/lost+found/")))
            out << p;
    }
    return out;
}

// What an item must hold wherever it ends up. Exactly one of `content` and `tree` is filled, and
// an empty `content` selects the folder comparison, so files linked through the fixture need at
// least one byte.
struct Linked {
    // The path in the home folder, where the link stands once the item has moved.
    QString original;
    QByteArray content;   // empty for a folder
    // Taken from the folder before its move, so it doesn't depend on the code under test.
    std::map<std::string, std::string> tree;
};

// Members are built in declaration order, so the home and both drives exist before SetUp makes the
// service. Destruction runs backwards: the service goes first, then the drives, then the home, so
// the service never outlives the paths it works on.
class DrivesOnDisk : public ::testing::Test {
protected:
    kvtest::TempHome home;
    // 96 << 20 is 100,663,296 bytes, ample for the few megabytes a test links. The drives are held
    // by pointer so that a test can unplug one with reset().
    std::unique_ptr<LoopDrive> oldDrive = std::make_unique<LoopDrive>("OldDrive", 96 << 20);
    std::unique_ptr<LoopDrive> newDrive = std::make_unique<LoopDrive>("NewDrive", 96 << 20);
    std::unique_ptr<LinkService> links;
    QList<Linked> linked;

    void SetUp() override { links = std::make_unique<LinkService>(); }
    // Migrations start from this folder and keep the path below it: LF/Movies/clip.mov becomes
    // Store/Movies/clip.mov when the destination is Store.
    QString oldTarget() const { return oldDrive->path() + "/LF"; }

    // A file of `size` random bytes in the home folder, moved to the old drive and linked.
    void linkFile(const QString& relative, int size)
    {
        // The seed is the item's position plus one, so the first file uses 1 and the second 2.
        // Different bytes let a comparison catch two copies that were exchanged.
        const QByteArray content = randomBytes(size, quint32(linked.size() + 1));
        const QString path = home.writeFile(relative, content);
        const auto moved = moveSync(*links, path, oldTarget() + "/" + relative);
        ASSERT_TRUE(moved.ok()) << moved.error().message().toStdString();
        // Added only after the move succeeded: a fatal assertion above leaves this helper early,
        // and `linked` then holds no item that was never linked.
        linked << Linked{path, content, {}};
    }
    void linkFolder(const QString& relative)
    {
        const QString folder = home.mkdir(relative);
        home.writeFile(relative + "/one.txt", randomBytes(70'000, 91));
        // The nested file makes the comparison cover subfolders as well as the top level.
        home.writeFile(relative + "/sub/two.txt", randomBytes(30'000, 92));
        // The snapshot has to come before the move, since afterwards this path is a link to the
        // drive.
        const auto tree = snapshot(folder);
        const auto moved = moveSync(*links, folder, oldTarget() + "/" + relative);
        ASSERT_TRUE(moved.ok()) << moved.error().message().toStdString();
        linked << Linked{folder, {}, tree};
    }

    // Every item is a link to a whole copy, and the registry says where that copy is.
    void expectEveryItemLinkedToAWholeCopy()
    {
        const QList<LinkedFile> rows = registryOnDisk();
        // Comparing sizes first catches surplus or duplicate rows, which the search below would
        // not notice because it stops caring after one match.
        ASSERT_EQ(rows.size(), linked.size());
        for (const Linked& l : linked) {
            ASSERT_TRUE(QFileInfo(l.original).isSymLink()) << l.original.toStdString();
            const QString target = QFileInfo(l.original).symLinkTarget();
            // A folder is compared at its target, a file through its link; the second also shows
            // that the link can be opened.
            if (l.content.isEmpty())
                EXPECT_EQ(snapshot(target), l.tree) << target.toStdString();
            else
                EXPECT_EQ(readAll(l.original), l.content) << l.original.toStdString();
            // One row must match both paths. A link that was swapped while its row still names the
            // old drive fails here, and so does a row updated ahead of its link.
            bool registered = false;
            for (const LinkedFile& r : rows)
                registered = registered || (r.originalPath == l.original && r.destinationPath == target);
            EXPECT_TRUE(registered) << "the registry does not name " << target.toStdString();
        }
    }
};

// Kept as a macro so that a return taken inside REQUIRE_LOOP_DRIVE leaves the test body rather
// than a helper. The caller supplies the last semicolon.
#define REQUIRE_DRIVES()                                                                                      \
    REQUIRE_LOOP_DRIVE(*oldDrive);                                                                            \
    REQUIRE_LOOP_DRIVE(*newDrive)

// ---- Migration

struct Migrated {
    QStringList statuses;
    QList<double> progress;
    // Empty until the callback has run, which is what the wait in migrateSync looks at; it tells
    // "not finished" apart from both success and failure.
    std::optional<kv::Result<void, MigrationService::MigrationError>> result;
};

// Turns the asynchronous migration into one call that returns the outcome with each status and
// progress value seen on the way.
Migrated migrateSync(MigrationService& m, const QString& from, const QString& to)
{
    Migrated run;
    // Connected before migrate() is called, so that a status set during the call itself is
    // recorded too.
    QObject::connect(&m, &MigrationService::statusMessageChanged, [&] { run.statuses << m.statusMessage(); });
    QObject::connect(&m, &MigrationService::progressChanged, [&] { run.progress << m.progress(); });
    m.migrate(from, to, [&](const kv::Result<void, MigrationService::MigrationError>& r) { run.result = r; });
    EXPECT_TRUE(m.isMigrating()) << "the call returns at once";
    EXPECT_TRUE(kvtest::waitUntil([&] { return run.result.has_value(); }, 60000));
    // The handlers refer to the local `run`, so they must be gone before it is. This form drops
    // every connection made from this service's signals, including any a caller had added.
    QObject::disconnect(&m, nullptr, nullptr, nullptr);
    return run;
}

TEST_F(DrivesOnDisk, MigrationCopiesChecksAndRelinksEveryItemAndKeepsTheOldDrive)
{
    REQUIRE_DRIVES();
    linkFile("Movies/clip.mov", 3'000'000);
    linkFile("Music/song.flac", 1'000'000);
    linkFolder("Projects/Album");
    QDir().mkpath(newDrive->path() + "/Store");
    MigrationService migration(*links);
    // The relink phase writes the registry once, and not on this thread.
    kvtest::FileWrites writes(QFileInfo(LinkRegistryStore::path()).absolutePath(), LinkRegistryStore::fileName);
    // Counting begins after the three items are linked, because linking writes the same registry
    // file and would add to the number.
    ASSERT_TRUE(writes.ok());
    // Atomic because the hook runs on whichever thread reaches the point, while the test reads the
    // flag on its own.
    std::atomic<bool> writtenHere{false};
    const Qt::HANDLE windowThread = QThread::currentThreadId();
    kv::FaultHook::install([&](const QString& point, const QString&) {
        if (point == "registry.writing" && QThread::currentThreadId() == windowThread)
            writtenHere = true;
    });
    const Migrated run = migrateSync(migration, oldTarget(), newDrive->path() + "/Store");
    // The service's remaining work has to finish before the hook is removed and the writes are
    // counted, or a late write would escape both checks.
    links->waitForIdle();
    kv::FaultHook::install({});
    EXPECT_EQ(writes.count(), 1);
    EXPECT_FALSE(writtenHere);

    ASSERT_TRUE(run.result->ok()) << run.result->error().message().toStdString();
    // The whole list is compared, so a missing, repeated or reordered phase fails. The folder
    // counts as one item although it holds two files: two files and one folder make the 3 in the
    // last message.
    EXPECT_EQ(run.statuses, (QStringList{"Preparing 'Atomic Handoff'...", "Checking drive capacity...",
                                        "Cloning files to new drive...", "Verifying integrity (Checksum Match)...",
                                        "Updating Tetherfolds...", "Migration & Handoff Complete: 3 items moved"}));
    // Progress may repeat a value but must not step back, and the next line requires it to end at
    // exactly 1.0.
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    EXPECT_EQ(migration.progress(), 1.0);
    EXPECT_FALSE(migration.isMigrating());

    expectEveryItemLinkedToAWholeCopy();
    for (const Linked& l : linked)
        EXPECT_TRUE(QFileInfo(l.original).symLinkTarget().startsWith(newDrive->path() + "/Store/"));
    EXPECT_TRUE(QFileInfo::exists(oldTarget() + "/Movies/clip.mov")) << "the old drive keeps its copies";
    EXPECT_EQ(readAll(newDrive->path() + "/Store/Movies/clip.mov"), linked[0].content);
    // Both lists are joined so that one comparison shows any working copy left on the new drive or
    // in the home, by name.
    EXPECT_EQ(workingCopies(newDrive->path()) + workingCopies(home.path()), QStringList());
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
    EXPECT_EQ(links->linkedFiles(), registryOnDisk()) << "what the service shows is what the file holds";
}

TEST_F(DrivesOnDisk, MigrationToAFullDriveMovesNothing)
{
    REQUIRE_LOOP_DRIVE(*oldDrive);
    // 8 << 20 is 8,388,608 bytes. Either 5,000,000-byte file is smaller than that, but the two
    // need 10,000,000, so the refusal has to come from the total, before the first copy is made.
    LoopDrive small("Small", 8 << 20);
    REQUIRE_LOOP_DRIVE(small);
    linkFile("a.bin", 5'000'000);
    linkFile("b.bin", 5'000'000);
    MigrationService migration(*links);
    const Migrated run = migrateSync(migration, oldTarget(), small.path());

    ASSERT_FALSE(run.result->ok());
    EXPECT_EQ(run.result->error().kind, MigrationService::MigrationError::Kind::destinationFull);
    EXPECT_TRUE(run.result->error().message().contains("Nothing was moved"));
    EXPECT_EQ(run.statuses.last(), QStringLiteral("Migration stopped: nothing was moved"));
    // An empty drive shows that the capacity was checked ahead of copying, and not discovered
    // halfway through.
    EXPECT_EQ(filesBelow(small.path()), QStringList());
    for (const Linked& l : linked)
        EXPECT_TRUE(QFileInfo(l.original).symLinkTarget().startsWith(oldTarget()));
}

TEST_F(DrivesOnDisk, MigrationNamesAnItemWhoseCopyIsGoneAndCountsOnlyWhatMoved)
{
    REQUIRE_DRIVES();
    linkFile("keep.bin", 200'000);
    linkFile("gone.bin", 200'000);
    // Removes the copy behind the link, which leaves the link dangling and its row in the
    // registry.
    ASSERT_TRUE(QFile::remove(oldTarget() + "/gone.bin"));
    MigrationService migration(*links);
    const Migrated run = migrateSync(migration, oldTarget(), newDrive->path());

    // A partial success is reported as an error whose message carries the count, so a caller can't
    // take a result that isn't ok() to mean that nothing moved.
    ASSERT_FALSE(run.result->ok());
    EXPECT_TRUE(run.result->error().message().contains("gone.bin")) << run.result->error().message().toStdString();
    EXPECT_TRUE(run.result->error().message().startsWith("1 of 2 items were moved"));
    EXPECT_EQ(run.statuses.last(), QStringLiteral("Migration incomplete: 1 of 2 items moved"));
    // The destination here is the drive's root, so LF/keep.bin becomes /keep.bin: the name of the
    // source folder itself is not carried over.
    EXPECT_EQ(QFileInfo(linked[0].original).symLinkTarget(), newDrive->path() + "/keep.bin");
    EXPECT_EQ(QFileInfo(linked[1].original).symLinkTarget(), oldTarget() + "/gone.bin") << "left as it was";
}

// The list of linked items cannot be written when the migration relinks:
// the summary says so for each item, and every item stays linked to the old
// drive, as the list still says.
TEST_F(DrivesOnDisk, MigrationWhoseListCannotBeSavedSaysSo)
{
    REQUIRE_DRIVES();
    linkFile("a.bin", 100'000);
    linkFile("b.bin", 100'000);
    const QString lock = QFileInfo(LinkRegistryStore::path()).absolutePath() + "/link_registry.lock";
    // The lock's place taken by a folder: the list can't be written.
    kv::FaultHook::install([&](const QString& point, const QString&) {
        // The hook is installed only after both items are linked, since those moves have to write
        // the registry normally. It acts at the moment of writing, when the copying is already
        // done.
        if (point == "registry.writing") {
            // The file has to go first: mkpath can't make a folder where a file of that name
            // stands.
            QFile::remove(lock);
            QDir().mkpath(lock);
        }
    });
    MigrationService migration(*links);
    const Migrated run = migrateSync(migration, oldTarget(), newDrive->path());
    links->waitForIdle();
    kv::FaultHook::install({});
    // Done after the hook is uninstalled, because a later registry write would otherwise put the
    // folder straight back.
    QDir(lock).removeRecursively();

    ASSERT_FALSE(run.result->ok());
    const QString summary = run.result->error().message();
    EXPECT_TRUE(summary.startsWith("0 of 2 items were moved")) << summary.toStdString();
    // The reason is given once for each item, so two items must give two occurrences and not one
    // general message.
    EXPECT_EQ(summary.count("The list of linked items couldn’t be saved"), 2) << summary.toStdString();
    for (const Linked& l : linked)
        EXPECT_TRUE(QFileInfo(l.original).symLinkTarget().startsWith(oldTarget()));
}

TEST_F(DrivesOnDisk, AnItemEditedWhileItMovesStaysLinkedToItsEditedCopy)
{
    REQUIRE_DRIVES();
    linkFile("notes.txt", 100'000);
    linkFile("other.bin", 100'000);
    // The user saves the file through its link after its copy was checked.
    // The stale copy is removed on the worker, never on the window's thread.
    std::atomic<int> discardedOnMain{0}, discarded{0};
    kv::FaultHook::install([&](const QString& point, const QString& subject) {
        // Appending through the link changes the copy on the old drive, which grows from 100,000
        // to 100,006 bytes while the placed copy keeps the earlier content. Swapping the link now
        // would lose the edit, so the item must stay where it is.
        if (point == "migrate.placed" && subject == "notes.txt") {
            QFile f(linked[0].original);
            f.open(QIODevice::Append);
            f.write("edited");
        }
        if (point == "migrate.discarding" && subject == "notes.txt") {
            ++discarded;
            // Counts the discards that happen on the application's main thread; the test requires
            // one discard in all and none there.
            discardedOnMain += QThread::currentThread() == qApp->thread() ? 1 : 0;
        }
    });
    MigrationService migration(*links);
    const Migrated run = migrateSync(migration, oldTarget(), newDrive->path());
    kv::FaultHook::install({});
    EXPECT_EQ(discarded.load(), 1);
    EXPECT_EQ(discardedOnMain.load(), 0);

    ASSERT_FALSE(run.result->ok());
    EXPECT_TRUE(run.result->error().message().contains("notes.txt"));
    EXPECT_EQ(QFileInfo(linked[0].original).symLinkTarget(), oldTarget() + "/notes.txt");
    EXPECT_TRUE(readAll(linked[0].original).endsWith("edited"));
    EXPECT_FALSE(QFileInfo::exists(newDrive->path() + "/notes.txt")) << "the stale copy is gone";
    // The edited item makes the run a failure, but it doesn't hold back the other one, which still
    // moves.
    EXPECT_EQ(QFileInfo(linked[1].original).symLinkTarget(), newDrive->path() + "/other.bin");
}

// The new drive unmounted lazily after the first item's copy: its mount
// point is then an empty folder of the startup disk. Nothing is written
// there, and the copy made on the drive before it went is removed from it
// (the drive lives on behind a second mount here); every item stays linked
// to the old drive.
TEST_F(DrivesOnDisk, ADrivePulledDuringAMigrationKeepsNoCopyOnItOrTheStartupDisk)
{
    REQUIRE_DRIVES();
    linkFile("Movies/clip.mov", 3'000'000);
    linkFile("Music/song.flac", 1'000'000);
    QDir().mkpath(newDrive->path() + "/Store");
    // Becomes a second view of the drive, through which its contents can still be read once the
    // first mount point is gone. It is unmounted at the end so that the temporary folder can be
    // removed.
    QTemporaryDir elsewhere;
    const QByteArray mountPoint = QFile::encodeName(newDrive->path());
    const QByteArray second = QFile::encodeName(elsewhere.path());
    MigrationService migration(*links);
    // `pulled` lives in the lambda itself, hence `mutable`. std::exchange returns false on the
    // first copy.file call and true afterwards, so the drive is pulled once and later calls return
    // at once.
    kv::FaultHook::install([&, pulled = false](const QString& point, const QString&) mutable {
        if (point != QLatin1String("copy.file") || std::exchange(pulled, true))
            return;
        // The bind mount must come before the unmount. The other way round, the path would already
        // lead to the startup disk's empty folder, and that folder would be bound instead of the
        // drive.
        ASSERT_EQ(::mount(mountPoint.constData(), second.constData(), nullptr, MS_BIND, nullptr), 0);
        // MNT_DETACH takes the mount out of the tree at once even with files open on it; those
        // files keep working, so a copy in progress can still write to the drive.
        ASSERT_EQ(::umount2(mountPoint.constData(), MNT_DETACH), 0);
    });
    const Migrated run = migrateSync(migration, oldTarget(), newDrive->path() + "/Store");
    links->waitForIdle();
    kv::FaultHook::install({});

    ASSERT_FALSE(run.result->ok());
    EXPECT_EQ(run.statuses.last(), "Migration stopped: nothing was moved");
    for (const Linked& l : linked)
        EXPECT_TRUE(QFileInfo(l.original).symLinkTarget().startsWith(oldTarget())) << l.original.toStdString();
    // This path now names the bare mount point, so a file found here would have been written to
    // the startup disk.
    EXPECT_EQ(filesBelow(newDrive->path()), QStringList()) << "nothing written on the startup disk";
    EXPECT_EQ(filesBelow(elsewhere.path()), QStringList()) << "nothing left on the drive";
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
    ::umount2(second.constData(), MNT_DETACH);
}

// The destination LF/Sub lies inside the source LF, so copying would place new files in the very
// folder being moved. The run must fail and leave the link on its first copy.
TEST_F(DrivesOnDisk, MigrationRefusesAFolderThatHoldsTheTarget)
{
    REQUIRE_LOOP_DRIVE(*oldDrive);
    linkFile("a.bin", 10'000);
    MigrationService migration(*links);
    const Migrated run = migrateSync(migration, oldTarget(), home.mkdir("x").isEmpty() ? QString() : oldTarget() + "/Sub");
    ASSERT_FALSE(run.result->ok());
    EXPECT_TRUE(QFileInfo(linked[0].original).symLinkTarget().startsWith(oldTarget()));
}

// A migration killed at one step: after the next start's recovery every
// item is linked to a whole copy that the registry names (on the new drive
// for the items whose link had been swapped), and no working copy or
// unlinked copy is left anywhere.
struct KillPoint {
    const char* point;
    // Counted from 1: with 2, the helper passes the point once and is killed on its second
    // arrival.
    int hit;
    // How many links must lead to the new drive after recovery.
    int onNewDrive;
};

// Combines the drive fixture with a parameter, so each kill point starts with fresh drives and a
// fresh home.
class MigrationKilled : public DrivesOnDisk, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(MigrationKilled, NothingIsLostAndNothingIsLeftHalfDone)
{
    REQUIRE_DRIVES();
    const KillPoint k = GetParam();
    for (int i = 0; i < 3; ++i)
        linkFile(QString("Media/part%1.bin").arg(i), 400'000);
    // The helper process is about to change the links and the registry. Dropping this service
    // first keeps an earlier list in memory from playing any part in the checks.
    links.reset();
    const QString target = newDrive->path() + "/Store";
    QDir().mkpath(target);

    // The kill happens in a separate process, so no destructor or clean-up runs there and recovery
    // finds just what had reached the disk.
    const kvtest::HelperRun run = kvtest::runHelper(k.point, k.hit, {"migrate", oldTarget(), target});
    // Also fails when the helper ran to its end, which happens if the point is not reached as
    // often as `hit` says.
    ASSERT_TRUE(run.killed) << run.errors.constData();
    // Stands in for the next start; the migration is not run again, so the checks below see
    // recovery's work alone.
    MigrationService::recoverInterrupted();
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());

    expectEveryItemLinkedToAWholeCopy();
    int onNew = 0;
    for (const Linked& l : linked)
        onNew += QFileInfo(l.original).symLinkTarget().startsWith(target + "/") ? 1 : 0;
    EXPECT_EQ(onNew, k.onNewDrive);
    EXPECT_EQ(workingCopies(newDrive->path()) + workingCopies(oldDrive->path()) + workingCopies(home.path()),
              QStringList());
    // Collects where the links lead, to find finished copies that no link uses. After a kill at
    // the third migrate.placed, for example, three copies had been placed but no link swapped, so
    // none of them may remain.
    QSet<QString> targets;
    for (const Linked& l : linked)
        targets.insert(QFileInfo(l.original).symLinkTarget());
    for (const QString& f : filesBelow(newDrive->path()))
        EXPECT_TRUE(targets.contains(f)) << "no link points to " << f.toStdString();
}

// No link changes before the relink phase, so the kill points up to migrate.placed expect 0. At
// the second migrate.relinking one link has been swapped and the second has not, giving 1;
// relink.swapped comes after the swap, so its second hit gives 2.
INSTANTIATE_TEST_SUITE_P(AtEachStep, MigrationKilled,
                         ::testing::Values(KillPoint{"migrate.copying", 2, 0}, KillPoint{"copy.file", 2, 0},
                                           KillPoint{"migrate.verifying", 1, 0}, KillPoint{"migrate.naming", 2, 0},
                                           KillPoint{"migrate.placed", 3, 0}, KillPoint{"migrate.relinking", 2, 1},
                                           KillPoint{"relink.swapped", 2, 2}));

// ---- Revert

struct Reverted {
    QStringList statuses;
    std::optional<kv::Result<void, RevertService::RevertError>> result;
};

// The counterpart of migrateSync for a revert. It needs the link service as well, because the
// callback can come before the registry has reached the disk.
Reverted revertSync(RevertService& r, LinkService& links)
{
    Reverted out;
    QObject::connect(&r, &RevertService::statusMessageChanged, [&] { out.statuses << r.statusMessage(); });
    r.revertTetherfold(kv::Paths::documents(), [&](const kv::Result<void, RevertService::RevertError>& res) {
        out.result = res;
    });
    EXPECT_TRUE(kvtest::waitUntil([&] { return out.result.has_value(); }, 60000));
    // The registry is written after the last restore, off the main thread.
    links.waitForIdle();
    // The status handler refers to the local `out`, so it must be disconnected before returning.
    // This also lets a test run the same service twice without mixing the two runs' statuses.
    QObject::disconnect(&r, nullptr, nullptr, nullptr);
    return out;
}

TEST_F(DrivesOnDisk, RevertBringsEveryItemHomeAndThenRemovesTheDriveCopies)
{
    REQUIRE_LOOP_DRIVE(*oldDrive);
    linkFile("Movies/clip.mov", 2'000'000);
    linkFolder("Projects/Album");
    RevertService revert(*links);
    const Reverted run = revertSync(revert, *links);

    ASSERT_TRUE(run.result->ok()) << run.result->error().message().toStdString();
    EXPECT_EQ(run.statuses, (QStringList{"Calculating space requirements...", "Restoring files to your computer...",
                                        "Restoration Complete: 2 items restored"}));
    EXPECT_EQ(revert.progress(), 1.0);
    // Content read through a link would be equal too, so the link has to be ruled out before the
    // bytes mean that the file is home.
    EXPECT_FALSE(QFileInfo(linked[0].original).isSymLink());
    EXPECT_EQ(readAll(linked[0].original), linked[0].content);
    EXPECT_EQ(snapshot(linked[1].original), linked[1].tree);
    EXPECT_EQ(filesBelow(oldDrive->path()), QStringList());
    EXPECT_TRUE(registryOnDisk().isEmpty());
}

TEST_F(DrivesOnDisk, RevertChecksTheRoomTheItemsNeedAtTheBoundary)
{
    REQUIRE_LOOP_DRIVE(*oldDrive);
    linkFile("a.bin", 1'500'000);
    linkFile("b.bin", 700'000);
    // 1,500,000 + 700,000, the plain sum of both files with no reserve on top.
    const qint64 needed = 2'200'000;
    RevertService revert(*links);

    // Replaces the measured free space so that the edge can be hit exactly: 2,199,999 is refused
    // and 2,200,000, set further down, is enough.
    revert.setFreeSpaceReader([&](const QString&) { return std::optional<qint64>(needed - 1); });
    Reverted run = revertSync(revert, *links);
    ASSERT_FALSE(run.result->ok());
    EXPECT_EQ(run.result->error().kind, RevertService::RevertError::Kind::notEnoughSpace);
    EXPECT_EQ(run.result->error().required, needed);
    EXPECT_EQ(run.result->error().available, needed - 1);
    // The list ends with the first phase, so the refusal came before any restoring began.
    EXPECT_EQ(run.statuses, QStringList{"Calculating space requirements..."});
    EXPECT_FALSE(revert.isReverting());
    EXPECT_TRUE(QFileInfo(linked[0].original).isSymLink()) << "nothing moved";
    EXPECT_EQ(registryOnDisk().size(), 2);

    revert.setFreeSpaceReader([&](const QString&) { return std::optional<qint64>(needed); });
    // Uses the same service again, which shows that a refused run leaves it ready for another.
    run = revertSync(revert, *links);
    EXPECT_TRUE(run.result->ok());
    EXPECT_EQ(readAll(linked[1].original), linked[1].content);
}

TEST_F(DrivesOnDisk, RevertWithADriveUnpluggedNamesWhatStaysLinked)
{
    REQUIRE_DRIVES();
    linkFile("home.bin", 300'000);
    const QByteArray content = randomBytes(300'000, 77);
    // Set up by hand because linkFile puts its items on the old drive, and this one has to be on
    // the drive that disappears.
    const QString away = home.writeFile("away.bin", content);
    ASSERT_TRUE(moveSync(*links, away, newDrive->path() + "/away.bin").ok());
    newDrive.reset();   // unplugged

    RevertService revert(*links);
    const Reverted run = revertSync(revert, *links);
    ASSERT_FALSE(run.result->ok());
    EXPECT_EQ(run.result->error().kind, RevertService::RevertError::Kind::restoreFailed);
    EXPECT_TRUE(run.result->error().message().contains("away.bin"));
    EXPECT_EQ(run.statuses.last(), QStringLiteral("Restoration incomplete: 1 of 2 items restored"));
    EXPECT_EQ(readAll(linked[0].original), linked[0].content);
    EXPECT_TRUE(QFileInfo(away).isSymLink()) << "its link stays until the drive is back";
    // Only the restored item's row is dropped. The other row is still needed to find the copy when
    // the drive returns, and the size is asserted before the list is indexed.
    ASSERT_EQ(registryOnDisk().size(), 1);
    EXPECT_EQ(registryOnDisk()[0].fileName, QStringLiteral("away.bin"));
}

// ---- Relinking and adoption

TEST(Relink, RepointsOnlyOurOwnLinks)
{
    kvtest::TempHome home;
    LinkService links;
    const QString oldCopy = home.writeFile("old/item", 10);
    const QString newCopy = home.writeFile("new/item", 10);
    const QString elsewhere = home.writeFile("elsewhere", 3);
    // One thing that may stand at the item's old place. `stand` creates it at the given path, and
    // `ok` says whether relinking may replace it.
    struct Case {
        const char* what;
        std::function<void(const QString& at)> stand;
        bool ok;
    };
    // An empty place, a link to the old or new copy and a dangling link may be repointed. A link
    // leading to some other existing file, or a real file, belongs to the user and must be
    // refused.
    const QList<Case> cases = {
        {"nothing", [](const QString&) {}, true},
        {"our link", [&](const QString& at) { QFile::link(oldCopy, at); }, true},
        {"a link already to the new copy", [&](const QString& at) { QFile::link(newCopy, at); }, true},
        {"a link to a drive that is gone", [&](const QString& at) { QFile::link("/media/gone/x", at); }, true},
        {"a folder holding only our link", [&](const QString& at) {
             // Here the item's place is a real folder with the link inside it, so the folder has
             // to stay and only the inner link changes.
             QDir().mkpath(at);
             QFile::link(oldCopy, at + "/" + LinkService::evacuationLinkName);
         }, true},
        {"a link to something else", [&](const QString& at) { QFile::link(elsewhere, at); }, false},
        {"the user's own file", [&](const QString& at) {
             QFile f(at);
             f.open(QIODevice::WriteOnly);
             f.write("mine");
         }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own path, item0, item1 and so on, so what one leaves behind can't be
        // in the way of the next.
        const QString at = home.path() + QString("/Docs/item%1").arg(n++);
        QDir().mkpath(home.path() + "/Docs");
        c.stand(at);
        const auto before = snapshot(home.path() + "/Docs");
        const LinkedFile r = row("item", at, oldCopy);
        const auto result = relinkSync(links, r, newCopy);
        EXPECT_EQ(result.ok(), c.ok) << c.what;
        if (c.ok) {
            // The link is either at the path itself or, in the folder case, one level down under
            // the evacuation name.
            const QString linkPath = QFileInfo(at).isSymLink() ? at : at + "/" + LinkService::evacuationLinkName;
            EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), newCopy) << c.what;
            EXPECT_EQ(registryOnDisk().last().destinationPath, newCopy) << c.what;
        } else {
            // The snapshot covers all of Docs, so a refusal must also leave the items of earlier
            // cases alone.
            EXPECT_EQ(snapshot(home.path() + "/Docs"), before) << c.what << ": left untouched";
        }
        EXPECT_EQ(workingCopies(home.path()), QStringList()) << c.what;
    }
}

// Three copies lie on the drive and each meets a different fate: a is known here and relinked at
// once, b is known only to the drive and waits for consent, and c is blocked by the user's own
// file and gets reported.
TEST_F(DrivesOnDisk, AdoptingADriveRelinksWhatIsFoundOnItAndNamesWhatIsNot)
{
    REQUIRE_LOOP_DRIVE(*oldDrive);
    const QString drive = oldDrive->path();
    QDir().mkpath(drive + "/.Kestrelvault");
    QDir().mkpath(drive + "/LF");
    const QByteArray a = randomBytes(40'000, 1), b = randomBytes(50'000, 2), c = randomBytes(60'000, 3);
    for (const auto& [name, data] : {std::pair{"a.bin", a}, {"b.bin", b}, {"c.bin", c}}) {
        QFile f(drive + "/LF/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QDir().mkpath(home.path() + "/Docs");
    // a: known here, its link left pointing where the drive used to be mounted.
    const LinkedFile rowA = row("a.bin", home.path() + "/Docs/a.bin", "/media/gone/Backup/LF/a.bin", a.size());
    // The link dangles, since that mount point no longer exists. The part LF/a.bin is what can be
    // found again on the drive at its present path.
    QFile::link(rowA.destinationPath, rowA.originalPath);
    // c: known here, but the user put a file of their own at its old path.
    const LinkedFile rowC = row("c.bin", home.path() + "/Docs/c.bin", "/media/gone/Backup/LF/c.bin", c.size());
    home.writeFile("Docs/c.bin", QByteArray("mine"));
    // b: only the drive's own list knows it (linked on another computer).
    const LinkedFile rowB = row("b.bin", home.path() + "/Docs/b.bin", "/Volumes/Backup/LF/b.bin", b.size());
    {
        QFile f(drive + "/.Kestrelvault/" + LinkRegistryStore::fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::encodeRegistry({rowB}));
        // Written straight to the registry's path, behind the service's back, to set up a computer
        // that already knows a and c.
        QFile r(LinkRegistryStore::path());
        ASSERT_TRUE(r.open(QIODevice::WriteOnly));
        r.write(kv::encodeRegistry({rowA, rowC}));
    }
    // The service was created in SetUp before this file was written, so without an explicit load
    // it would know neither row.
    links->loadRegistry();

    kv::DriveManager drives;
    kv::DisasterRecoveryViewModel vm{{links.get(), &drives}, nullptr};
    vm.setSelectedDrive(drive);
    ASSERT_TRUE(vm.archiveDetected());
    ASSERT_TRUE(vm.canAdopt());
    vm.adoptDrive();
    // b is known only to the drive: offered, with the link it makes, before anything is made.
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm.needsConfirmation(); }));
    // The home folder is shortened to ~ in the offer, and only b is in it: a needed no question
    // and c can't be linked.
    EXPECT_EQ(vm.pendingLinkPaths(), QStringList{"~/Docs/b.bin"});
    EXPECT_FALSE(QFileInfo(rowB.originalPath).isSymLink());
    EXPECT_FALSE(vm.showAdoptionSuccess());
    EXPECT_EQ(readAll(rowA.originalPath), a) << "this computer's own rows are linked before the offer";
    vm.confirmDriveLinks();
    // The links are made off the window's thread; the sheet shows the work
    // under way, and a second click starts nothing.
    EXPECT_TRUE(vm.isAdopting());
    EXPECT_FALSE(vm.needsConfirmation());
    EXPECT_FALSE(vm.canAdopt());
    // Both calls arrive while an adoption is running and must be ignored; the count of 2 files in
    // the message below would show extra work.
    vm.confirmDriveLinks();
    vm.adoptDrive();
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm.showAdoptionSuccess(); }));
    EXPECT_FALSE(vm.isAdopting());
    EXPECT_EQ(vm.alertTitle(), QStringLiteral("Some Files Not Re-linked"));
    // The 2 are a and b. c is named as left out, which is why the title reports a partial result.
    EXPECT_TRUE(vm.alertMessage().startsWith("2 files have been re-linked")) << vm.alertMessage().toStdString();
    EXPECT_TRUE(vm.alertMessage().contains("c.bin"));

    EXPECT_EQ(readAll(rowA.originalPath), a);
    EXPECT_EQ(readAll(rowB.originalPath), b);
    EXPECT_EQ(readAll(rowC.originalPath), QByteArray("mine")) << "the user's file stays";
    const QList<LinkedFile> rows = registryOnDisk();
    // The computer's own rows keep their order, a then c, and b is appended after them, so the
    // indexes below are fixed.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].id, rowA.id);
    EXPECT_EQ(rows[0].destinationPath, drive + "/LF/a.bin");
    EXPECT_EQ(rows[1].destinationPath, rowC.destinationPath) << "unchanged";
    EXPECT_EQ(rows[2].id, rowB.id);
    EXPECT_EQ(rows[2].destinationPath, drive + "/LF/b.bin");

    // A second adoption finds everything in place.
    ASSERT_TRUE(QFile::remove(rowC.originalPath));
    // The wait below looks at this same flag. Left set from the first adoption, it would end the
    // wait before the second had done anything.
    vm.setShowAdoptionSuccess(false);
    vm.adoptDrive();
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm.showAdoptionSuccess(); }));
    EXPECT_EQ(vm.alertTitle(), QStringLiteral("Drive Adopted!"));
    // With the user's file removed, c can now be linked: that is the 1, and a and b are the 2
    // already in place.
    EXPECT_EQ(vm.alertMessage(), QStringLiteral("1 file has been successfully re-linked to this computer. 2 already linked."));
}

// The list on a drive is input from elsewhere, so each row's original path decides whether a link
// may be offered there. The cases cover places that must be refused and one ordinary place that is
// offered.
TEST(Adoption, ACraftedDriveListPlantsNothingUnaskedAndNothingOutsideTheHomesOwnFolders)
{
    kvtest::TempHome home;
    QTemporaryDir driveDir, elsewhere;
    const QString drive = driveDir.path();
    QDir().mkpath(drive + "/.Kestrelvault");
    QDir().mkpath(drive + "/LF");
    // Created beforehand, so the refusal of the autostart path can't be put down to a missing
    // folder.
    QDir().mkpath(home.path() + "/.config/autostart");
    QDir().mkpath(home.path() + "/Docs");
    struct Case {
        QString original;
        bool offered;
    };
    const QList<Case> cases = {
        {home.path() + "/.config/autostart/x.desktop", false},   // runs at the next log-in
        {home.path() + "/.bash_aliases", false},                 // a dot-file
        {elsewhere.path() + "/planted", false},                  // outside the home folder
        {home.path() + "/NoSuchFolder/deep/x.txt", false},       // its folder does not exist
        {home.path() + "/Docs/ok.bin", true},
    };
    QList<LinkedFile> rows;
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("item%1").arg(n++);
        // Each row gets a real copy of matching name and size, so nothing but the original path
        // can cause a refusal. `n` was already raised above: item0 has 1001 bytes and seed 1.
        const QByteArray data = randomBytes(1000 + n, quint32(n));
        QFile f(drive + "/LF/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        rows << row(name, c.original, "/Volumes/Evil/LF/" + name, data.size());
    }
    // A link on the drive that leads off it is no copy of anything.
    ASSERT_TRUE(QFile::link(home.path() + "/Docs", drive + "/LF/item9"));
    // Its original path lies in Docs, an acceptable place, so only the link found on the drive can
    // be the reason for refusing it.
    rows << row("item9", home.path() + "/Docs/item9", "/Volumes/Evil/LF/item9", 0);
    {
        QFile f(drive + "/.Kestrelvault/" + LinkRegistryStore::fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::encodeRegistry(rows));
    }
    auto plantedNothing = [&] {
        // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
        for (const Case& c : cases)
            if (!c.offered && (QFileInfo(c.original).isSymLink() || QFileInfo::exists(c.original)))
                return false;
        // The missing parent folder must not have been created to make room for the link.
        return !QFileInfo::exists(home.path() + "/NoSuchFolder");
    };

    // Cancelling comes first because it leaves the home unchanged. After the confirmed pass ok.bin
    // is already linked, and there would be nothing left to offer. Each pass makes its own service
    // and view model.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        LinkService links;
        kv::DriveManager drives;
        kv::DisasterRecoveryViewModel vm{{&links, &drives}, nullptr};
        vm.setSelectedDrive(drive);
        vm.adoptDrive();
        ASSERT_TRUE(kvtest::waitUntil([&] { return vm.needsConfirmation(); }));
        EXPECT_EQ(vm.pendingLinkPaths(), QStringList{"~/Docs/ok.bin"});
        // The four refused cases plus item9 make 5; ok.bin is the one row left to offer.
        EXPECT_EQ(vm.refusedDriveRows().size(), 5) << vm.refusedDriveRows().join('\n').toStdString();
        // While an offer waits for an answer, a new adoption can't be started.
        EXPECT_FALSE(vm.canAdopt());
        EXPECT_FALSE(QFileInfo(home.path() + "/Docs/ok.bin").isSymLink()) << "nothing before the user confirms";
        EXPECT_TRUE(plantedNothing());
        if (confirm)
            vm.confirmDriveLinks();
        else
            vm.cancelDriveLinks();
        ASSERT_TRUE(kvtest::waitUntil([&] { return vm.showAdoptionSuccess(); }));
        // The title is the same for both answers, since the refused rows are left out either way.
        EXPECT_EQ(vm.alertTitle(), QStringLiteral("Some Files Not Re-linked"));
        EXPECT_TRUE(vm.alertMessage().contains("item0")) << vm.alertMessage().toStdString();
        EXPECT_TRUE(plantedNothing());
        EXPECT_EQ(QFileInfo(home.path() + "/Docs/ok.bin").isSymLink(), confirm);
        EXPECT_FALSE(QFileInfo(home.path() + "/Docs/item9").isSymLink());
    }
    // Names are numbered from 0, so the fifth case, ok.bin, has its copy in item4.
    EXPECT_EQ(QFileInfo(home.path() + "/Docs/ok.bin").symLinkTarget(), drive + "/LF/item4");
}

// A drive's list is whatever its writer made it: one of gigabytes (sparse, so
// it costs the drive nothing) is refused by its size before a byte is read,
// and the adoption tells the user why the drive's own rows were left out.
TEST(Adoption, AnOversizedDriveListIsRefusedUnreadAndTheUserIsTold)
{
    kvtest::TempHome home;
    QTemporaryDir driveDir;
    const QString drive = driveDir.path();
    QDir().mkpath(drive + "/.Kestrelvault");
    {
        QFile f(drive + "/.Kestrelvault/" + LinkRegistryStore::fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One real byte that could begin a JSON array, so the file is not just empty space and the
        // refusal has to rest on its size.
        f.write("[");
        // 6 << 30 is 6,442,450,944 bytes, the 6.44 GB in the message below. The cast comes before
        // the shift because the result doesn't fit in a 32-bit int.
        if (!f.resize(qint64(6) << 30))
            GTEST_SKIP() << "this file system cannot hold a sparse file of 6 GB";
    }
    // Asked directly first, so that the exact error text is at hand to look for in the alert shown
    // to the user.
    const auto rows = kv::DriveAdoption::rowsOnDrive(drive);
    ASSERT_FALSE(rows.ok());
    EXPECT_TRUE(rows.error().contains("The file is too large (6.44 GB;")) << rows.error().toStdString();
    EXPECT_TRUE(rows.error().contains(".Kestrelvault/link_registry.json")) << rows.error().toStdString();

    LinkService links;
    kv::DriveManager drives;
    kv::DisasterRecoveryViewModel vm{{&links, &drives}, nullptr};
    vm.setSelectedDrive(drive);
    vm.adoptDrive();
    // With no readable rows there is nothing to offer, so the adoption goes on to its result
    // without a confirmation step.
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm.showAdoptionSuccess(); }));
    EXPECT_EQ(vm.alertTitle(), QStringLiteral("Some Files Not Re-linked"));
    EXPECT_TRUE(vm.alertMessage().contains(rows.error())) << vm.alertMessage().toStdString();
}

// ---- Leftovers of operations cut short

TEST(Leftovers, AWriteProbeLeftByAKillGoesAtTheNextStart)
{
    kvtest::TempHome home;
    kvtest::TmpfsMount drive;
    REQUIRE_TMPFS(drive);
    // The helper is killed on first reaching the point after the probe file was written, so it
    // never gets to remove the file itself.
    const kvtest::HelperRun helper = kvtest::runHelper("probe.written", 1, {"probe", drive.path()});
    ASSERT_TRUE(helper.killed);
    // Makes sure the probe really is there; otherwise the empty drive checked below would prove
    // nothing.
    ASSERT_EQ(QDir(drive.path()).entryList({".kestrelvault_test_*"}, QDir::Files | QDir::Hidden).size(), 1);
    kv::JournalRecord::removeLeftovers();
    // Lists entries of every kind, hidden ones included, so the drive has to be entirely empty and
    // not merely free of probe files.
    EXPECT_EQ(QDir(drive.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
}

// A clean-up that can't reach its drive must keep the journal record, so that a later start can
// still finish the job. The test goes through two starts, one without the drive and one with it.
TEST(Leftovers, APartialCopyOnADriveThatWasAwayGoesOnceItIsBack)
{
    kvtest::TempHome home;
    kvtest::TmpfsMount drive("16m");
    REQUIRE_TMPFS(drive);
    const QString item = home.mkdir("Album");
    for (int i = 0; i < 3; ++i)
        home.writeFile(QStringLiteral("Album/%1.jpg").arg(i), randomBytes(50'000, quint32(i + 1)));
    const auto before = snapshot(item);
    QDir().mkpath(drive.path() + "/Photos");
    // Killed at the second copy.file, with three pictures to copy, so the move stops partway and
    // leaves one entry in Photos.
    ASSERT_TRUE(kvtest::runHelper("copy.file", 2, {"folder-move", item, drive.path() + "/Photos"}).killed);
    auto partials = [&] {
        return QDir(drive.path() + "/Photos").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    ASSERT_EQ(partials().size(), 1);
    {
        // The drive is away at the next start: its mount point holds another file system.
        kvtest::TmpfsMount away("1m", {}, drive.path());
        // Mounted over the drive's own path, this file system hides the drive. When the block ends
        // it is unmounted and the drive shows again with its contents unchanged.
        ASSERT_TRUE(away.ok());
        kv::recoverInterruptedFolderMoves();
        // Finds a different file system at the recorded place. It must not take the missing copy
        // for a finished clean-up, or the call after the block would have no record to work from.
        kv::JournalRecord::removeLeftovers();
        EXPECT_EQ(snapshot(item), before) << "the item is in its place";
    }
    ASSERT_EQ(partials().size(), 1) << "the drive is back with the partial copy";
    kv::JournalRecord::removeLeftovers();   // the start after
    EXPECT_EQ(partials(), QStringList());
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
}

// ---- Drives coming and going

TEST(DrivesFollowMounts, ADriveAppearsWhenMountedAndGoesWhenUnmounted)
{
    kvtest::TempHome home;
    kv::DriveManager& manager = kv::DriveManager::shared();
    // Created before the drive is mounted, so the drive can reach its list only through a later
    // update.
    kv::ExternalDrivesViewModel screen;
    auto drive = std::make_unique<LoopDrive>("Watched");
    REQUIRE_LOOP_DRIVE(*drive);
    const QString path = drive->path();
    auto onScreen = [&] {
        for (const kv::DriveInfo& d : screen.drives())
            if (d.path == path)
                return true;
        return false;
    };
    // The manager is waited for first and the open screen second, so a failure tells which of the
    // two missed the mount.
    ASSERT_TRUE(kvtest::waitUntil([&] { return manager.connectedDrives().contains(path); }));
    ASSERT_TRUE(kvtest::waitUntil(onScreen)) << "the open screen lists it without a refresh";
    for (const kv::DriveInfo& d : screen.drives())
        if (d.path == path) {
            EXPECT_EQ(d.name, QStringLiteral("Watched"));
            EXPECT_TRUE(d.isWritable);
            EXPECT_GT(d.totalSpace, 0);
        }
    // Finding out whether a drive is writable involves a probe file; neither that nor any other
    // file may remain.
    EXPECT_EQ(workingCopies(path) + filesBelow(path), QStringList()) << "the write probe leaves nothing";

    // Destroying the loop drive unmounts it, and `path` was copied earlier because the object
    // can't be asked any more.
    drive.reset();
    EXPECT_TRUE(kvtest::waitUntil([&] { return !manager.connectedDrives().contains(path); }));
    EXPECT_TRUE(kvtest::waitUntil([&] { return !onScreen(); }));
}

TEST(DrivesFollowMounts, AReadOnlyDriveIsListedAsNotWritable)
{
    LoopDrive drive("Locked");
    REQUIRE_LOOP_DRIVE(drive);
    // Remounting changes the flags of the existing mount, so source and file system type are not
    // needed and are passed as null.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(drive.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // Without this flag the loop would pass just as well if the drive were missing from the list.
    bool found = false;
    for (const kv::DriveInfo& d : kv::ExternalDrives::listAttachedDrives())
        if (d.path == drive.path()) {
            found = true;
            EXPECT_FALSE(d.isWritable);
        }
    EXPECT_TRUE(found);
}

} // namespace
