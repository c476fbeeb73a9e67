/*
 * Drives the Big Files, Duplicate Finder and System Junk screen models without any windows,
 * against real files in a temporary home, and checks texts, lists, signals and what is left on the
 * disk. Two fixtures build the services and a screen on top of them, and their helpers start a
 * scan or a move and then run the event loop until its signal lands. Most cases scan first, since
 * rows are addressed by the ids a scan gave them, and then change the disk behind the screen's
 * back or ask for an action. Demo mode and saved filters live in process-wide settings, so the
 * fixtures switch demo mode off after each case.
 */
#include "Cleanup/CleanupViewModel.h"
#include "Services/DiskService.h"
#include "Services/PermissionService.h"
#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Format/ByteFormat.h"
#include "Linking/LinkService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"
#include "Files/FaultHook.h"
#include "Platform/UserDefaults.h"
#include "Scanners/BigFileScannerViewModel.h"
#include "Scanners/DuplicateScannerViewModel.h"
#include "Scanners/DuplicateService.h"
#include "ScannerFixture.h"
#include "support/Immutable.h"
#include "support/ListedSwaps.h"
#include "support/QmlTestSupport.h"
#include "Platform/SettingsKeys.h"

#include <QSignalSpy>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <set>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace kv;

namespace {

// Equal to the screen's default minimum of "100 MB", counted in decimal bytes. A file of exactly
// this size must be listed: several cases create files with no byte to spare and expect their
// rows.
constexpr qint64 kBigFileMin = 100'000'000;

// The screen's methods take a row's id as text without braces, so ids pass through here before
// they are handed over.
QString idOf(const BigFile& f) { return f.id.toString(QUuid::WithoutBraces); }

// Counts the posts that ask every disk figure to be measured again.
struct DiskUsagePosts {
    // Registered as the observer's context. Being a QObject it also makes the struct impossible to
    // copy, which matters because the callback captures `this` and counts into this very instance.
    QObject context;
    int count = 0;
    DiskUsagePosts()
    {
        NotificationCenter::defaultCenter().addObserver(Notifications::diskUsageChanged, &context,
                                                        [this](const QVariant&) { ++count; });
    }
};

// Returns a pointer into the list it was given, or null when no row has that name. The pointer
// must not outlive the list, so callers use it within the same expression or copy the record out.
const BigFile* byName(const QList<BigFile>& files, const QString& name)
{
    for (const BigFile& f : files) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

// Member order matters: the home exists before the services, and the screen, which holds pointers
// to the services, is built after them and destroyed before them.
class BigFilesScreenTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    LinkService links;
    DuplicateService duplicates;
    PermissionService permissions;
    SessionStatsService stats;
    BigFileScannerViewModel vm{{&links, &duplicates, &permissions, &stats}, nullptr};
    QSet<QString> linked;
    void SetUp() override
    {
        vm.demoPauseMs = 10;
        // Reads `linked` at the time of the call, so a case can fill the set after SetUp and have
        // its next scan see it.
        vm.linkedPaths = [this] { return linked; };
    }
    // gtest runs TearDown even after a failed ASSERT, so a case that stops halfway with demo data
    // on does not pass it to the next one.
    void TearDown() override { UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off")); }
    void scan()
    {
        // The spy is attached before the scan starts, so its signal cannot be missed. A failed
        // ASSERT here leaves only this helper; a caller that must stop as well wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        QSignalSpy done(&vm, &BigFileScannerViewModel::scanFinished);
        vm.startScan();
        ASSERT_TRUE(done.wait(10000));
    }
    // Trashing runs on the screen's worker: waits until it has landed.
    template <typename F>
    void trash(F start)
    {
        // QSignalSpy::wait counts only signals that arrive while it waits, so `start` must ask for
        // a move that is taken and lands later. A refused request would run into the timeout,
        // which is why the demo case calls moveToTrash directly.
        QSignalSpy landed(&vm, &BigFileScannerViewModel::trashFinished);
        start();
        ASSERT_TRUE(landed.wait(20000));
        EXPECT_FALSE(vm.isTrashing());
    }
};

TEST_F(BigFilesScreenTest, ANewScreenAndTheMinimumSizeMenu)
{
    EXPECT_EQ(vm.scanPathDisplay(), "~");
    EXPECT_EQ(vm.minSizeText(), "100 MB");
    EXPECT_EQ(vm.sortOrderLabels().value(vm.sortOrderIndex()), "Size (Largest)");
    EXPECT_TRUE(vm.hideLinkedFiles());
    vm.appear();
    EXPECT_FALSE(vm.isScanning());   // real data: nothing starts by itself
    // Sizes are set in decimal gigabytes: 0.5 reads as 500 MB, not 512.
    const std::pair<double, const char*> sizes[] = {{0.5, "500 MB"}, {1, "1 GB"}, {2, "2 GB"}, {10, "10 GB"}};
    for (const auto& [gb, text] : sizes) {
        vm.setMinSizeGB(gb);
        EXPECT_EQ(vm.minSizeText(), text);
    }
    // The folder is handed over as the text of a file URL here, while the Duplicate Finder's
    // fixture hands over a plain path.
    vm.chooseFolder(QUrl::fromLocalFile(home.path() + "/Movies").toString());
    EXPECT_EQ(vm.scanPathDisplay(), "~/Movies");
    EXPECT_FALSE(vm.isScanning());
}

TEST_F(BigFilesScreenTest, LinkedFilesFiltersAndTheSelection)
{
    for (int i = 0; i < 10; ++i)
        kvtest::sparseFile(home, QStringLiteral("Videos/clip-%1.mov").arg(i), kBigFileMin + i);
    linked = {home.path() + "/Videos/clip-3.mov", home.path() + "/Videos/clip-7.mov"};
    scan();
    // Ten files are found and the two linked ones are hidden, which leaves 8 of 10. With hiding
    // off nothing is held back, and the text drops its "Showing" form.
    EXPECT_EQ(vm.countText(), "Showing 8 of 10 files");
    vm.setHideLinkedFiles(false);
    EXPECT_EQ(vm.countText(), "10 files");

    // Select All while a filter hides files selects only the shown ones.
    vm.setFilterText("CLIP-1");
    // The filter ignores case, and with i running from 0 to 9 only clip-1.mov contains the text;
    // an eleventh file, clip-10.mov, would match too.
    ASSERT_EQ(vm.sortedFiles().size(), 1);
    vm.selectAll();
    vm.setFilterText("");
    EXPECT_EQ(vm.selectedCount(), 1);
    EXPECT_EQ(vm.selectionText(), "1 selected of 10 shown");

    const QList<BigFile> files = vm.bigFiles();
    const QString two = idOf(*byName(files, "clip-2.mov"));
    const QString five = idOf(*byName(files, "clip-5.mov"));
    vm.toggleSelection(two);
    // clip-2 joins clip-1 in the selection, so a menu opened on it speaks for both. clip-5 is
    // outside the selection, and its menu speaks for that file alone.
    EXPECT_EQ(vm.trashMenuTitle(two), "Move 2 Items to Trash");
    EXPECT_EQ(vm.moveMenuTitle(two), "Move 2 Items to Folder...");
    EXPECT_EQ(vm.linkMenuTitle(two), "Tetherfold™ 2 Items...");
    EXPECT_EQ(vm.trashMenuTitle(five), "Move to Trash");
    vm.markBackedUp(five);
    EXPECT_EQ(vm.trashMenuTitle(five), "Move to Trash (✓ Backed Up)");
    EXPECT_EQ(vm.trashTip(five), "Safe to delete - you dragged this file");

    vm.setShowSelectedOnly(true);
    // clip-1 and clip-2 are still the selection: marking clip-5 as backed up did not select it.
    EXPECT_EQ(vm.sortedFiles().size(), 2);
    scan();   // a new scan forgets the selection and the drag marks
    EXPECT_EQ(vm.selectedCount(), 0);
    EXPECT_EQ(vm.backedUpCount(), 0);
}

// The developer-files switch is the duplicate finder's, as the screen was
// given it, and it is read when a scan starts.
TEST_F(BigFilesScreenTest, DeveloperFilesFollowTheDuplicateFindersSwitch)
{
    kvtest::sparseFile(home, "Code/node_modules/pack.bin", kBigFileMin);
    kvtest::sparseFile(home, "Code/movie.mov", kBigFileMin);
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        duplicates.setShowDeveloperFiles(shown);
        scan();
        // Both files are large enough, so the switch alone decides whether pack.bin, under
        // node_modules, is listed. The movie must show either way.
        EXPECT_EQ(vm.bigFiles().size(), shown ? 2 : 1);
        EXPECT_NE(byName(vm.bigFiles(), "movie.mov"), nullptr);
    }
}

TEST_F(BigFilesScreenTest, TrashingOneFileAndASelection)
{
    for (const char* f : {"a.bin", "b.bin", "c.bin", "d.bin"})
        kvtest::sparseFile(home, QString("Big/") + f, kBigFileMin);
    scan();
    ASSERT_EQ(vm.bigFiles().size(), 4);
    // A copy of the list, so files[1] still means b.bin once a.bin's row is gone. The four sizes
    // are equal, and the checks below count on the rows coming in the order a to d.
    const QList<BigFile> files = vm.bigFiles();
    // Created after the scan, so the count starts from zero at the first move.
    DiskUsagePosts posts;

    trash([&] { vm.moveToTrash(idOf(files[0])); });
    EXPECT_EQ(vm.bigFiles().size(), 3);
    EXPECT_TRUE(QFile::exists(Paths::homeTrashFiles() + "/a.bin"));
    EXPECT_EQ(posts.count, 1);

    // A file that can no longer be trashed: the alert names it, the row
    // stays, and nothing is left for the administrator to delete.
    QFile::remove(files[1].path);
    // The signal's second argument is the alert's text and its third tells whether removal as
    // administrator is offered.
    QSignalSpy failed(&vm, &BigFileScannerViewModel::trashFailed);
    trash([&] { vm.moveToTrash(idOf(files[1])); });
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed[0][1].toString().startsWith("'b.bin' couldn't be moved to Trash.\n\nReason: "));
    EXPECT_FALSE(failed[0][2].toBool());
    EXPECT_EQ(vm.bigFiles().size(), 3);
    EXPECT_EQ(posts.count, 1);   // nothing left the disk

    // The selection: one alert for the batch, the selection emptied.
    vm.toggleSelection(idOf(files[1]));
    // b.bin is already selected and already missing from the disk, so the batch of three has to
    // carry on past a failure: c.bin and d.bin go, b.bin is reported and keeps its row.
    vm.toggleSelection(idOf(files[2]));
    vm.toggleSelection(idOf(files[3]));
    QSignalSpy batch(&vm, &BigFileScannerViewModel::batchTrashFailed);
    trash([&] { vm.trashSelected(); });
    ASSERT_EQ(batch.count(), 1);
    EXPECT_EQ(batch[0][0].toString(), "Some Files Couldn't Be Deleted");
    EXPECT_TRUE(batch[0][1].toString().startsWith("Deleted 2 files, but 1 failed:\n\n• b.bin: "));
    EXPECT_EQ(vm.selectedCount(), 0);
    EXPECT_EQ(vm.bigFiles().size(), 1);
    EXPECT_EQ(posts.count, 2);   // one for the whole batch
    // One file from the single move and two from the batch make 3 files and 300,000,000 bytes; the
    // two failed attempts on b.bin add nothing.
    EXPECT_EQ(stats.filesDeleted(), 3);
    EXPECT_EQ(stats.bytesFreed(), 3 * kBigFileMin);
}

// Deleting for good as administrator answers only a refusal of rights over
// the file. A name the Trash cannot record (250 bytes: its record's name
// would be too long) is told as such, with no such offer.
TEST_F(BigFilesScreenTest, AdminRemovalIsOfferedOnlyForARefusalOfRights)
{
    // Each é takes two bytes in UTF-8, so 123 of them and ".bin" make 246 + 4 = 250 bytes. That
    // still fits the usual limit of 255 bytes for a file name, but leaves only five for whatever a
    // record's name adds.
    const QString longName = QString(123, QChar(0xE9)) + ".bin";
    ASSERT_EQ(longName.toUtf8().size(), 250);
    kvtest::sparseFile(home, "Big/" + longName, kBigFileMin);
    kvtest::sparseFile(home, "Held/held.bin", kBigFileMin);
    // Taking a file out of a folder changes the folder, not the file, so it is the folder that is
    // made to refuse.
    const QString held = home.path() + "/Held";
    // Root's rights reach past a folder's modes, not past its immutable flag.
    const bool refused = ::geteuid() == 0 ? kvtest::setImmutable(held, true)
                                          : QFile::setPermissions(held, QFile::ReadOwner | QFile::ExeOwner);
    if (!refused)
        GTEST_SKIP() << "cannot make a folder refuse to let its files go here";
    scan();
    ASSERT_EQ(vm.bigFiles().size(), 2);

    // What the alert must say for a file, and whether it may offer administrator rights.
    struct Case {
        QString name;
        bool offered;
        QString says;
    };
    for (const Case& c : {Case{longName, false, "its name is too long for the Trash to keep a record of it"},
                          Case{"held.bin", true, "\n\nWould you like to try deleting with admin rights?"}}) {
        SCOPED_TRACE(c.name.toStdString());
        QSignalSpy failed(&vm, &BigFileScannerViewModel::trashFailed);
        trash([&] { vm.moveToTrash(idOf(*byName(vm.bigFiles(), c.name))); });
        ASSERT_EQ(failed.count(), 1);
        const QString message = failed[0][1].toString();
        EXPECT_EQ(failed[0][2].toBool(), c.offered);
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
        // The word must appear exactly when the offer is made, so the text and the flag cannot
        // drift apart.
        EXPECT_EQ(message.contains("admin"), c.offered) << message.toStdString();
    }
    EXPECT_EQ(vm.bigFiles().size(), 2);
    // The folder gets its rights back in the same way they were taken: the flag for root, the
    // modes for anyone else. Left as it was, its contents could not be removed afterwards.
    if (::geteuid() == 0)
        kvtest::setImmutable(held, false);
    else
        QFile::setPermissions(held, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Trashed together, the batch's alert holds no tip about admin rights.
    vm.toggleSelection(idOf(*byName(vm.bigFiles(), longName)));
    QSignalSpy batch(&vm, &BigFileScannerViewModel::batchTrashFailed);
    trash([&] { vm.trashSelected(); });
    ASSERT_EQ(batch.count(), 1);
    EXPECT_FALSE(batch[0][1].toString().contains("admin")) << batch[0][1].toString().toStdString();
}

// The password was asked for, so a failed removal is told with its reason
// (the screen shows it), and the row stays.
TEST_F(BigFilesScreenTest, AFailedAdminRemovalCarriesItsReason)
{
    kvtest::sparseFile(home, "Big/locked.bin", kBigFileMin);
    scan();
    ASSERT_EQ(vm.bigFiles().size(), 1);
    // The function passed in stands where a command would be run: it starts nothing and reports a
    // process that started and ended with code 1. The case therefore needs no password and deletes
    // nothing.
    const PermissionService refusing(
        [](const QString&, const QStringList&) {
            ProcessResult r;
            r.started = true;
            r.exitCode = 1;
            r.standardError = "rm: cannot remove 'locked.bin': Read-only file system\n";
            return r;
        },
        QStringLiteral("/bin/true"), AdminRemoval::Account{::getuid(), home.path()});
    // The fixture's screen is tied to the ordinary permission service, so a second screen is built
    // around the refusing one. It is declared after that service and so is destroyed before it.
    BigFileScannerViewModel screen{{&links, &duplicates, &refusing, &stats}, nullptr};
    screen.linkedPaths = [] { return QSet<QString>(); };
    QSignalSpy done(&screen, &BigFileScannerViewModel::scanFinished);
    screen.startScan();
    ASSERT_TRUE(done.wait(10000));
    QSignalSpy finished(&screen, &BigFileScannerViewModel::adminRemovalFinished);
    screen.deleteWithAdminRights(idOf(screen.bigFiles().first()));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished[0][1].toBool());
    const QString message = finished[0][2].toString();
    EXPECT_TRUE(message.startsWith("'locked.bin' couldn't be deleted with admin rights.\n\nReason: ")) << message.toStdString();
    // Being longer than the fixed opening proves that a reason follows, without tying the case to
    // its wording.
    EXPECT_GT(message.size(), QString("'locked.bin' couldn't be deleted with admin rights.\n\nReason: ").size());
    EXPECT_EQ(screen.bigFiles().size(), 1);
}

TEST_F(BigFilesScreenTest, ANameThatIsNotUtf8IsListedAndTrashed)
{
    const QByteArray folder = Paths::toNative(home.mkdir("Latin"));
    // The hex escape ends at the dot, because a dot is not a hex digit; a letter from a to f right
    // after it would be read as part of the escape.
    const QByteArray name = folder + "/caf\xe9.bin";   // Latin-1, not UTF-8
    // The file is made with system calls on raw bytes, since the lone byte E9 is not valid UTF-8
    // and `sparseFile` takes its name as a QString. ftruncate then gives it its size without
    // writing data.
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kBigFileMin), 0);
    ::close(fd);
    scan();
    ASSERT_EQ(vm.bigFiles().size(), 1);
    // Turning the listed path back into bytes must give the very name on disk; one replaced
    // character and the move below would look for a file that does not exist.
    EXPECT_EQ(Paths::toNative(vm.bigFiles()[0].path), name);
    trash([&] { vm.moveToTrash(idOf(vm.bigFiles()[0])); });
    EXPECT_FALSE(vm.hasFiles());
    EXPECT_NE(::access(name.constData(), F_OK), 0);
}

TEST_F(BigFilesScreenTest, MovingToAFolderNeverReplacesAFile)
{
    kvtest::sparseFile(home, "Big/keep.bin", kBigFileMin);
    kvtest::sparseFile(home, "Big/go.bin", kBigFileMin);
    const QString dest = home.mkdir("Archive");
    // The same name as one of the two files to be moved, with other content, so that a replacement
    // would show.
    home.writeFile("Archive/keep.bin", QByteArray("already here"));
    scan();
    vm.selectAll();
    QSignalSpy asked(&vm, &BigFileScannerViewModel::moveDestinationRequested);
    // A move takes two steps: the request settles which rows are meant and asks for a folder, and
    // moveTo then acts on them with the folder chosen.
    vm.requestMoveSelected();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toString(), "Choose a destination folder for 2 items");
    QSignalSpy moved(&vm, &BigFileScannerViewModel::moveFinished);
    vm.moveTo(dest);
    // moveFinished comes once per file, refused or not, so two files mean two signals before the
    // results can be checked.
    ASSERT_TRUE(kvtest::waitUntil([&] { return moved.count() == 2; }));
    EXPECT_EQ(vm.bigFiles().size(), 1);
    EXPECT_EQ(vm.bigFiles()[0].name, "keep.bin");
    QFile kept(dest + "/keep.bin");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "already here");
    EXPECT_TRUE(QFile::exists(dest + "/go.bin"));
    EXPECT_EQ(BigFileScannerViewModel::movePanelMessage(1), "Choose a destination folder for 1 item");
}

// The reported case: Big Files listed ~/Downloads/huge.bin, then Downloads
// became a link to another folder holding a huge.bin. Trashing the row,
// moving it to a folder and deleting it as administrator are each refused
// and told; neither file is touched and the row stays.
TEST_F(BigFilesScreenTest, AFileWhoseFolderBecameALinkIsLeftAloneAndTold)
{
    // The order makes the case: the scene is laid out first, the scan lists the real file, and
    // only then is the folder swapped for a link. Swapped earlier, the scan would never have
    // listed the original path through a real folder.
    kvtest::SwapScene scene(home, "Downloads", "huge.bin", kBigFileMin);
    scan();
    ASSERT_EQ(vm.bigFiles().size(), 1);
    const QString id = idOf(vm.bigFiles()[0]);
    scene.apply(kvtest::Swap::folderToLink);
    // Run after each of the three actions, so that a later one cannot hide what an earlier one did
    // to the files, the Trash or the row.
    const auto refusedAndUntouched = [&](const QString& message) {
        EXPECT_TRUE(message.contains("“huge.bin”") && message.contains("moved or replaced by a link"))
            << message.toStdString();
        EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
        EXPECT_TRUE(QDir(Paths::homeTrashFiles()).isEmpty());
        EXPECT_EQ(vm.bigFiles().size(), 1);
    };

    // Two spies, because the signal used matters as much as the refusal: even for a single file it
    // must come through batchTrashFailed, while trashFailed, which carries the administrator
    // offer, stays silent.
    QSignalSpy refused(&vm, &BigFileScannerViewModel::batchTrashFailed);
    QSignalSpy adminOffered(&vm, &BigFileScannerViewModel::trashFailed);
    trash([&] { vm.moveToTrash(id); });
    ASSERT_EQ(refused.count(), 1);
    refusedAndUntouched(refused[0][1].toString());
    EXPECT_EQ(adminOffered.count(), 0) << "deleting the path as administrator would reach the other file";

    const QString dest = home.mkdir("Archive");
    QSignalSpy moved(&vm, &BigFileScannerViewModel::moveFinished);
    QSignalSpy moveFailed(&vm, &BigFileScannerViewModel::moveFailed);
    vm.requestMove(id);
    vm.moveTo(dest);
    ASSERT_TRUE(kvtest::waitUntil([&] { return moved.count() == 1; }));
    // A refused move still finishes, with false, and its reason comes separately through
    // moveFailed.
    EXPECT_FALSE(moved[0][1].toBool());
    ASSERT_EQ(moveFailed.count(), 1);
    refusedAndUntouched(moveFailed[0][0].toString());
    EXPECT_TRUE(QDir(dest).isEmpty());

    QSignalSpy admin(&vm, &BigFileScannerViewModel::adminRemovalFinished);
    vm.deleteWithAdminRights(id);
    ASSERT_TRUE(admin.wait(10000));
    EXPECT_FALSE(admin[0][1].toBool());
    refusedAndUntouched(admin[0][2].toString());
}

// A file moved to a folder may have left this drive: the dashboard's disk
// figures are measured again, as after a move from System Junk.
TEST_F(BigFilesScreenTest, AMoveToAFolderRefreshesTheDashboard)
{
    kvtest::sparseFile(home, "Big/go.bin", kMin);
    const QString dest = home.mkdir("Archive");
    scan();
    // Nothing here links the dashboard to the screen or asks it to refresh; it has to learn of the
    // move by itself.
    DiskService dashboard;
    dashboard.refreshCoalesceMs = 0;
    QSignalSpy refreshes(&dashboard, &DiskService::fetchFinished);
    QSignalSpy moved(&vm, &BigFileScannerViewModel::moveFinished);
    vm.requestMove(idOf(vm.bigFiles()[0]));
    vm.moveTo(dest);
    ASSERT_TRUE(kvtest::waitUntil([&] { return moved.count() == 1; }));
    EXPECT_TRUE(moved[0][1].toBool());
    EXPECT_TRUE(kvtest::waitUntil([&] { return refreshes.count() >= 1; })) << "the dashboard never heard of the move";
    EXPECT_TRUE(dashboard.hasDiskInfo());
}

TEST_F(BigFilesScreenTest, ARenamedFileComesBackAtTheEndAsANewRecord)
{
    kvtest::sparseFile(home, "Big/a.bin", kBigFileMin);
    kvtest::sparseFile(home, "Big/b.bin", kBigFileMin + 1);
    scan();
    // Copied out of the list, because the old id is needed after the row has been replaced.
    const BigFile a = *byName(vm.bigFiles(), "a.bin");
    vm.toggleSelection(idOf(a));
    // The file is renamed on disk before the screen is told, since the screen reads the new path
    // to build the row and drops the row when it cannot.
    ASSERT_TRUE(QFile::rename(a.path, home.path() + "/Big/z.bin"));
    vm.renamed(idOf(a), home.path() + "/Big/z.bin");
    ASSERT_EQ(vm.bigFiles().size(), 2);
    EXPECT_EQ(vm.bigFiles().last().name, "z.bin");
    // A new id also explains the next check: the selection was made under the old id and does not
    // carry over.
    EXPECT_NE(vm.bigFiles().last().id, a.id);
    EXPECT_FALSE(vm.isSelected(idOf(vm.bigFiles().last())));
    vm.renamed(idOf(vm.bigFiles().last()), home.path() + "/Big/gone.bin");   // unreadable: the row goes
    EXPECT_EQ(vm.bigFiles().size(), 1);
}

TEST_F(BigFilesScreenTest, TheDuplicateFindersDeveloperSwitchCountsHereToo)
{
    kvtest::sparseFile(home, "Code/app/node_modules/big.bin", kBigFileMin);
    scan();
    EXPECT_FALSE(vm.hasFiles());
    duplicates.setShowDeveloperFiles(true);
    scan();
    // Switched back before the count is checked: the row stays, because the switch matters when a
    // scan starts and not to a list already made.
    duplicates.setShowDeveloperFiles(false);
    EXPECT_EQ(vm.bigFiles().size(), 1);
}

TEST_F(BigFilesScreenTest, DemoDataListsTheProfilesLargeEntries)
{
    DemoDataService::shared().setDemoModeType("silicon");
    QSignalSpy done(&vm, &BigFileScannerViewModel::scanFinished);
    ASSERT_TRUE(done.wait(20000));   // the switch itself starts a scan
    QStringList expected;
    for (const DemoFile& d : DemoDataService::shared().profile().rootFileSystem) {
        // Strictly more than 500,000,000 bytes, so an entry of exactly that size is not expected.
        // The names are gathered in the profile's order, and the comparison below checks that
        // order too.
        if (d.name != "Sys_Overhead" && d.size > 500'000'000)
            expected << d.name;
    }
    QStringList got;
    for (const BigFile& f : vm.bigFiles())
        got << f.name;
    EXPECT_EQ(got, expected);
    // Two empty lists would also compare equal, so the list must be shown to hold something.
    EXPECT_FALSE(got.isEmpty());
    vm.moveToTrash(idOf(vm.bigFiles()[0]));   // refused: nothing changes
    EXPECT_FALSE(vm.isTrashing());
    EXPECT_EQ(vm.bigFiles().size(), expected.size());

    // The persona's rows, and their trash buttons, go with demo data.
    DemoDataService::shared().setDemoModeType("off");
    // The user had run no scan before demo data came on, so there is nothing to bring back and the
    // screen returns to its unscanned state.
    EXPECT_TRUE(vm.bigFiles().isEmpty());
    EXPECT_FALSE(vm.hasScanned());
}

// The user's own scan comes back, with its marks, once demo data stops.
TEST_F(BigFilesScreenTest, DemoDataEndingBringsBackTheUsersOwnFiles)
{
    kvtest::sparseFile(home, "Videos/own.mov", kBigFileMin);
    // Without a finished scan of the user's own there would be nothing to set aside, so a failure
    // inside the helper ends the case here.
    ASSERT_NO_FATAL_FAILURE(scan());
    ASSERT_EQ(vm.bigFiles().size(), 1);
    vm.toggleSelection(idOf(vm.bigFiles()[0]));
    // One spy serves both persona switches, since each wait needs a fresh signal.
    QSignalSpy done(&vm, &BigFileScannerViewModel::scanFinished);
    DemoDataService::shared().setDemoModeType("silicon");
    ASSERT_TRUE(done.wait(20000));
    ASSERT_NE(vm.bigFiles().value(0).name, "own.mov");
    // Another persona meanwhile changes nothing of what comes back.
    DemoDataService::shared().setDemoModeType("intel");
    ASSERT_TRUE(done.wait(20000));

    DemoDataService::shared().setDemoModeType("off");
    // Checked without waiting: the user's rows must be back as soon as the switch returns, from
    // what was kept and not from a new scan.
    ASSERT_EQ(vm.bigFiles().size(), 1);
    EXPECT_EQ(vm.bigFiles()[0].name, "own.mov");
    EXPECT_TRUE(vm.hasScanned());
    EXPECT_EQ(vm.selectedCount(), 1);
    EXPECT_FALSE(vm.isScanning());
}

// The Duplicate Finder

QStringList firstNames(const QList<DuplicateGroup>& groups)
{
    QStringList out;
    for (const DuplicateGroup& g : groups)
        out << g.files.first().path.mid(g.files.first().path.lastIndexOf('/') + 1);
    return out;
}

// The screen is declared after the service it follows and so is destroyed first. The service
// counts into this fixture's own stats object.
class DuplicateScreenTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    SessionStatsService stats;   // what this case's service counts, from nothing
    DuplicateService service{{&stats}, nullptr};
    DuplicateScannerViewModel vm;
    void SetUp() override
    {
        vm.setService(&service);
        vm.chooseFolder(home.path() + "/Downloads");
    }
    void TearDown() override { UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off")); }
    // Copies of one content (zeros, no room taken); the first name is the newest.
    void copies(const QStringList& names, qint64 size)
    {
        // Files made this way hold nothing but zeros, so two sets of the same size would be found
        // as one group. Every set within a case needs a size of its own.
        for (qsizetype i = 0; i < names.size(); ++i)
            kvtest::setAge(kvtest::sparseFile(home, "Downloads/" + names[i], size), i == 0 ? 1 : 2);
    }
    void scan()
    {
        QSignalSpy done(&service, &DuplicateService::scanFinished);
        vm.startScan();
        ASSERT_TRUE(done.wait(10000));
    }
};

TEST_F(DuplicateScreenTest, NameFilterAndOrders)
{
    copies({"movie.mov", "movie copy.mov"}, 3'000'000);                  // Video, 3,000,000 wasted
    copies({"IMG_0042.JPG", "Copy of IMG_0042.JPG"}, 10'000'000);       // Image, 10,000,000
    // One byte more than the movies keeps the archives from joining their group. Three spare
    // copies waste 3 × 3,000,001 = 9,000,003 bytes, just under the 10,000,000 of the image pair.
    copies({"a.zip", "b.zip", "c.zip", "d.zip"}, 3'000'001);            // Archive, 9,000,003
    copies({"photo.png", "photo2.png"}, 5'000'000);                     // Image, 5,000,000
    EXPECT_EQ(vm.idleText(), "Select a folder and scan for duplicates");
    scan();
    EXPECT_EQ(vm.minSizeMB(), 1);
    EXPECT_EQ(firstNames(vm.sortedGroups()), QStringList({"IMG_0042.JPG", "a.zip", "photo.png", "movie.mov"}));
    // The second order goes by the number of copies: the four archives come first, and the three
    // pairs follow from most to least wasted.
    vm.setSortOrderIndex(1);
    EXPECT_EQ(firstNames(vm.sortedGroups()), QStringList({"a.zip", "IMG_0042.JPG", "photo.png", "movie.mov"}));

    vm.setFilterText("img");
    EXPECT_EQ(firstNames(vm.sortedGroups()), QStringList({"IMG_0042.JPG"}));
    vm.setIsExcludeFilter(true);
    EXPECT_EQ(vm.sortedGroups().size(), 3);
    vm.setIsExcludeFilter(false);
    vm.setFilterText("Downloads");   // only file names are searched
    EXPECT_TRUE(vm.sortedGroups().isEmpty());
    EXPECT_TRUE(vm.hasGroups());     // the filter bar stays; no idle state
    vm.setFilterText(" ");
    // A space is a real search text and is not trimmed. Neither listed name contains one: the
    // groups match through "Copy of IMG_0042.JPG" and "movie copy.mov", so one matching copy keeps
    // the whole group.
    EXPECT_EQ(firstNames(vm.sortedGroups()), QStringList({"IMG_0042.JPG", "movie.mov"}));
    vm.setFilterText("");
    vm.setIsExcludeFilter(true);
    EXPECT_EQ(vm.sortedGroups().size(), 4);   // an empty filter keeps all, either way

    vm.addFilter("IMG");
    vm.addFilter("IMG");
    vm.addFilter("img");
    // Saved texts are compared with case, unlike the filter itself, so the second "IMG" is dropped
    // and "img" is kept.
    EXPECT_EQ(vm.savedFilters(), QStringList({"IMG", "img"}));
    EXPECT_EQ(UserDefaults::standard().string("savedDuplicateFilters"), R"(["IMG","img"])");
}

// A screen handed another service follows only that one, and a new status
// message is news for the idle text, not for the groups.
TEST_F(DuplicateScreenTest, FollowsOnlyTheServiceHandedInLast)
{
    DuplicateService old;
    DuplicateScannerViewModel screen;
    // Handing in the first service and then the second must undo the first connection; otherwise
    // the signals sent by `old` below would still be counted.
    screen.setService(&old);
    screen.setService(&service);
    QSignalSpy groups(&screen, &DuplicateScannerViewModel::groupsChanged);
    const QMetaObject* meta = screen.metaObject();
    // The notify signal is looked up through the property, so the spy hears exactly what a binding
    // on idleText would react to.
    QSignalSpy idle(&screen, meta->property(meta->indexOfProperty("idleText")).notifySignal());
    emit old.duplicateGroupsChanged();
    emit old.statusMessageChanged();
    emit old.pendingActionsChanged();
    EXPECT_EQ(groups.count(), 0);
    EXPECT_EQ(idle.count(), 0);

    emit service.statusMessageChanged();
    EXPECT_EQ(idle.count(), 1);
    EXPECT_EQ(groups.count(), 0);
}

TEST_F(DuplicateScreenTest, HardLinksCarryTheMarkAndWasteNothing)
{
    // Two names for one file: its 2,000,000 bytes are stored once, so deleting either name would
    // free nothing and the wasted space is 0.
    const QString a = kvtest::sparseFile(home, "Downloads/a.bin", 2'000'000);
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(home.path() + "/Downloads/b.bin").constData()),
              0);
    scan();
    QAbstractListModel* model = vm.groupsModel();
    ASSERT_EQ(model->rowCount(), 1);
    const QHash<int, QByteArray> roles = model->roleNames();
    // Finds a role's number from its name, the way a QML delegate addresses it.
    const auto role = [&](const QByteArray& name) { return roles.key(name); };
    const QVariantList files = model->data(model->index(0), role("files")).toList();
    ASSERT_EQ(files.size(), 2);
    for (const QVariant& f : files)
        EXPECT_TRUE(f.toMap().value("isHardLinked").toBool());
    EXPECT_EQ(model->data(model->index(0), role("wastedText")).toString(), ByteFormat::file(0));
    EXPECT_EQ(service.totalWastedSpace(), 0);
}

TEST_F(DuplicateScreenTest, CardsOpenByHandExceptTheFirstDemoResult)
{
    copies({"a.bin", "b.bin"}, 2'000'000);
    scan();
    EXPECT_TRUE(vm.expandedGroups().isEmpty());
    const QString id = service.duplicateGroups()[0].id.toString(QUuid::WithoutBraces);
    // Opened and closed again, so the set must end up empty and not keep the id.
    vm.toggleExpanded(id);
    vm.toggleExpanded(id);
    EXPECT_TRUE(vm.expandedGroups().isEmpty());

    service.demoPauseMs = 10;
    DemoDataService::shared().setDemoModeType("silicon");   // the screen scans at once
    ASSERT_TRUE(kvtest::waitUntil([&] { return service.duplicateGroups().size() == 4; }));
    // Four groups arrive with the demo data, and the first alone is opened, unlike after the real
    // scan above.
    EXPECT_EQ(vm.expandedGroups(), QSet<QUuid>({service.duplicateGroups()[0].id}));
}

// Keep Newest compares and trashes on the service's worker: the card shows
// the group pending until the result lands, and a second click meanwhile
// (Keep Newest again, or Delete All) does nothing.
TEST_F(DuplicateScreenTest, KeepNewestRunsOffTheWindowThreadAndLandsOnce)
{
    copies({"a.bin", "b.bin", "c.bin"}, 2'000'000);
    scan();
    const DuplicateGroup g = service.duplicateGroups()[0];
    const QString id = g.id.toString(QUuid::WithoutBraces);
    // The hook runs on the worker while the test's thread reads and writes the same variables, so
    // the flag is atomic and the set has a mutex.
    std::atomic<bool> release{false};
    QMutex mutex;
    std::set<Qt::HANDLE> workers;
    kv::FaultHook::install([&](const QString& point, const QString&) {
        if (point != "duplicates.trashing")
            return;
        {
            // The lock lives in its own block so that it is not held through the wait below.
            QMutexLocker lock(&mutex);
            workers.insert(QThread::currentThreadId());
        }
        // Holds the worker until the test lets go. Everything checked before `release` is set is
        // therefore seen while the action is still on its way.
        while (!release)
            QThread::msleep(2);
    });
    DiskUsagePosts posts;

    vm.keepNewest(id);
    EXPECT_TRUE(service.isPending(g.id));
    auto* model = vm.groupsModel();
    EXPECT_TRUE(model->data(model->index(0), DuplicateGroupListModel::IsPendingRole).toBool());
    vm.keepNewest(id);
    vm.deleteAll(id);
    EXPECT_FALSE(service.deleteAll(g)) << "refused while the group's action is on its way";
    EXPECT_EQ(service.duplicateGroups().size(), 1) << "nothing lands before the work is done";
    release = true;
    ASSERT_TRUE(kvtest::waitUntil([&] { return !service.hasPendingActions(); }, 20000));
    // The hook refers to this function's local variables, so the worker must be done with it
    // before it is taken out and they disappear.
    service.waitForActions();
    kv::FaultHook::install({});

    EXPECT_TRUE(service.duplicateGroups().isEmpty());
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(QFile::exists(g.files[0].path)) << "the newest stays: Delete All never ran";
    EXPECT_FALSE(QFile::exists(g.files[1].path));
    EXPECT_FALSE(QFile::exists(g.files[2].path));
    // Two of three copies went, 2 × 2,000,000 bytes. Had the second Keep Newest or the Delete All
    // been taken, the counts or the newest file would show it.
    EXPECT_EQ(stats.filesDeleted(), 2);
    EXPECT_EQ(stats.bytesFreed(), 4'000'000);
    EXPECT_EQ(posts.count, 1);
    // The set keeps distinct thread ids, so a size of one means the work stayed on a single
    // thread, and the next check shows it was not the window's.
    ASSERT_EQ(workers.size(), 1u);
    EXPECT_NE(*workers.begin(), QThread::currentThreadId());
}

TEST_F(DuplicateScreenTest, AFailedTrashIsReported)
{
    copies({"a.bin", "b.bin", "c.bin"}, 2'000'000);
    scan();
    const DuplicateGroup g = service.duplicateGroups()[0];
    // Gone after the scan, so the service still lists it and fails on it, while the third copy can
    // be trashed. One success and one failure come out of the same click.
    QFile::remove(g.files[1].path);
    QSignalSpy failed(&vm, &DuplicateScannerViewModel::trashFailed);
    DiskUsagePosts posts;
    vm.keepNewest(g.id.toString(QUuid::WithoutBraces));
    ASSERT_TRUE(kvtest::waitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(posts.count, 1);   // the copy that did go to the Trash
    EXPECT_EQ(failed[0][0].toString(), "Some Files Couldn't Be Deleted");
    EXPECT_TRUE(service.duplicateGroups().isEmpty());   // the newest is alone now
    EXPECT_EQ(vm.idleText(), service.statusMessage());
}

// The filter bar the list screens share: a change is told once and a value
// held already tells nothing; the saved texts follow a write made anywhere,
// and an empty text is never saved.
template <typename Screen>
void checkFilterBar(Screen& vm, const QString& savedKey)
{
    // Works for any screen with these signals and methods. No event loop runs between the calls
    // and the counts, so every change must be told before the call that caused it returns.
    QSignalSpy filter(&vm, &Screen::filterChanged);
    QSignalSpy saved(&vm, &Screen::savedFiltersChanged);
    vm.setFilterText("IMG");
    vm.setFilterText("IMG");
    vm.setIsExcludeFilter(true);
    vm.setIsExcludeFilter(true);
    // Four calls but two changes: one to the text and one to the exclude switch, which share this
    // signal.
    EXPECT_EQ(filter.count(), 2);
    EXPECT_EQ(vm.filterText(), "IMG");
    EXPECT_TRUE(vm.isExcludeFilter());
    // Written straight to the settings under the screen's own key, as a JSON list, and not through
    // the screen, which has to notice it.
    UserDefaults::standard().setValue(savedKey, QStringLiteral(R"(["a"])"));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(vm.savedFilters(), QStringList{"a"});
    vm.addFilter("");
    EXPECT_EQ(vm.savedFilters(), QStringList{"a"});
    EXPECT_EQ(saved.count(), 1);
}

TEST(ListScreens, FilterBarsTellEachChangeOnceAndFollowSavedTexts)
{
    // One home serves all three screens. Each is built in a block of its own, so it is gone before
    // the next one is made, and its trace line names it in a failure.
    kvtest::TempHome home;
    {
        CleanupViewModel vm;
        SCOPED_TRACE("System Junk");
        checkFilterBar(vm, SettingsKeys::savedCleanupFilters);
    }
    {
        BigFileScannerViewModel vm;
        vm.linkedPaths = [] { return QSet<QString>(); };
        SCOPED_TRACE("Big Files");
        checkFilterBar(vm, SettingsKeys::savedBigFileFilters);
    }
    {
        DuplicateService service;
        DuplicateScannerViewModel vm;
        vm.setService(&service);
        SCOPED_TRACE("Duplicates");
        checkFilterBar(vm, SettingsKeys::savedDuplicateFilters);
    }
}

} // namespace
