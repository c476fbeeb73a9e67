/*
 * Drives the swipe review engine on real files and checks what each decision and its undo leave on
 * disk, in the counters, in the feedback text and in the reviewed list. A test loads a queue,
 * decides on a card and waits for the work to land, since file work and links finish later than
 * the call that starts them. Some tests change files between loading and deciding, or between
 * deciding and undoing, to see that the engine goes by the file itself and not its name. The last
 * part covers the log file in which reviewed paths are kept between runs.
 */
#include "Cleanup/FileMove.h"
#include "Demo/DemoDataService.h"
#include "Files/Trash.h"
#include "Flickdeck/FlickdeckService.h"
#include "FlickdeckEngineFixture.h"
#include "Flickdeck/FlickdeckViewModel.h"
#include "Flickdeck/ReviewedFilesStore.h"
#include "Linking/LinkService.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Services/SessionStatsService.h"
#include "support/FaultHelper.h"
#include "support/ListedSwaps.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"
#include "support/SoundLog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace kv;

namespace {

// The listing includes hidden entries and, through QDir::System, dangling links, so a leftover of
// either kind fails the tests that expect an empty or exact folder.
class FlickdeckDecisionsTest : public kvtest::FlickdeckEngineFixture {
protected:
    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// --- a decision acts on the file its card showed -----------------------------

struct CardSwap {
    // It becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    FlickdeckAction action;
    kvtest::Swap swap;
    // A piece of the refusal, which depends on the swap and not on the action.
    const char* says;
};

// The base fixture is already a gtest Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FlickdeckCardSwapTest : public FlickdeckDecisionsTest, public ::testing::WithParamInterface<CardSwap> {
protected:
    void SetUp() override
    {
        FlickdeckDecisionsTest::SetUp();
        // The link target is a plain folder under home, so no mount is needed, and it starts out
        // empty, which expectRefused relies on.
        UserDefaults::standard().setValue("tetherfoldTarget", home.mkdir("Drive"));
    }
    // The decision on `card` lands (a link on the link service's worker)
    // and, refused, leaves both files, the Trash, the target and the
    // review's counters as they were.
    void expectRefused(const FlickdeckFile& card, const kvtest::SwapScene& scene, const char* says)
    {
        decide(GetParam().action, card);
        // A link is refused by the link service after decide has returned. For a trash or a sort
        // no link is pending, so the wait ends at once.
        ASSERT_TRUE(kvtest::waitUntil([&] { return !engine->hasPendingLinks(); }, 20000));
        const QString told = engine->lastActionFeedback();
        EXPECT_TRUE(told.contains("“" + card.name + "”") && told.contains(says)) << told.toStdString();
        EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
        // A link decision that goes through leaves a symbolic link in the file's old place, so a
        // decoy that became one would mean the wrong file was linked.
        EXPECT_FALSE(QFileInfo(scene.decoyPath()).isSymLink());
        EXPECT_TRUE(entries(Paths::homeTrashFiles()).isEmpty());
        EXPECT_TRUE(entries(home.path() + "/Drive").isEmpty());
        // Movies/Sorted is where a sort would have put the .mov file.
        EXPECT_FALSE(QFileInfo::exists(Paths::movies() + "/Sorted/" + card.name));
        EXPECT_EQ(engine->trashed() + engine->tetherfolded(), 0);
        EXPECT_EQ(engine->undoCount(), 0);
    }
};

// A card of a folder's review: the file it showed was swapped before the
// swipe.
TEST_P(FlickdeckCardSwapTest, TheSwappedFileIsRefusedAndTold)
{
    kvtest::SwapScene scene(home, "Downloads", "clip.mov", 200'000);
    // The card must be loaded before the swap, because it carries what was seen at loading. Loaded
    // afterwards, it would describe the swapped file and there would be nothing to refuse.
    const FlickdeckFile card = loadQueue({scene.listedPath}).first();
    scene.apply(GetParam().swap);
    expectRefused(card, scene, GetParam().says);
}

// System Hygiene: a file the scattered-file search listed, reviewed card by
// card, its folder swapped for a link before the swipe.
TEST_P(FlickdeckCardSwapTest, AFileTheHygieneSearchListedIsRefusedWhenSwapped)
{
    kvtest::SwapScene scene(home, "Downloads", "clip.mov", 200'000);
    // Only the movies category is asked for, which the .mov file falls under.
    hygiene->scanForImportantItems({}, false, {RavaVozuvCategory::movies});
    ASSERT_TRUE(kvtest::waitUntil([&] { return !hygiene->isScanning(); }, 20000));
    const QList<ScatteredFile> found = hygiene->foundFiles().value(RavaVozuvCategory::movies);
    ASSERT_EQ(found.size(), 1);
    bool loaded = false;
    // The queue is filled from the search's own results, so the card has to carry over what the
    // search saw of the file and not look it up afresh.
    engine->loadRavaVozuvQueue(found, [&] { loaded = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return loaded; }));
    ASSERT_EQ(engine->queue().size(), 1);
    const FlickdeckFile card = engine->queue().first();
    scene.apply(GetParam().swap);
    expectRefused(card, scene, GetParam().says);
}

// Three actions times two swaps give six cases, and each runs through both bodies above, so there
// are twelve tests.
INSTANTIATE_TEST_SUITE_P(
    Decisions, FlickdeckCardSwapTest,
    ::testing::Values(
        CardSwap{"TrashFolderLinked", FlickdeckAction::trash, kvtest::Swap::folderToLink, "moved or replaced by a link"},
        CardSwap{"LinkFolderLinked", FlickdeckAction::tetherfold, kvtest::Swap::folderToLink, "moved or replaced by a link"},
        CardSwap{"SortFolderLinked", FlickdeckAction::tidyloom, kvtest::Swap::folderToLink, "moved or replaced by a link"},
        CardSwap{"TrashFileReplaced", FlickdeckAction::trash, kvtest::Swap::fileReplaced, "was replaced by another item"},
        CardSwap{"LinkFileReplaced", FlickdeckAction::tetherfold, kvtest::Swap::fileReplaced, "was replaced by another item"},
        CardSwap{"SortFileReplaced", FlickdeckAction::tidyloom, kvtest::Swap::fileReplaced, "was replaced by another item"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- undo moves only what the decision moved -------------------------------

TEST_F(FlickdeckDecisionsTest, UndoOfATrashRefusesWhatNowHasTheName)
{
    // Its size and letter differ from the second notes.pdf, so the two can be told apart by size:
    // 150000 bytes against 999.
    const QString path = home.writeFile("Docs/notes.pdf", 150000, 'a');
    decide(FlickdeckAction::trash, loadQueue({path}).first());
    ASSERT_EQ(engine->trashed(), 1);
    // The Trash is emptied and another notes.pdf takes the same name there
    // (made before, so it cannot take the first one's inode).
    const QString other = home.writeFile("Elsewhere/notes.pdf", 999, 'b');
    // Emptying the Trash frees the name notes.pdf there, so the second file gets it without a
    // number added.
    ASSERT_TRUE(Trash::empty().ok());
    const auto taken = Trash::moveToTrash(other);
    ASSERT_TRUE(taken.ok());
    // The case rests on this: the path the undo remembers now leads to the other file.
    ASSERT_EQ(taken.value(), *engine->undoStack().last().resultingPath);

    undo();
    EXPECT_EQ(engine->lastActionFeedback(), "Cannot undo: “notes.pdf” is no longer in the Trash.");
    EXPECT_FALSE(QFileInfo::exists(path));                 // nothing moved
    EXPECT_EQ(QFileInfo(taken.value()).size(), 999);       // the other file stays, with its record
    EXPECT_TRUE(QFileInfo::exists(Paths::homeTrashInfo() + "/notes.pdf.trashinfo"));
    // The refused undo takes nothing off the count, since the first file did go to the Trash.
    EXPECT_EQ(engine->trashed(), 1);
    EXPECT_EQ(engine->undoCount(), 0);                     // it can never come back
    // The card does not return either, as there is no file left for it to show.
    EXPECT_TRUE(engine->queue().isEmpty());
    EXPECT_FALSE(sounds.names().contains("Funk"));
}

TEST_F(FlickdeckDecisionsTest, UndoOfASortRefusesAnotherFileAndSaysWhereTheFileIsNot)
{
    const QString sortedPath = home.path() + "/Pictures/Sorted/photo.jpg";
    struct Case {
        const char* name;
        // Runs between the sort and the undo.
        std::function<void()> meddle;
        QString message;
    };
    // The text tells two situations apart. With another file or none under the name, the sorted
    // file is "no longer in" the folder; when it is the same file with other contents, it "has
    // changed since".
    const QList<Case> cases = {
        {"replaced",
         [&] {
             // Written before the old one goes, so it cannot get its inode.
             const QString other = home.writeFile("Pictures/other.jpg", 77, 'z');
             // QFile::rename does not overwrite, so the sorted file has to go before the other can
             // take its name.
             QFile::remove(sortedPath);
             QFile::rename(other, sortedPath);
         },
         "Cannot undo: “photo.jpg” is no longer in ~/Pictures/Sorted."},
        {"gone", [&] { QFile::remove(sortedPath); }, "Cannot undo: “photo.jpg” is no longer in ~/Pictures/Sorted."},
        {"edited", [&] { QFile f(sortedPath); f.open(QIODevice::Append); f.write("more"); },
         "Cannot undo: “photo.jpg” in ~/Pictures/Sorted has changed since, so it stays there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the counters and the history of the round before, so that sorted() can be
        // compared with 1 each time.
        engine->reset();
        const QString path = home.writeFile("Camera/photo.jpg", 150000, 'p');
        decide(FlickdeckAction::tidyloom, loadQueue({path}).first());
        ASSERT_EQ(engine->lastActionFeedback(), "Sorted to Pictures");
        c.meddle();
        // The size is 77 for "replaced", 150004 for "edited" and 0 for "gone", as QFileInfo gives
        // 0 for a file that is not there. The same value after the undo means nothing was moved or
        // written.
        const qint64 meddled = QFileInfo(sortedPath).size();
        undo();
        EXPECT_EQ(engine->lastActionFeedback(), c.message);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(QFileInfo(sortedPath).size(), meddled);   // whatever stands there stays
        EXPECT_EQ(engine->sorted(), 1);
        EXPECT_EQ(engine->undoCount(), 0);
        // Leaves the name free, so the next round's file is sorted to the same path.
        QFile::remove(sortedPath);
    }

    // Untouched, it comes back.
    engine->reset();
    // The same steps without meddling, which shows that the refusals above come from the change to
    // the file and not from the undo as such.
    const QString path = home.writeFile("Camera/photo.jpg", 150000, 'p');
    decide(FlickdeckAction::tidyloom, loadQueue({path}).first());
    undo();
    EXPECT_EQ(engine->lastActionFeedback(), "Undid tidyloom");
    EXPECT_EQ(QFileInfo(path).size(), 150000);
    EXPECT_FALSE(QFileInfo::exists(sortedPath));
}

// --- sorts across file systems ---------------------------------------------

TEST_F(FlickdeckDecisionsTest, SortAcrossDrivesKilledPartWayIsUndoneOrFinishedAtNextStart)
{
    // The source lies on a file system of its own, so the sort cannot be a plain rename: it has to
    // copy the file and then remove the source.
    kvtest::TmpfsMount drive("64m");
    REQUIRE_TMPFS(drive);
    const QString sorted = home.path() + "/Pictures/Sorted/beach.jpg";
    struct Case {
        // The named point in the move at which the helper process is killed.
        const char* point;
        bool finished;   // the next start completes the move rather than undoing it
    };
    // Up to the naming step the source is still the file that counts, so the move is rolled back.
    // At the removing step the whole copy already has its final name and only the source is left
    // to delete, so the move is carried through.
    for (const Case& c : {Case{"copy.file", false}, Case{"folderMove.naming", false}, Case{"folderMove.removing", true}}) {
        SCOPED_TRACE(c.point);
        const QString source = drive.path() + "/beach.jpg";
        {
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // 3 << 20 is 3145728 bytes, the size each later check takes as the mark of a whole
            // file.
            f.write(QByteArray(3 << 20, 'q'));
        }
        // The sort runs in a process of its own, because the kill ends that process without any
        // clean-up and the test has to live on to look at the result.
        const kvtest::HelperRun run = kvtest::runHelper(c.point, 1, {"swipe-sort", source});
        ASSERT_TRUE(run.killed) << run.errors.toStdString();
        // Never a file under the final name that is not whole.
        if (QFileInfo::exists(sorted))
            EXPECT_EQ(QFileInfo(sorted).size(), 3 << 20);

        // Stands in for the next start: it finds the interrupted move and returns one message for
        // it.
        const QStringList messages = recoverInterruptedFolderMoves();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().contains("beach.jpg"));
        if (c.finished) {
            EXPECT_EQ(QFileInfo(sorted).size(), 3 << 20);
            EXPECT_FALSE(QFileInfo::exists(source));
        } else {
            EXPECT_FALSE(QFileInfo::exists(sorted));
            EXPECT_EQ(QFileInfo(source).size(), 3 << 20);
        }
        // The listing shows hidden entries, so a temporary file of the move left in the target
        // folder would be found here.
        for (const QString& e : entries(home.path() + "/Pictures/Sorted"))
            EXPECT_FALSE(e.startsWith(".kestrelvault")) << e.toStdString();
        // One of the two is already gone, depending on the case. Removing both gives the next
        // round free names.
        QFile::remove(sorted);
        QFile::remove(source);
    }
}

TEST_F(FlickdeckDecisionsTest, SortIntoAReadOnlyDriveNamesTheCause)
{
    // A mount needs an existing folder to be placed on.
    QDir().mkpath(home.path() + "/Pictures");
    kvtest::TmpfsMount pictures("4m", {}, home.path() + "/Pictures");
    REQUIRE_TMPFS(pictures);
    // The Sorted folder is made while the drive can still be written, so the sort fails on the
    // file and not on making the folder.
    ASSERT_TRUE(QDir().mkpath(pictures.path() + "/Sorted"));
    // MS_REMOUNT changes the flags of the mount that is already there, so the source and type can
    // be null.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(pictures.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                      nullptr),
              0)
        << std::strerror(errno);
    const QString path = home.writeFile("Camera/cat.jpg", 150000);
    const FlickdeckFile f = loadQueue({path}).first();
    decide(FlickdeckAction::tidyloom, f);
    EXPECT_TRUE(engine->lastActionFeedback().startsWith("Sort failed: "));
    // The expected words are taken from strerror, so the check does not depend on the system's
    // language.
    EXPECT_TRUE(engine->lastActionFeedback().contains(QString::fromLocal8Bit(std::strerror(EROFS))))
        << engine->lastActionFeedback().toStdString();
    EXPECT_EQ(QFileInfo(path).size(), 150000);
    // The refused card is still on top, with the same id, so the user can decide on it again.
    EXPECT_EQ(engine->queue().first().id, f.id);
    EXPECT_EQ(engine->sorted(), 0);
}

// --- links ------------------------------------------------------------------

TEST_F(FlickdeckDecisionsTest, UndoOfALinkLeavesNothingBehind)
{
    // A separate file system, so a linked file really leaves the home disk and its 300000 bytes
    // count as reclaimed.
    kvtest::TmpfsMount drive("32m");
    REQUIRE_TMPFS(drive);
    UserDefaults::standard().setValue("tetherfoldTarget", drive.path());
    const QString path = home.writeFile("Movies/trip.mov", 300000, 'm');
    // Another file already in the Trash must stay there.
    ASSERT_TRUE(Trash::moveToTrash(home.writeFile("Old/keepme.txt", 10)).ok());
    decide(FlickdeckAction::tetherfold, loadQueue({path}).first());
    // The count goes up only when the link service reports back, after decide has returned, so the
    // test waits for it.
    ASSERT_TRUE(kvtest::waitUntil([&] { return engine->tetherfolded() == 1; }, 20000))
        << engine->lastActionFeedback().toStdString();
    ASSERT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 300000);

    undo();
    // The way back goes through the link service too, so undo returning does not mean the file is
    // home yet.
    ASSERT_TRUE(kvtest::waitUntil([&] { return engine->lastActionFeedback() == "Restored from External Drive"; }, 20000))
        << engine->lastActionFeedback().toStdString();
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).size(), 300000);
    // The exact lists matter: nothing of the link or of its undo may stay in the Trash, neither a
    // file nor a record, and the unrelated keepme.txt must not be swept away with them.
    EXPECT_EQ(entries(Paths::homeTrashFiles()), QStringList{"keepme.txt"});
    EXPECT_EQ(entries(Paths::homeTrashInfo()), QStringList{"keepme.txt.trashinfo"});
    EXPECT_EQ(engine->tetherfolded(), 0);
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 0);
}

// The decisions link through the link service they were given.
TEST_F(FlickdeckDecisionsTest, ALinkThatFailsBringsItsCardBackAndCountsNothing)
{
    UserDefaults::standard().setValue("tetherfoldTarget", home.mkdir("Drive"));
    // Starts from the default operations and replaces only symlink, so the other steps run for
    // real and the failure comes when the link is made.
    auto ops = LinkService::defaultFileOps();
    ops.symlink = [](const QString&, const QString&) { return Result<void, QString>::failure("no links here"); };
    // The operations are set on the fixture's own service. That its error text reaches the
    // feedback below shows the engine links through that service.
    links->setFileOps(ops);
    const QString path = home.writeFile("Movies/take.mov", 200000, 't');
    const FlickdeckFile f = loadQueue({path}).first();
    decide(FlickdeckAction::tetherfold, f);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !engine->hasPendingLinks(); }, 20000));
    EXPECT_EQ(engine->lastActionFeedback(), "❌ Shortcut Failed: no links here");
    // The card comes back to the top under its old id, not as a new card.
    EXPECT_EQ(engine->queue().first().id, f.id);
    EXPECT_EQ(engine->tetherfolded(), 0);
    EXPECT_EQ(engine->undoCount(), 0);
    // The original stands in its place as a whole regular file again, and the service has no
    // record of a link.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).size(), 200000);
    EXPECT_TRUE(links->linkedFiles().isEmpty());
}

// A linked file is neither linked again nor sorted away from its link, with
// demo data shown as on the real disk: refused at once, before any sound,
// count or file work.
TEST_F(FlickdeckDecisionsTest, ALinkedFileIsRefusedBeforeAnythingHappensInDemoModeToo)
{
    struct Case {
        FlickdeckAction action;
        QString text;
    };
    const QString path = home.writeFile("Linked/clip.mov", 150000);
    for (const char* mode : {"off", "silicon"}) {
        for (const Case& c : {Case{FlickdeckAction::tetherfold, "⚠️ Already Tetherfold'd"},
                              Case{FlickdeckAction::tidyloom, "⚠️ Skipped (Tetherfold file)"}}) {
            SCOPED_TRACE(std::string(mode) + " " + actionName(c.action).toStdString());
            DemoDataService::shared().setDemoModeType(mode);
            FlickdeckFile managed = loadQueue({path}).first();
            // The flag is set by hand and no link exists on disk, so the refusal rests on the card
            // alone.
            managed.isManaged = true;
            // Empties the log, so that a sound heard later can only come from this decision.
            sounds.take();
            decide(c.action, managed);
            EXPECT_EQ(engine->lastActionFeedback(), c.text);
            EXPECT_TRUE(sounds.names().isEmpty());
            EXPECT_EQ(engine->queue().first().id, managed.id);
            // Compared with a default SessionStats, so a change to any one figure would show.
            EXPECT_EQ(engine->sessionStats(), FlickdeckService::SessionStats{});
            EXPECT_EQ(engine->undoCount(), 0);
            // A refused card must not count as reviewed, or later scans would leave the file out.
            EXPECT_FALSE(engine->reviewedFiles().contains(path));
            EXPECT_EQ(QFileInfo(path).size(), 150000);
        }
    }
}

// --- the figures ------------------------------------------------------------

TEST_F(FlickdeckDecisionsTest, BatchAndSessionFiguresCountTheSameBytes)
{
    SessionStatsService& session = *stats;
    // A link onto the same disk takes nothing off it.
    const QString target = home.mkdir("SameDisk");
    UserDefaults::standard().setValue("tetherfoldTarget", target);
    const QString movie = home.writeFile("Movies/clip.mov", 400000);
    const QString plain = home.writeFile("Docs/plain.pdf", 200000);
    const QString twin = home.writeFile("Docs/twin.pdf", 100000);
    // A second hard link to the same data: removing one name leaves the bytes in use by the other.
    ASSERT_EQ(::link(QFile::encodeName(twin).constData(), QFile::encodeName(home.path() + "/Docs/twin-link.pdf").constData()), 0);
    loadQueue({movie, plain, twin});
    // Looks the card up in the queue as it stands now, since the queue shrinks with each decision.
    // An unknown path gives an empty card.
    const auto byPath = [&](const QString& p) {
        for (const FlickdeckFile& f : engine->queue())
            if (f.path == p)
                return f;
        return FlickdeckFile{};
    };

    decide(FlickdeckAction::tetherfold, byPath(movie));
    ASSERT_TRUE(kvtest::waitUntil([&] { return engine->tetherfolded() == 1; }, 20000))
        << engine->lastActionFeedback().toStdString();
    // The movie counts as moved, but its 400000 bytes are still on the same disk, so nothing
    // counts as freed.
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 0);
    EXPECT_EQ(session.bytesFreed(), 0);
    EXPECT_EQ(session.filesMoved(), 1);

    decide(FlickdeckAction::trash, byPath(plain));
    // Both counters go from 0 to 200000, the size of plain.pdf.
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 200000);
    EXPECT_EQ(session.bytesFreed(), 200000);
    // A file with another hard link frees nothing when trashed.
    decide(FlickdeckAction::trash, byPath(twin));
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 200000);
    EXPECT_EQ(session.bytesFreed(), 200000);
    // Two files were deleted although only one of them freed space: files and bytes are counted
    // apart.
    EXPECT_EQ(session.filesDeleted(), 2);

    // Undo takes back what was counted.
    undo();
    // The newest decision, twin.pdf, is undone first. It had added 0 bytes, so the sum stays at
    // 200000; undoing plain.pdf then brings it to 0.
    EXPECT_EQ(engine->trashed(), 1);
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 200000);
    undo();
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 0);
}

// --- the worker -------------------------------------------------------------

TEST_F(FlickdeckDecisionsTest, ADecisionIsPendingUntilItsWorkLands)
{
    const QList<FlickdeckFile> cards = loadQueue({home.writeFile("P/a.pdf", 300000), home.writeFile("P/b.pdf", 200000)});
    const FlickdeckFile top = cards.first();
    // The view model works on the same engine, so it has to respect a pending decision that was
    // not started through it.
    FlickdeckViewModel vm{FlickdeckViewModel::Services{engine.get()}, nullptr};
    // One signal is expected when the decision starts and one when it lands, hence the two counted
    // further down.
    QSignalSpy pending(engine.get(), &FlickdeckService::pendingChanged);
    QSignalSpy springBack(&vm, &FlickdeckViewModel::springBack);

    // Called directly and not through decide, because the state before the work lands is what is
    // tested.
    engine->performAction(FlickdeckAction::trash, top);
    // Until the work lands nothing of its result shows.
    EXPECT_TRUE(engine->isDecisionPending());
    EXPECT_EQ(engine->pendingFileId(), top.id.toString(QUuid::WithoutBraces));
    // The card stays on top while the file is on its way, so there is nothing to bring back if the
    // work fails.
    EXPECT_EQ(engine->queue().first().id, top.id);
    EXPECT_EQ(engine->trashed(), 0);
    EXPECT_EQ(engine->undoCount(), 0);
    EXPECT_FALSE(engine->reviewedFiles().contains(top.path));
    EXPECT_EQ(sounds.names(), QStringList{"Basso"});   // the feedback is at once

    // Input meanwhile is ignored, as during a fly-out.
    engine->performAction(FlickdeckAction::keep, top);
    engine->ignoreCurrentItem();
    engine->undoLastAction();
    vm.triggerAction("keep");
    EXPECT_FALSE(vm.isFlyingOut());
    vm.handleSwipe(300, 0);
    EXPECT_FALSE(vm.isFlyingOut());
    // Only the swipe springs back, since it had dragged the card from its place. The triggered
    // action is dropped without a signal.
    EXPECT_EQ(springBack.size(), 1);

    ASSERT_TRUE(kvtest::waitUntil([&] { return !engine->isDecisionPending(); }));
    EXPECT_EQ(pending.size(), 2);
    EXPECT_TRUE(engine->pendingFileId().isEmpty());
    EXPECT_EQ(engine->trashed(), 1);
    // The keep sent meanwhile was dropped, not stored to run later. Otherwise it would have landed
    // by now.
    EXPECT_EQ(engine->kept(), 0);
    EXPECT_EQ(engine->queue().size(), 1);
    EXPECT_NE(engine->queue().first().id, top.id);
    EXPECT_EQ(engine->undoCount(), 1);
    EXPECT_EQ(engine->lastActionFeedback(), "Moved to Trash");
    EXPECT_EQ(sounds.names(), QStringList{"Basso"});

    // An undo is pending too, and input waits for it.
    engine->undoLastAction();
    EXPECT_TRUE(engine->isDecisionPending());
    // Aimed at the other card while the undo runs; it must be dropped as well, so kept() is still
    // 0 afterwards.
    engine->performAction(FlickdeckAction::keep, engine->queue().first());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !engine->isDecisionPending(); }));
    EXPECT_EQ(engine->kept(), 0);
    EXPECT_EQ(engine->queue().first().id, top.id);
    EXPECT_EQ(engine->lastActionFeedback(), "Undid trash");
}

TEST_F(FlickdeckDecisionsTest, ResultsLandInTheOrderOfTheDecision)
{
    const QList<FlickdeckFile> cards =
        loadQueue({home.writeFile("Q/a.pdf", 400000), home.writeFile("Q/b.jpg", 300000), home.writeFile("Q/c.bin", 200000)});
    QStringList seen;
    QObject listening;   // goes before `seen`
    // Makes a slot that writes its label into `seen`, so one list shows the order of five
    // different signals.
    const auto note = [&](const char* what) { return [&seen, what] { seen << what; }; };
    QObject::connect(engine.get(), &FlickdeckService::queueChanged, &listening, note("queue"));
    QObject::connect(engine.get(), &FlickdeckService::reviewedFilesChanged, &listening, note("reviewed"));
    QObject::connect(engine.get(), &FlickdeckService::statsChanged, &listening, note("stats"));
    QObject::connect(engine.get(), &FlickdeckService::feedbackChanged, &listening, note("text"));
    QObject::connect(engine.get(), &FlickdeckService::undoStackChanged, &listening, note("history"));
    QSignalSpy complete(engine.get(), &FlickdeckService::levelComplete);

    decide(FlickdeckAction::trash, cards[0]);
    // Each signal comes once and in a fixed order. The history comes last, so a listener to it
    // finds the queue and the figures already up to date.
    EXPECT_EQ(seen, (QStringList{"queue", "reviewed", "stats", "text", "history"}));
    seen.clear();
    decide(FlickdeckAction::tidyloom, cards[1]);
    EXPECT_EQ(seen, (QStringList{"queue", "reviewed", "stats", "text", "history"}));
    // One card is still left, so the level is not complete; the keep that follows empties the
    // queue and completes it.
    EXPECT_EQ(complete.size(), 0);
    decide(FlickdeckAction::keep, cards[2]);
    EXPECT_EQ(complete.size(), 1);

    QList<FlickdeckAction> order;
    for (const HistoryItem& h : engine->undoStack())
        order << h.action;
    EXPECT_EQ(order, (QList<FlickdeckAction>{FlickdeckAction::trash, FlickdeckAction::tidyloom, FlickdeckAction::keep}));
    // One trash, one sort, one keep and no link. The 400000 bytes are a.pdf alone, as sorting
    // b.jpg and keeping c.bin free nothing.
    EXPECT_EQ(engine->sessionStats(), (FlickdeckService::SessionStats{1, 1, 0, 1, 400000}));
    // Undone newest first, each card back on top.
    for (int i = 2; i >= 0; --i) {
        undo();
        EXPECT_EQ(engine->queue().first().id, cards[i].id);
    }
    // Three undos bring every figure back to where it began, the reclaimed bytes included.
    EXPECT_EQ(engine->sessionStats(), FlickdeckService::SessionStats{});
}

// --- the reviewed files -----------------------------------------------------

TEST_F(FlickdeckDecisionsTest, ReviewedFilesLiveInADataFileOfTheirOwn)
{
    const QList<FlickdeckFile> cards = loadQueue({home.writeFile("R/a.bin", 150000), home.writeFile("R/b.bin", 150000)});
    decide(FlickdeckAction::keep, cards[0]);
    decide(FlickdeckAction::keep, cards[1]);
    // Takes back the second keep, so only the first path may remain on disk.
    undo();
    // On disk without the engine going away, and not in the settings.
    const QString file = ReviewedFilesStore::defaultPath();
    // The file is written in the background, so it is read again and again until it decodes to the
    // expected set.
    ASSERT_TRUE(kvtest::waitUntil([&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && ReviewedFilesStore::decode(f.readAll()) == QSet<QString>{cards[0].path};
    }));
    // The list tells which files the user has, so neither the group nor others may read it.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_FALSE(UserDefaults::standard().contains(FlickdeckService::reviewedKey));
    // A second engine, built while the first still lives, must find the list on disk, as the two
    // share no set in memory.
    FlickdeckService again(services());
    EXPECT_EQ(again.reviewedFiles(), QSet<QString>{cards[0].path});
}

TEST_F(FlickdeckDecisionsTest, AReviewedNameThatIsNotUtf8StaysReviewedAfterARestart)
{
    // "café menu.jpg" written in Latin-1: the é is the lone byte 0xE9.
    home.mkdir("Menus");
    // The space after \xe9 ends the escape; a hex digit there would be read as part of it.
    const QByteArray native = Paths::toNative(home.path()) + "/Menus/caf\xe9 menu.jpg";
    // The file is made with the plain system call, so the name reaches the disk byte for byte with
    // no text conversion in between.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray bytes(200000, 'x');
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
    // Scans the folder with whichever engine is current, so it serves both before and after the
    // restart.
    const auto scanMenus = [&] {
        bool done = false;
        engine->scanForFiles(home.path() + "/Menus", false, false, [&] { done = true; });
        EXPECT_TRUE(kvtest::waitUntil([&] { return done; }));
        return engine->queue();
    };
    const QList<FlickdeckFile> cards = scanMenus();
    ASSERT_EQ(cards.size(), 1);
    // The path must turn back into the very same bytes, or the file could not be opened by it.
    ASSERT_EQ(Paths::toNative(cards[0].path), native);
    decide(FlickdeckAction::keep, cards[0]);

    engine.reset();   // the reviewed files reach the disk
    engine = std::make_unique<FlickdeckService>(services());
    EXPECT_TRUE(engine->reviewedFiles().contains(cards[0].path));
    // The path read back from disk has to equal the one a fresh scan makes, or the file would show
    // up for review again.
    EXPECT_TRUE(scanMenus().isEmpty());
}

TEST_F(FlickdeckDecisionsTest, TheSettingsListIsTakenOverOnce)
{
    // The engine goes before its file is removed; alive, it could still write the file again.
    engine.reset();
    QFile::remove(ReviewedFilesStore::defaultPath());
    // With no data file, the settings list is the one taken over. The line break in the second
    // path checks that it survives a format with one entry per line.
    UserDefaults::standard().setValue(FlickdeckService::reviewedKey, QStringList{"/a", "/b\nc"});
    {
        FlickdeckService first(services());
        EXPECT_EQ(first.reviewedFiles(), (QSet<QString>{"/a", "/b\nc"}));
        // The key may go only once the list is on disk, so the background write has to finish
        // before the check below.
        first.waitForFileWork();
    }
    EXPECT_FALSE(UserDefaults::standard().contains(FlickdeckService::reviewedKey));
    // Put back after the take-over: a data file now exists, so this list must be dropped and not
    // merged in.
    UserDefaults::standard().setValue(FlickdeckService::reviewedKey, QStringList{"/stale"});
    FlickdeckService second(services());   // the file wins; the stale key goes
    EXPECT_EQ(second.reviewedFiles(), (QSet<QString>{"/a", "/b\nc"}));
    second.waitForFileWork();
    EXPECT_FALSE(UserDefaults::standard().contains(FlickdeckService::reviewedKey));
}

TEST(ReviewedFilesStoreFormat, ReadsWhatACrashLeft)
{
    struct Case {
        QByteArray bytes;
        QSet<QString> set;
        bool clean;
    };
    // Lines are replayed in order: + adds a path and - takes it out, so +/a, +/b, -/a leaves /b. A
    // line with no line break at its end, an unknown sign or an unknown escape is skipped and
    // marks the log as not clean, but reading goes on: /c is still found after two bad lines.
    const QList<Case> cases = {
        {"+/a\n+/b\n-/a\n", {"/b"}, true},
        {"+/a\n+/half", {"/a"}, false},                 // the last line cut short
        {"+/x\\ny\n+/back\\\\slash\n", {"/x\ny", "/back\\slash"}, true},
        {"+/a\n?junk\n+/b\\q\n+/c\n", {"/a", "/c"}, false},
        {"", {}, true},
    };
    for (const Case& c : cases) {
        bool clean = true;
        EXPECT_EQ(ReviewedFilesStore::decode(c.bytes, &clean), c.set) << c.bytes.toStdString();
        EXPECT_EQ(clean, c.clean) << c.bytes.toStdString();
    }
    // A backslash and a line break in a name come back unchanged after being written and read.
    EXPECT_EQ(ReviewedFilesStore::decode(ReviewedFilesStore::encodeLine('+', "/p\\q\nr")), QSet<QString>{"/p\\q\nr"});
    // A name's own bytes are kept, valid UTF-8 or not; lines written before read as they are.
    const QString latin1 = Paths::fromNative("/caf\xe9\\x");
    // The byte 0xE9 is written as it is, and only the backslash is doubled.
    EXPECT_EQ(ReviewedFilesStore::encodeLine('+', latin1), QByteArray("+/caf\xe9\\\\x\n"));
    EXPECT_EQ(ReviewedFilesStore::decode(ReviewedFilesStore::encodeLine('+', latin1)), QSet<QString>{latin1});
    // A question mark in an older line is an ordinary character of the name and is not turned back
    // into anything else.
    EXPECT_EQ(ReviewedFilesStore::decode("+/caf\xc3\xa9\n+/caf?\n"), (QSet<QString>{"/café", "/caf?"}));

    // A file cut short is read without its last line and written whole again.
    kvtest::TempHome home;
    const QString path = home.writeFile("list.log", QByteArray("+/one\n+/tw"));
    {
        // The block ends the store's life, so its writes are on disk before the file is read
        // below.
        ReviewedFilesStore store(path);
        EXPECT_EQ(store.load(), QSet<QString>{"/one"});
        store.record("/three", true);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Starts out false, so the check shows that decode sets it to true by itself.
    bool clean = false;
    // Had the new line simply been added after the torn one, the log would hold +/tw+/three, a
    // single wrong path. The torn end is gone instead.
    EXPECT_EQ(ReviewedFilesStore::decode(f.readAll(), &clean), (QSet<QString>{"/one", "/three"}));
    EXPECT_TRUE(clean);
}

// A list too long to read whole (a sparse file costs nothing to make) is not
// read: it is kept aside for the user and a new one begun.
TEST(ReviewedFilesStoreFormat, AListOverTheCapIsSetAsideUnread)
{
    kvtest::TempHome home;
    const QString path = home.writeFile("list.log", QByteArray("+/one\n"));
    // One byte over the cap, the smallest size that must be refused. The valid line at the start
    // would be read if the size were not checked first.
    ASSERT_TRUE(QFile::resize(path, ReviewedFilesStore::maxBytes + 1));
    {
        ReviewedFilesStore store(path);
        bool valid = false;
        EXPECT_EQ(store.load(&valid), QSet<QString>{});
        // Valid although nothing was read: with the old list out of the way, the store can take
        // new entries.
        EXPECT_TRUE(valid);
        store.record("/two", true);
    }
    const QStringList aside = QDir(home.path()).entryList({"list.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    // The old list keeps its full size, so it was moved aside and not cut down.
    EXPECT_EQ(QFileInfo(home.path() + "/" + aside[0]).size(), ReviewedFilesStore::maxBytes + 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The new list begins with /two alone; /one is only in the file set aside.
    EXPECT_EQ(ReviewedFilesStore::decode(f.readAll()), QSet<QString>{"/two"});
}

} // namespace
