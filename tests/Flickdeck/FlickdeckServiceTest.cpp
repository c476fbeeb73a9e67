/*
 * Drives the FlickdeckService engine over real files in a temporary home and compares its queue,
 * counters, feedback text, undo history and sounds with what is left on disk. A typical test fills
 * the queue from a folder scan, a list of records or a manual load, passes a card to decide(), may
 * call undo(), and then checks both the engine and the files. Scans, queue loads and links finish
 * after the call returns, so the tests wait for a callback, a signal or a feedback text before
 * they look. Settings and demo mode are reached through shared objects, so a test sets them before
 * the step that depends on them.
 */
#include "Apps/AppsFixture.h"
#include "Demo/DemoDataService.h"
#include "Flickdeck/FlickdeckService.h"
#include "FlickdeckEngineFixture.h"
#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"
#include "Platform/UserDefaults.h"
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

using namespace kv;

namespace {

// Adds blocking helpers to the shared fixture, which supplies the engine, the temporary home,
// decide() and undo(), so that a test body can read as a plain sequence of steps.
class FlickdeckEngine : public kvtest::FlickdeckEngineFixture {
protected:
    // Turns the asynchronous scan into a blocking one. The callback sets a local flag by
    // reference, so the wait has to stay in this scope.
    void scan(const QString& folder, bool viewableOnly = false, bool includeReviewed = false)
    {
        bool done = false;
        engine->scanForFiles(folder, viewableOnly, includeReviewed, [&] { done = true; });
        ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    }
    // Keeps the queue's own order, so a comparison with a literal list checks the sorting as well
    // as the selection.
    QStringList names() const
    {
        QStringList out;
        for (const FlickdeckFile& f : engine->queue())
            out << f.name;
        return out;
    }
    // Builds a card without putting it in the queue. The size is whatever the caller claims and
    // need not match the disk: the demo test gives 2000000000 for a file of 150000 bytes.
    FlickdeckFile card(const QString& path, qint64 size)
    {
        FlickdeckFile f;
        f.path = path;
        f.name = QFileInfo(path).fileName();
        f.size = size;
        f.dateCreated = f.dateModified = QDateTime::currentDateTime();
        return f;
    }
    // Puts one card for `path` in the queue (a manual load of that file).
    FlickdeckFile load(const QStringList& paths)
    {
        // Every path is offered to the queue, but only the front card is returned. Tests that load
        // several files find the others through engine->queue(). An empty queue gives a default
        // card instead of a call to first() on an empty list.
        const QList<FlickdeckFile> queue = loadQueue(paths);
        return queue.isEmpty() ? FlickdeckFile{} : queue.first();
    }
};

// Places files on both sides of each filter. The size limit is exclusive: 100000 bytes is left out
// and 100001 is taken. Hidden files, hidden folders, Sorted and Tetherfold folders at any tested
// depth, and the inside of a photo library are skipped although their files are large enough.
TEST_F(FlickdeckEngine, FolderScanFiltersAndCap)
{
    const QString root = home.mkdir("Review");
    home.writeFile("Review/exact.mov", 100000);
    home.writeFile("Review/over.mov", 100001);
    home.writeFile("Review/notes.txt", 200000);
    home.writeFile("Review/UPPER.JPG", 300000);
    home.writeFile("Review/.hidden.mov", 500000);
    home.writeFile("Review/.cache/inside.mov", 500000);
    home.writeFile("Review/Sorted/sorted.mov", 500000);
    home.writeFile("Review/deep/Tetherfold/linked.mov", 500000);
    home.writeFile("Review/Photos.photoslibrary/inner.jpg", 500000);
    const QString linked = home.writeFile("Review/linked-elsewhere.mov", 400000);

    scan(root);
    EXPECT_EQ(names(), (QStringList{"linked-elsewhere.mov", "UPPER.JPG", "notes.txt", "over.mov"}));
    EXPECT_EQ(engine->totalCount(), 4);
    // The batch size is the sum of the four accepted files, 1000001 bytes, so a skipped file that
    // slipped in would show up here too.
    EXPECT_EQ(engine->originalBatchSize(), 400000 + 300000 + 200000 + 100001);
    EXPECT_TRUE(engine->queue()[1].isViewable);  // upper-case extension

    // With viewableOnly set, notes.txt drops out while the image and the movies stay.
    scan(root, true);
    EXPECT_EQ(names(), (QStringList{"linked-elsewhere.mov", "UPPER.JPG", "over.mov"}));

    // A reviewed path is left out unless asked for.
    decide(FlickdeckAction::keep, engine->queue().first());
    scan(root, true);
    EXPECT_FALSE(names().contains("linked-elsewhere.mov"));
    scan(root, true, true);
    EXPECT_TRUE(names().contains("linked-elsewhere.mov"));
    // The setting has the same effect as passing includeReviewed: this scan leaves the argument
    // false and still gets the reviewed file.
    engine->setShowReviewedFiles(true);
    scan(root, true);
    EXPECT_TRUE(names().contains("linked-elsewhere.mov"));
    Q_UNUSED(linked);

    // At most 50 files, the first found; shown largest first.
    const QString many = home.mkdir("Many");
    // The sizes are all different, 100001 to 100200, and all above the limit, so only the cap can
    // reduce the 200 files to 50.
    for (int i = 0; i < 200; ++i)
        home.writeFile(QString("Many/f%1.bin").arg(i, 3, 10, QChar('0')), 100001 + i);
    scan(many);
    EXPECT_EQ(engine->queue().size(), FlickdeckService::maxQueueSize);
    for (int i = 1; i < engine->queue().size(); ++i)
        EXPECT_GE(engine->queue()[i - 1].size, engine->queue()[i].size);

    // An unreadable or missing folder gives an empty batch.
    scan(home.path() + "/missing");
    EXPECT_TRUE(engine->queue().isEmpty());
    EXPECT_EQ(engine->totalCount(), 0);
    EXPECT_FALSE(engine->isScanning());
}

// The old batch must end when the scan is requested, not when its result arrives. Otherwise the
// user could undo a decision from a batch that is being replaced.
TEST_F(FlickdeckEngine, StartingAScanEndsTheBatchAtOnce)
{
    const QString root = home.mkdir("R");
    home.writeFile("R/a.mov", 200000);
    scan(root);
    decide(FlickdeckAction::keep, engine->queue().first());
    ASSERT_EQ(engine->undoCount(), 1);
    // The reviewed flag is on because a.mov was just kept; without it the late result would be
    // empty and the check below would prove less. Nothing waits here, so the next three checks see
    // the state right after the call.
    engine->scanForFiles(root, false, true);
    EXPECT_TRUE(engine->isScanning());
    EXPECT_EQ(engine->undoCount(), 0);
    EXPECT_EQ(engine->kept(), 0);
    // A second scan supersedes the first: only its result is published.
    const QString other = home.mkdir("Other");
    home.writeFile("Other/b.mov", 300000);
    scan(other);
    QTest::qWait(100);   // proves that nothing happens: the first scan's late result is not published
    EXPECT_EQ(names(), QStringList{"b.mov"});
}

// Covers the two loaders that apply their own rules: hygiene records are capped at 500, and
// downloads use a lower size limit than a folder scan.
TEST_F(FlickdeckEngine, HygieneAndDownloadsQueues)
{
    QList<ScatteredFile> records;
    for (int i = 0; i < 600; ++i) {
        ScatteredFile s;
        s.path = home.writeFile(QString("Docs/r%1.pdf").arg(i), 10);
        s.name = QFileInfo(s.path).fileName();
        // Sizes run from 1000 to 1299 and each occurs twice, which keeps all of these below the
        // 5000-byte record added last.
        s.size = 1000 + (i % 300);
        records << s;
    }
    ScatteredFile skipped;
    // The system, our own data, the user's settings and the sort folders are
    // left out, also when the files are there.
    for (const QString& p : {QString("/etc/passwd"), home.writeFile(".local/share/Kestrelvault/x.pdf", 10),
                             home.writeFile(".config/x.pdf", 10), home.writeFile("Movies/Sorted/x.mov", 10)}) {
        skipped.path = p;
        // A size no other record has. It would put these entries at the front of the queue if they
        // were let through, and it lets the loop below recognise them.
        skipped.size = 999999;
        records << skipped;
    }
    ScatteredFile reasons;
    reasons.path = home.writeFile("Docs/tax.pdf", 10);
    reasons.size = 5000;
    reasons.matchedReasons = {"Contains Text", "Invoice"};
    // Added after more than 600 other records, yet expected at the front of a queue of 500. The
    // largest must therefore be picked before the cap is applied; cutting in order of arrival
    // would lose this one.
    records << reasons;
    bool done = false;
    engine->loadRavaVozuvQueue(records, [&] { done = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    EXPECT_EQ(engine->totalCount(), 500);
    EXPECT_EQ(engine->currentSource(), QueueSource::systemHygiene);
    // Of the two reasons the card carries "Invoice", not the generic "Contains Text" that comes
    // first in the list.
    EXPECT_EQ(engine->queue().first().matchedReason, "Invoice");
    for (const FlickdeckFile& f : engine->queue())
        EXPECT_NE(f.size, 999999);

    // Downloads: larger than 10000 bytes, hints, zip and dmg viewable.
    home.writeFile("Downloads/small.bin", 10000);
    home.writeFile("Downloads/just.bin", 10001);
    home.writeFile("Downloads/pack.zip", 20000);
    home.writeFile("Downloads/Tool.app/Contents/inner.bin", 30000);
    home.writeFile("Downloads/.hidden/x.bin", 30000);
    home.writeFile("Downloads/readme.txt", 40000);
    done = false;
    engine->loadDownloadsQueue(home.path() + "/Downloads", [&] { done = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    // The limit is again exclusive, so 10000 bytes is out and 10001 is in. Unlike hidden folders,
    // an application folder is entered, which is why inner.bin is listed.
    EXPECT_EQ(names(), (QStringList{"readme.txt", "inner.bin", "pack.zip", "just.bin"}));
    EXPECT_EQ(engine->currentSource(), QueueSource::flickdeck);
    EXPECT_TRUE(engine->queue()[2].isViewable);
    EXPECT_FALSE(engine->queue()[0].isViewable);
}

// A category's queue comes from the search the engine was built with, not
// from the shared one.
TEST_F(FlickdeckEngine, ACategoryQueueReadsTheEnginesOwnSearch)
{
    ScatteredFile s;
    s.path = home.writeFile("Docs/tax.pdf", 10);
    s.name = "tax.pdf";
    s.size = 5000;
    hygiene->setFoundFiles({{RavaVozuvCategory::documents, {s}}});
    // This loader is called without a callback, so the signal is what tells the test that the
    // queue is ready. The spy must exist before the call or it could miss the signal.
    QSignalSpy loaded(engine.get(), &FlickdeckService::queueLoaded);
    engine->loadRavaVozuvCategory(rawValue(RavaVozuvCategory::documents));
    ASSERT_TRUE(kvtest::waitUntil([&] { return loaded.size() == 1; }));
    EXPECT_EQ(names(), QStringList{"tax.pdf"});

    engine->loadRavaVozuvCategory(rawValue(RavaVozuvCategory::images));  // nothing found there: the queue stays
    EXPECT_EQ(names(), QStringList{"tax.pdf"});
}

// Installers are compared with applications found by a faked flatpak command and by an AppImage on
// disk. The Flatpak reference matches by its application id, while Obsidian 1.5.3 matches the
// installed 1.4.16, so the version does not have to agree.
TEST_F(FlickdeckEngine, DownloadsInstallersAreMatchedWithTheInstalledApplications)
{
    const AppLocations where = appstest::fixtureLocations(home);
    appstest::FakeRunner fake;
    fake.answer("flatpak", "list", appstest::FakeRunner::ok("org.gimp.GIMP\tGIMP\t2.10.36\tuser\n"));
    appstest::writeAppImage(home, "Applications/Obsidian-1.4.16.AppImage");
    // Both replacements have to be in place before the first load, so that the lookup uses the
    // fixture's folders and the scripted command answers instead of the real machine.
    engine->appLocations = where;
    engine->commandRunner = fake.runner();

    home.writeFile("Downloads/org.gimp.GIMP.flatpakref", 20000);
    home.writeFile("Downloads/Obsidian-1.5.3.AppImage", 30000);
    home.writeFile("Downloads/tool_2.1_amd64.deb", 40000);
    const auto hints = [&] {
        bool done = false;
        engine->loadDownloadsQueue(home.path() + "/Downloads", [&] { done = true; });
        EXPECT_TRUE(kvtest::waitUntil([&] { return done; }));
        QMap<QString, QString> out;
        // A card without a hint is stored as "none", which keeps it apart from a file that never
        // reached the queue: that one would read back as an empty string.
        for (const FlickdeckFile& f : engine->queue())
            out.insert(f.name, f.smartHint.value_or("none"));
        return out;
    };
    const QMap<QString, QString> found = hints();
    EXPECT_EQ(found.value("org.gimp.GIMP.flatpakref"), "✅ GIMP already installed");
    EXPECT_EQ(found.value("Obsidian-1.5.3.AppImage"), "✅ Obsidian already installed");
    EXPECT_EQ(found.value("tool_2.1_amd64.deb"), "none");   // not installed, and new

    // Without an installer among the downloads nothing asks for the applications.
    for (const QString& name : found.keys())
        QFile::remove(home.path() + "/Downloads/" + name);
    home.writeFile("Downloads/movie.mp4", 50000);
    // The number of commands is noted before the second load and compared after it. The order
    // matters, as hints() is what would run them.
    const qsizetype calls = fake.calls().size();
    EXPECT_EQ(hints().keys(), QStringList{"movie.mp4"});
    EXPECT_EQ(fake.calls().size(), calls);
}

TEST_F(FlickdeckEngine, TrashAndUndoBringTheFileBack)
{
    const QString path = home.writeFile("Pictures/cat.jpg", 150000);
    const FlickdeckFile f = load({path});
    decide(FlickdeckAction::trash, f);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(engine->trashed(), 1);
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 150000);
    EXPECT_EQ(engine->lastActionFeedback(), "Moved to Trash");
    EXPECT_TRUE(engine->reviewedFiles().contains(path));
    // The Trash may rename a file, so its place is read from the history entry. It has to be
    // copied now, because undo takes that entry away.
    const QString inTrash = *engine->undoStack().last().resultingPath;
    EXPECT_TRUE(Trash::isInTrash(inTrash));

    undo();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(inTrash));
    // The info record must go together with the file, or the Trash would list an item that is no
    // longer there.
    EXPECT_FALSE(QFileInfo::exists(Paths::homeTrashInfo() + "/cat.jpg.trashinfo"));
    EXPECT_EQ(engine->trashed(), 0);
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 0);
    EXPECT_EQ(engine->queue().first().id, f.id);
    EXPECT_EQ(engine->lastActionFeedback(), "Undid trash");
    EXPECT_FALSE(engine->reviewedFiles().contains(path));
    EXPECT_EQ(sounds.names(), (QStringList{"Basso", "Funk"}));
}

// The two files at the same path are told apart by size: 150000 bytes for the trashed one, 10 for
// the newcomer.
TEST_F(FlickdeckEngine, UndoNeverOverwritesTheOriginalPlace)
{
    const QString path = home.writeFile("Pictures/dog.jpg", 150000, 'a');
    decide(FlickdeckAction::trash, load({path}));
    const QString inTrash = *engine->undoStack().last().resultingPath;
    home.writeFile("Pictures/dog.jpg", 10, 'b');  // a new file took the place

    undo();
    EXPECT_EQ(QFileInfo(path).size(), 10);          // the newcomer is untouched
    EXPECT_TRUE(QFileInfo::exists(inTrash));        // the trashed file stays in the Trash
    EXPECT_EQ(engine->trashed(), 1);
    // A refused undo keeps its history entry and its count, which is what makes the second attempt
    // further down possible.
    EXPECT_EQ(engine->undoCount(), 1);
    EXPECT_FALSE(engine->lastActionFeedback().startsWith("Undid"));
    EXPECT_TRUE(engine->queue().isEmpty());

    // Once the place is free again, undo works.
    QFile::remove(path);
    undo();
    EXPECT_EQ(QFileInfo(path).size(), 150000);
    EXPECT_EQ(engine->lastActionFeedback(), "Undid trash");
}

TEST_F(FlickdeckEngine, FailedDecisionsCountNowhereAndComeBack)
{
    const QString path = home.writeFile("Docs/gone.pdf", 150000);
    const FlickdeckFile f = load({path});
    // This card is never queued; a decision works on the card it is given. It leaves one
    // successful entry in the history before the failures start.
    const FlickdeckFile other = card(home.writeFile("Docs/kept.pdf", 150000), 150000);
    decide(FlickdeckAction::keep, other);
    // Removed behind the engine's back, so the card is still valid but both the Trash and the sort
    // step find no file.
    QFile::remove(path);

    decide(FlickdeckAction::trash, f);
    EXPECT_TRUE(engine->lastActionFeedback().startsWith("Trash failed: "));
    EXPECT_EQ(engine->trashed(), 0);
    EXPECT_EQ(engine->queue().first().id, f.id);
    EXPECT_EQ(engine->undoCount(), 1);  // only the keep
    EXPECT_FALSE(engine->reviewedFiles().contains(path));

    decide(FlickdeckAction::tidyloom, f);
    EXPECT_TRUE(engine->lastActionFeedback().startsWith("Sort failed: "));
    EXPECT_EQ(engine->sorted(), 0);
    EXPECT_EQ(engine->queue().first().id, f.id);

    // Undo now takes back the keep, the last decision that happened.
    undo();
    EXPECT_EQ(engine->kept(), 0);
    EXPECT_EQ(engine->lastActionFeedback(), "Undid keep");
    undo();  // nothing left: nothing changes
    EXPECT_EQ(engine->lastActionFeedback(), "Undid keep");
}

// Two photos with the same name from different folders force a collision in Pictures/Sorted. The
// second becomes "photo 2.HEIC", with the number before the extension. A file without an extension
// goes to Documents.
TEST_F(FlickdeckEngine, SortingMovesByTypeNeverOverwritesAndUndoes)
{
    const QString first = home.writeFile("In/photo.HEIC", 150000, 'a');
    const QString second = home.writeFile("In2/photo.HEIC", 150000, 'b');
    const QString code = home.writeFile("In/notes.json", 150000);
    const QString plain = home.writeFile("In/README", 150000);
    load({first, second, code, plain});
    // Looks the card up by path each time, since every decision changes the queue and positions do
    // not stay the same.
    const auto byName = [&](const QString& path) {
        for (const FlickdeckFile& f : engine->queue())
            if (f.path == path)
                return f;
        return FlickdeckFile{};
    };
    decide(FlickdeckAction::tidyloom, byName(first));
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/Pictures/Sorted/photo.HEIC"));
    EXPECT_EQ(engine->lastActionFeedback(), "Sorted to Pictures");
    decide(FlickdeckAction::tidyloom, byName(second));
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/Pictures/Sorted/photo 2.HEIC"));
    EXPECT_EQ(engine->sorted(), 2);

    decide(FlickdeckAction::tidyloom, byName(code));
    EXPECT_EQ(engine->lastActionFeedback(), "Skipped (code file)");
    EXPECT_TRUE(QFileInfo::exists(code));
    EXPECT_EQ(engine->queue().first().path, code);

    decide(FlickdeckAction::tidyloom, byName(plain));
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/Documents/Sorted/README"));

    FlickdeckFile managed = byName(code);
    // Set by hand on a copy, so the check needs no real link. The managed state is reported ahead
    // of the code-file rule, although this file meets both.
    managed.isManaged = true;
    decide(FlickdeckAction::tidyloom, managed);
    EXPECT_EQ(engine->lastActionFeedback(), "⚠️ Skipped (Tetherfold file)");

    // The two skipped cards left no history entry, so the first undo reaches README and the second
    // the renamed photo. That takes the sorted count from 3 to 1.
    undo();  // README back
    EXPECT_TRUE(QFileInfo::exists(plain));
    undo();  // the second photo back to its own folder
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Pictures/Sorted/photo 2.HEIC"));
    EXPECT_EQ(engine->sorted(), 1);
}

// Sorting a file into the folder it is already in must not treat the file as its own name
// collision, which would rename it to something like "big 2.zip". The decision counts nowhere and
// the card stays.
TEST_F(FlickdeckEngine, AFileAlreadyInItsSortFolderStaysAsItIs)
{
    const QString path = home.writeFile("Downloads/Archives/big.zip", 150000);
    const FlickdeckFile f = load({path});
    decide(FlickdeckAction::tidyloom, f);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(home.path() + "/Downloads/Archives").entryList(QDir::Files), QStringList{"big.zip"});
    EXPECT_EQ(engine->sorted(), 0);
    EXPECT_EQ(engine->undoCount(), 0);
    EXPECT_EQ(engine->lastActionFeedback(), "Already in ~/Downloads/Archives");
    ASSERT_EQ(engine->queue().size(), 1);
    EXPECT_EQ(engine->queue().first().id, f.id);
    EXPECT_FALSE(engine->reviewedFiles().contains(path));

    // Reached through a link to the folder, it is the same folder.
    const QString viaLink = home.path() + "/Shortcut";
    ASSERT_TRUE(QFile::link(home.path() + "/Downloads/Archives", viaLink));
    // The path text now differs from the target folder, so comparing the strings is not enough;
    // the link has to be resolved first.
    decide(FlickdeckAction::tidyloom, load({viaLink + "/big.zip"}));
    EXPECT_EQ(QDir(home.path() + "/Downloads/Archives").entryList(QDir::Files), QStringList{"big.zip"});
    EXPECT_EQ(engine->sorted(), 0);
}

// The history is limited to ten entries but the counters are not: after eleven keeps there are 10
// undo steps and a count of 11.
TEST_F(FlickdeckEngine, HistoryKeepsTenAndExclusionCountsAsKept)
{
    QStringList paths;
    for (int i = 0; i < 11; ++i)
        paths << home.writeFile(QString("K/f%1.bin").arg(i), 150000);
    load(paths);
    for (int i = 0; i < 11; ++i)
        decide(FlickdeckAction::keep, engine->queue().first());
    EXPECT_EQ(engine->undoCount(), 10);
    EXPECT_EQ(engine->kept(), 11);
    // Twelve undos against ten entries: the last two do nothing. Ten cards return and the count
    // ends at 11 - 10 = 1, the oldest keep being out of reach.
    for (int i = 0; i < 12; ++i)
        undo();
    EXPECT_EQ(engine->queue().size(), 10);
    EXPECT_EQ(engine->kept(), 1);

    FlickdeckFile f = card(home.writeFile("K/invoice.pdf", 150000), 150000);
    f.matchedReason = "Invoice";
    QList<ScatteredFile> none;
    engine->reset();
    bool done = false;
    ScatteredFile s;
    s.path = f.path;
    s.size = f.size;
    s.matchedReasons = {"Invoice"};
    engine->loadRavaVozuvQueue({s}, [&] { done = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    engine->ignoreCurrentItem();
    EXPECT_EQ(engine->lastActionFeedback(), "Excluded for 'Invoice'");
    // The count starts again with the new batch, so this 1 is the exclusion itself. It adds no
    // history entry and therefore cannot be undone; it is recorded in the ignore list for that
    // path and reason.
    EXPECT_EQ(engine->kept(), 1);
    EXPECT_EQ(engine->undoCount(), 0);
    EXPECT_TRUE(hygiene->keywordIgnoreList().value(f.path).contains("Invoice"));
    EXPECT_EQ(sounds.names().last(), "bottle");
}

TEST_F(FlickdeckEngine, LinkWithoutTargetComesBack)
{
    const QString path = home.writeFile("Movies/big.mov", 150000);
    const FlickdeckFile f = load({path});
    QStringList texts;
    QObject listening;   // goes before `texts`
    QObject::connect(engine.get(), &FlickdeckService::feedbackChanged, &listening,
                     [&] { texts << engine->lastActionFeedback(); });
    decide(FlickdeckAction::tetherfold, f);
    // The first message appears before the attempt ends, so the wait is for the second one.
    // Collecting every change in texts proves that both were shown, and in this order.
    ASSERT_TRUE(kvtest::waitUntil([&] { return engine->lastActionFeedback() == "❌ No external drive"; }));
    EXPECT_EQ(texts, (QStringList{"⚠️ No Tetherfold target configured. Go to Settings → Storage.", "❌ No external drive"}));
    EXPECT_EQ(engine->queue().first().id, f.id);
    EXPECT_EQ(engine->tetherfolded(), 0);
    EXPECT_EQ(engine->undoCount(), 0);
    EXPECT_TRUE(QFileInfo(path).isFile());

    // A file already linked is never linked again.
    FlickdeckFile managed = f;
    managed.isManaged = true;
    decide(FlickdeckAction::tetherfold, managed);
    EXPECT_EQ(engine->lastActionFeedback(), "⚠️ Already Tetherfold'd");
    EXPECT_EQ(engine->queue().first().id, f.id);
}

// Needs a real mounted drive, and is skipped with the reason where one cannot be set up. Linking
// moves the data to the drive and leaves a symbolic link at the old path; undo has to reverse
// both.
TEST_F(FlickdeckEngine, LinkToDriveAndUndo)
{
    kvtest::LoopDrive drive("SwipeDrive");
    if (!drive.ok())
        GTEST_SKIP() << drive.whyNot().toStdString();
    UserDefaults::standard().setValue("tetherfoldTarget", drive.path());
    const QString path = home.writeFile("Movies/trip.mov", 300000, 'm');
    const FlickdeckFile f = load({path});
    decide(FlickdeckAction::tetherfold, f);
    ASSERT_TRUE(kvtest::waitUntil([&] { return engine->tetherfolded() == 1; }, 20000)) << engine->lastActionFeedback().toStdString();
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(links->linkedOriginalPaths().contains(path));
    EXPECT_TRUE(engine->lastActionFeedback().startsWith("Linked to " + drive.path()));
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 300000);

    undo();
    // Restoring copies data back and ends later than the call, so the final feedback marks the
    // moment when the disk can be checked. The wait is longer than the default, and on a timeout
    // the last feedback is printed.
    ASSERT_TRUE(kvtest::waitUntil([&] { return engine->lastActionFeedback() == "Restored from External Drive"; }, 20000))
        << engine->lastActionFeedback().toStdString();
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).size(), 300000);
    EXPECT_EQ(engine->tetherfolded(), 0);
    EXPECT_FALSE(links->linkedOriginalPaths().contains(path));
    EXPECT_EQ(engine->queue().first().id, f.id);
}

// In demo mode the decisions change counters, sounds and feedback as usual, but the real file must
// stay where it is.
TEST_F(FlickdeckEngine, DemoModeTouchesNoFile)
{
    const QString path = home.writeFile("Movies/real.mov", 150000);
    const FlickdeckFile f = card(path, 2000000000);
    DemoDataService::shared().setDemoModeType("silicon");
    decide(FlickdeckAction::trash, f);
    decide(FlickdeckAction::tidyloom, f);
    decide(FlickdeckAction::tetherfold, f);
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_FALSE(QDir(home.path() + "/Movies/Sorted").exists());
    EXPECT_EQ(engine->trashed(), 1);
    EXPECT_EQ(engine->sorted(), 1);
    EXPECT_EQ(engine->tetherfolded(), 1);
    // Trash and link each add the card's 2000000000 bytes; sorting frees nothing. The total does
    // not fit in 32 bits.
    EXPECT_EQ(engine->sessionStats().sizeReclaimed, 4000000000);
    EXPECT_TRUE(engine->lastActionFeedback().startsWith("Linked to "));
    EXPECT_EQ(sounds.names().mid(0, 2), (QStringList{"Basso", "Basso"}));  // the feedback runs twice

    // The victory figures follow the demo files by position.
    engine->setDemoForceVictory(true);
    const auto demo = DemoDataService::shared().demoSwipeFiles();
    int kept = 0, linked = 0, trashed = 0;
    for (int i = 0; i < demo.size(); ++i)
        (i % 5 == 0 ? kept : i % 3 == 0 ? linked : trashed)++;
    EXPECT_EQ(engine->kept(), kept);
    EXPECT_EQ(engine->tetherfolded(), linked);
    EXPECT_EQ(engine->trashed(), trashed);
    EXPECT_TRUE(engine->queue().isEmpty());

    // Turning demo off empties the game but keeps the history.
    const int history = engine->undoCount();
    DemoDataService::shared().setDemoModeType("off");
    EXPECT_EQ(engine->kept(), 0);
    EXPECT_EQ(engine->undoCount(), history);
}

// A stored list of numbers is not a list of paths. It must be read as empty and also left in the
// settings as it was, not replaced by the empty set.
TEST_F(FlickdeckEngine, ReviewedListOfTheWrongTypeIsIgnored)
{
    UserDefaults::standard().setValue(FlickdeckService::reviewedKey, QVariantList{1, 2, 3});
    // A new service is built because the fixture's engine already existed when the setting was
    // written.
    FlickdeckService fresh(services());
    EXPECT_TRUE(fresh.reviewedFiles().isEmpty());
    // Lets any pending write finish first, so that the size check below would notice an overwrite.
    fresh.waitForFileWork();
    EXPECT_EQ(UserDefaults::standard().value(FlickdeckService::reviewedKey).toList().size(), 3);
    UserDefaults::standard().setValue(FlickdeckService::reviewedKey, QStringList{"/a", "/b"});
    FlickdeckService again(services());
    EXPECT_EQ(again.reviewedFiles(), (QSet<QString>{"/a", "/b"}));
    // Resetting clears the game, not the memory of which files were reviewed.
    again.reset();
    EXPECT_EQ(again.reviewedFiles().size(), 2);
}

} // namespace
