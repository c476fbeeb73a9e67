/*
 * Runs the duplicate finder's service end to end on real files in a temporary home: a scan lists
 * groups, and trashing, ignoring or dismissing then changes that list. Scans and trashing finish
 * later, through the event loop, so the fixture's helpers wait for the finished signal or the
 * outcome callback before a case looks at the result. The cases then compare the group list, the
 * status text, the session statistics, the ignore list on disk and the files left behind. Groups
 * are copied out of the service before an action, because an action changes the list they came
 * from.
 */
#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Workspace.h"
#include "Platform/UserDefaults.h"
#include "Scanners/DuplicateEngine.h"
#include "Scanners/DuplicateService.h"
#include "ScannerFixture.h"
#include "support/QmlTestSupport.h"
#include "Platform/SettingsKeys.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kv;

namespace {

QStringList namesOf(const DuplicateGroup& g)
{
    // Only the part after the last slash is kept. A path without a slash comes back whole, since
    // lastIndexOf gives -1 and mid then starts at 0. The order of g.files is preserved, so an
    // index into the result matches the same index in the group.
    QStringList out;
    for (const DuplicateFile& f : g.files)
        out << f.path.mid(f.path.lastIndexOf('/') + 1);
    return out;
}

// Each case gets a new fixture object, so files, counts and the ignore list start empty. Services
// are made as locals inside the cases and are gone before the fixture members they point to.
class DuplicateServiceTest : public ::testing::Test {
protected:
    // Declared first, so it is set up before the statistics service is constructed and removed
    // after that is destroyed.
    kvtest::TempHome home;
    // A folder inside the home rather than the home itself: the ignore list, decoys and outside
    // links can then exist without the scan finding them.
    QString root;
    // What each case's service counts, from nothing.
    SessionStatsService stats;
    // Hands out a pointer to the fixture's own counter, so a case can read stats directly after
    // the service has acted.
    DuplicateService::Services services() { return {&stats}; }
    void SetUp() override { root = home.mkdir("scan"); }
    // Demo mode is a stored setting that would carry over into the next case. Resetting it here
    // works even when an ASSERT ended the case early, because TearDown still runs.
    void TearDown() override { UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off")); }
    // Writes below the scan folder and returns the full path. The age is set after the content,
    // since writing would renew the modification time. A larger daysOld means an older file: of
    // copies aged 1 and 3, Keep Newest keeps the one aged 1.
    QString put(const QString& relative, const QByteArray& content, double daysOld = 1)
    {
        const QString p = home.writeFile("scan/" + relative, content);
        kvtest::setAge(p, daysOld);
        return p;
    }
    // Keep Newest / Delete All, waiting for the outcome to land.
    static TrashOutcome keepNewest(DuplicateService& s, const DuplicateGroup& g) { return landed(s, &DuplicateService::keepNewest, g); }
    static TrashOutcome deleteAll(DuplicateService& s, const DuplicateGroup& g) { return landed(s, &DuplicateService::deleteAll, g); }
    // Takes a single file instead of a group, so its signature does not fit Action and it needs
    // its own wait. The checks are EXPECT because ASSERT cannot be used in a function that returns
    // a value; if no outcome comes within 20 seconds, the case fails and gets an empty outcome.
    static TrashOutcome deleteFile(DuplicateService& s, const DuplicateFile& f)
    {
        std::optional<TrashOutcome> out;
        EXPECT_TRUE(s.deleteFile(f, &s, [&out](const TrashOutcome& o) { out = o; }));
        EXPECT_TRUE(kvtest::waitUntil([&] { return out.has_value(); }, 20000));
        return out.value_or(TrashOutcome{});
    }
    using Action = bool (DuplicateService::*)(const DuplicateGroup&, QObject*, DuplicateService::TrashDone);
    // Shared by the group actions through a member pointer. A true return means only that the
    // action was started; the outcome arrives later in the callback, so the event loop has to run
    // until it is filled in.
    static TrashOutcome landed(DuplicateService& s, Action action, const DuplicateGroup& g)
    {
        std::optional<TrashOutcome> out;
        EXPECT_TRUE((s.*action)(g, &s, [&out](const TrashOutcome& o) { out = o; }));
        EXPECT_TRUE(kvtest::waitUntil([&] { return out.has_value(); }, 20000));
        return out.value_or(TrashOutcome{});
    }
    // Scans and waits for the result.
    void scan(DuplicateService& s, qint64 minSize = 1)
    {
        // The spy exists before the scan starts, so the signal cannot be missed. A failed ASSERT
        // leaves only this helper, not the calling case, whose later checks then run on whatever
        // the service holds. The minimum of 1 byte lets cases use files as small as 10 bytes.
        QSignalSpy done(&s, &DuplicateService::scanFinished);
        s.scanForDuplicates(root, minSize);
        ASSERT_TRUE(done.wait(10000));
    }
};

TEST_F(DuplicateServiceTest, StatusTextsAndProgressOfAScan)
{
    // Sizes run from 2000 to 2249, each used once, so none of these files can have a twin. They
    // are there to push the file count past the steps at which the status text changes.
    for (int i = 0; i < 250; ++i)
        put(QStringLiteral("f/%1").arg(i), kvtest::patterned(2000 + i, quint32(i)));   // no size shared
    put("pair/a.txt", QByteArray(4000, 'a'));
    put("pair/b.txt", QByteArray(4000, 'a'));
    DuplicateService s(services(), nullptr);
    QStringList texts;
    QList<double> progress;
    QObject::connect(&s, &DuplicateService::statusMessageChanged, [&] { texts << s.statusMessage(); });
    QObject::connect(&s, &DuplicateService::scanProgressChanged, [&] { progress << s.scanProgress(); });
    scan(s);

    // Guards the slicing below: one opening text and three closing ones are cut off, and what
    // remains must be the counts. With 6 texts, mid(1, 2) leaves the two in the middle.
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.first(), "Finding files...");
    EXPECT_EQ(texts.mid(texts.size() - 3), QStringList({"Comparing files...", "Building results...", "Found 1 duplicate groups"}));
    // Counts between them come in hundreds, the last one 200 (252 files).
    const QStringList counts = texts.mid(1, texts.size() - 4);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), "Found 200 files...");
    for (const QString& t : counts)
        EXPECT_TRUE(t == "Found 100 files..." || t == "Found 200 files...") << t.toStdString();
    // Progress is announced once, at the end. A second signal with the same value would fail this
    // too, since the whole list is compared.
    EXPECT_EQ(progress, QList<double>({1.0}));
    EXPECT_FALSE(s.isScanning());
    ASSERT_EQ(s.duplicateGroups().size(), 1);
    // Two copies of 4000 bytes waste 4000, because one of them has to stay.
    EXPECT_EQ(s.duplicateGroups()[0].wastedSpace(), 4000);
}

TEST_F(DuplicateServiceTest, NothingSharedAndTheIgnoredSuffix)
{
    // The same letter but 10 and 11 bytes: files of different size cannot be equal, so there is
    // nothing to compare. Progress therefore stays at 0.0 and is not signalled at all.
    put("a", QByteArray(10, 'a'));
    put("b", QByteArray(11, 'a'));
    // Written before the service is made, because the list is expected to be loaded by then. Its
    // one entry matches no file here, yet the suffix still counts it: the number is the length of
    // the list, not of the groups left out.
    home.writeFile(".local/share/Kestrelvault/ignored_duplicates.json", R"({"ffff":"old.bin"})");
    DuplicateService s(services(), nullptr);
    QSignalSpy progress(&s, &DuplicateService::scanProgressChanged);
    scan(s);
    EXPECT_EQ(s.statusMessage(), "No duplicates found (1 ignored)");
    EXPECT_EQ(s.scanProgress(), 0.0);
    EXPECT_EQ(progress.count(), 0);
}

// A system folder is never searched: the status says so instead of claiming
// the folder holds no duplicates. The next scan of a plain folder reports as
// before.
TEST_F(DuplicateServiceTest, ASystemFolderIsSaidToBeLeftOut)
{
    DuplicateService s(services(), nullptr);
    // The second folder ends in a slash to check that the message shows the cleaned path,
    // /usr/share. The scan still has to send scanFinished, or a caller waiting for it would hang.
    for (const QString folder : {"/usr", "/usr/share/"}) {
        QSignalSpy done(&s, &DuplicateService::scanFinished);
        s.scanForDuplicates(folder, 1);
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(s.statusMessage(), QDir::cleanPath(folder) + " is a system folder, which is not searched for duplicates");
        EXPECT_TRUE(s.duplicateGroups().isEmpty());
    }
    put("a", QByteArray(10, 'a'));
    scan(s);
    EXPECT_EQ(s.statusMessage(), "No duplicates found");
}

TEST_F(DuplicateServiceTest, IgnoredGroupsStayOutAcrossLaunchesAndSkipsForOneScan)
{
    // two.bin is the newer copy, so it comes first in its group and gives the ignore entry its
    // name.
    put("x/one.bin", QByteArray(3000, 'x'), 2);
    put("x/two.bin", QByteArray(3000, 'x'), 1);
    put("y/one.jpg", QByteArray(5000, 'y'));
    put("y/two.jpg", QByteArray(5000, 'y'));
    {
        DuplicateService s(services(), nullptr);
        scan(s);
        ASSERT_EQ(s.duplicateGroups().size(), 2);
        // Groups are ordered by wasted space: y wastes 5000 and comes first, x wastes 3000 and is
        // at index 1. It is copied because ignoring it removes it from the list.
        const DuplicateGroup x = s.duplicateGroups()[1];
        EXPECT_TRUE(x.fileHash.isEmpty());   // worked out only when needed
        s.ignoreGroup(x);
        EXPECT_EQ(s.duplicateGroups().size(), 1);
        // The entry is keyed by a digest of the content, so either copy gives the same key. The
        // digest is worked out at the moment of ignoring, since the group had none.
        EXPECT_EQ(s.ignoredHashes().value(DuplicateEngine::partialDigest(root + "/x/one.bin")), "two.bin");
    }
    DuplicateService next;   // a new launch reads the file
    EXPECT_EQ(next.ignoredCount(), 1);
    scan(next);
    ASSERT_EQ(next.duplicateGroups().size(), 1);
    EXPECT_EQ(next.statusMessage(), "Found 1 duplicate groups (1 ignored)");
    EXPECT_FALSE(next.duplicateGroups()[0].fileHash.isEmpty());   // there was something to leave out

    // Dismissing hides the group now and in the next scan only, and nothing is stored for it. That
    // is why two scans follow: the first must leave it out, the second must show it again.
    next.dismissGroup(next.duplicateGroups()[0]);
    EXPECT_TRUE(next.duplicateGroups().isEmpty());
    scan(next);
    EXPECT_TRUE(next.duplicateGroups().isEmpty());   // skipped once
    scan(next);
    EXPECT_EQ(next.duplicateGroups().size(), 1);     // and back

    next.clearAllIgnored();
    QFile f(DuplicateIgnoreList::path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Clearing writes an empty object to disk, so a later launch does not bring the old entries
    // back.
    EXPECT_EQ(f.readAll(), "{}");
}

TEST_F(DuplicateServiceTest, IgnoredListIsSortedByNameInCharacterOrder)
{
    home.writeFile(".local/share/Kestrelvault/ignored_duplicates.json",
                   R"({"h1":"apple.jpg","h2":"Zebra.jpg","h3":"apple.jpg","h4":"10.txt"})");
    DuplicateService s(services(), nullptr);
    QStringList order;
    for (const IgnoredItem& i : s.ignoredItems())
        order << i.filename + "/" + i.hash;
    // Character order puts digits before capitals and capitals before small letters, so Zebra.jpg
    // precedes apple.jpg. Equal names are ordered by hash, h1 before h3, which keeps the order
    // stable.
    EXPECT_EQ(order, QStringList({"10.txt/h4", "Zebra.jpg/h2", "apple.jpg/h1", "apple.jpg/h3"}));
    s.unignoreHash("h1");
    // Removing an unknown hash changes nothing: four entries less h1 leaves three. The second
    // service then shows that the removal reached the file.
    s.unignoreHash("not-there");
    EXPECT_EQ(s.ignoredCount(), 3);
    DuplicateService reread;
    EXPECT_FALSE(reread.ignoredHashes().contains("h1"));
}

// A list cut short, or one too long to read whole (though sound), is set
// aside for the user and a new one started.
TEST_F(DuplicateServiceTest, AnUnreadableIgnoreFileIsSetAsideNotOverwritten)
{
    struct Case {
        const char* what;
        QByteArray content;
        const char* words;
    };
    // The entry takes 15 characters and the spaces fill maxBytes, so the file is 15 bytes over the
    // limit. Trailing spaces are valid JSON, so size is the only reason to reject it.
    const QByteArray padded = QByteArray("{\"h1\": \"a.jpg\"}") +
                              QByteArray(int(DuplicateIgnoreList::maxBytes), ' ');
    const Case cases[] = {{"cut short", "{\"h1\": \"a.jpg\",", "could not be read"},
                          {"over the cap", padded, "the file is too large (16"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case, so the search for set-aside files finds just the one this case
        // produced.
        kvtest::TempHome fresh;
        const QString path = fresh.writeFile(".local/share/Kestrelvault/ignored_duplicates.json", c.content);
        DuplicateService s(services(), nullptr);
        EXPECT_EQ(s.ignoredCount(), 0);
        EXPECT_TRUE(s.ignoreListWarning().contains(c.words)) << s.ignoreListWarning().toStdString();
        const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"ignored_duplicates.unreadable-*.json"});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(QFileInfo(path).absolutePath() + "/" + aside[0]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == c.content);   // the user's list, untouched
    }

    // After a bad list the service must still be able to save. The new file holds the one group
    // ignored here; h1 from the damaged list is not carried over.
    home.writeFile(".local/share/Kestrelvault/ignored_duplicates.json", "{\"h1\": \"a.jpg\",");
    DuplicateService s(services(), nullptr);
    put("a", QByteArray(100, 'a'));
    put("b", QByteArray(100, 'a'));
    scan(s);
    s.ignoreGroup(s.duplicateGroups()[0]);
    QFile fresh(DuplicateIgnoreList::path());
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(fresh.readAll()).object().size(), 1);
}

TEST_F(DuplicateServiceTest, TrashingCopiesCountsThemAndReportsWhatFailed)
{
    for (const char* f : {"three/a", "three/b", "three/c"})
        put(f, QByteArray(7000, 't'));
    put("two/a", QByteArray(9000, 'w'));
    put("two/b", QByteArray(9000, 'w'));
    DuplicateService s(services(), nullptr);
    scan(s);
    ASSERT_EQ(s.duplicateGroups().size(), 2);
    const DuplicateGroup three = s.duplicateGroups()[0];   // 14,000 bytes wasted before 9,000
    // Remembered to show that removing a file from one group gives the other groups new ids as
    // well. Ids held from before an action must not be used to find a group afterwards.
    const QUuid twoId = s.duplicateGroups()[1].id;
    ASSERT_EQ(three.files.size(), 3);

    // One copy of three: the group stays with two, and every group is renewed.
    TrashOutcome out = deleteFile(s, three.files[2]);
    EXPECT_EQ(out.trashed, 1);
    ASSERT_EQ(s.duplicateGroups().size(), 2);
    EXPECT_NE(s.duplicateGroups()[1].id, twoId);
    EXPECT_EQ(s.duplicateGroups()[0].files.size(), 2);

    // All of a group whose second copy has gone meanwhile: the others go,
    // the failure is named, and the list no longer shows what went.
    const DuplicateGroup two = s.duplicateGroups()[1];
    // Removed behind the service's back, so the list still names a file that no longer exists when
    // Delete All reaches it.
    ASSERT_TRUE(QFile::remove(two.files[1].path));
    out = deleteAll(s, two);
    EXPECT_EQ(out.trashed, 1);
    ASSERT_EQ(out.failures.size(), 1);
    EXPECT_EQ(out.failures[0].name, namesOf(two)[1]);
    EXPECT_EQ(s.duplicateGroups().size(), 1);
    const auto alert = trashAlert(out);
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Some Files Couldn't Be Deleted");
    // Only the start is compared, because the text after the file name is the reason for the
    // failure.
    EXPECT_TRUE(alert->message.startsWith("Deleted 1 files, but 1 failed:\n\n• " + namesOf(two)[1] + ": "));

    keepNewest(s, s.duplicateGroups()[0]);
    EXPECT_TRUE(s.duplicateGroups().isEmpty());
    // One file went in each of the three actions. The copy the case removed itself was not trashed
    // by the service, so neither its count nor its bytes are included.
    EXPECT_EQ(stats.filesDeleted(), 3);
    EXPECT_EQ(stats.bytesFreed(), 7000 + 9000 + 7000);
}

TEST_F(DuplicateServiceTest, CopiesAreCheckedAgainRightBeforeTheyGo)
{
    const QByteArray same(7000, 'k');
    const QString keptA = put("a/new", same, 1), editedA = put("a/mid", same, 2), plainA = put("a/old", same, 3);
    const QString keptB = put("b/new", QByteArray(8000, 'b'), 1), otherB = put("b/old", QByteArray(8000, 'b'), 2);
    const QString oneC = put("c/one", QByteArray(9000, 'c'), 1), twoC = put("c/two", QByteArray(9000, 'c'), 2);
    DuplicateService s(services(), nullptr);
    scan(s);
    ASSERT_EQ(s.duplicateGroups().size(), 3);
    // Returns a copy, so the group stays valid after the list changes, and looks it up by path
    // because ids and positions do not last. An unknown path gives an empty group.
    auto groupOf = [&](const QString& path) {
        for (const DuplicateGroup& g : s.duplicateGroups())
            for (const DuplicateFile& f : g.files)
                if (f.path == path)
                    return g;
        return DuplicateGroup{};
    };
    auto failedNames = [](const TrashOutcome& o) {
        QStringList names;
        for (const TrashFailure& f : o.failures)
            names << f.name;
        return names;
    };
    // ReadWrite does not truncate, so changing the byte at offset 100 leaves the size as it was. A
    // check that looked at sizes alone would miss the edit.
    auto edit = [](const QString& path, char c) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(100);
        f.write(QByteArray(1, c));
    };

    // Keep Newest after another copy was edited (same size): only the copy
    // that still matches the kept one goes.
    const DuplicateGroup a = groupOf(keptA);
    ASSERT_EQ(a.files.first().path, keptA);
    edit(editedA, 'X');
    TrashOutcome out = keepNewest(s, a);
    EXPECT_EQ(out.trashed, 1);
    EXPECT_EQ(failedNames(out), QStringList{"mid"});
    EXPECT_TRUE(QFileInfo::exists(editedA));
    EXPECT_FALSE(QFileInfo::exists(plainA));

    // Keep Newest after the kept copy was deleted: nothing goes.
    const DuplicateGroup b = groupOf(keptB);
    ASSERT_TRUE(QFile::remove(keptB));
    // With the kept copy gone, the old one is the last holder of the content. It is reported as a
    // failure instead of going to the Trash.
    out = keepNewest(s, b);
    EXPECT_EQ(out.trashed, 0);
    EXPECT_EQ(failedNames(out), QStringList{"old"});
    EXPECT_TRUE(QFileInfo::exists(otherB));
    ASSERT_TRUE(trashAlert(out).has_value());
    EXPECT_EQ(trashAlert(out)->title, "Cannot Delete Files");

    // One copy whose only twin was edited is no duplicate any more; Delete
    // All leaves an edited copy too.
    const DuplicateGroup c = groupOf(oneC);
    edit(twoC, 'Y');
    // Picks the file by path, so the case does not depend on which copy the group lists first.
    const DuplicateFile one = c.files.first().path == oneC ? c.files.first() : c.files.last();
    out = deleteFile(s, one);
    EXPECT_EQ(out.trashed, 0);
    EXPECT_TRUE(QFileInfo::exists(oneC));
    // The group is still listed after the refused deletion. Delete All is meant to leave no copy,
    // so it takes the unedited file even without a twin, but not the one that changed since the
    // scan.
    out = deleteAll(s, groupOf(oneC));
    EXPECT_EQ(out.trashed, 1);
    EXPECT_EQ(failedNames(out), QStringList{"two"});
    EXPECT_TRUE(QFileInfo::exists(twoC));
    QCoreApplication::processEvents();   // the statistics of what went, counted only for it
    // These are plainA from Keep Newest and oneC from Delete All. Refused files add nothing.
    EXPECT_EQ(stats.filesDeleted(), 2);
}

// The scan listed two copies; then the older one's folder became a link to
// another folder holding a file of the same name and the same bytes. That
// file is not taken for the listed copy: it stays, and so does the listed one.
TEST_F(DuplicateServiceTest, ACopyWhoseFolderBecameALinkIsNotTakenForTheListedOne)
{
    const QByteArray same(7000, 'd');
    const QString kept = put("new/copy", same, 1);
    put("old/copy", same, 3);
    DuplicateService s(services(), nullptr);
    scan(s);
    ASSERT_EQ(s.duplicateGroups().size(), 1);
    const DuplicateGroup g = s.duplicateGroups()[0];
    // The listed file lives on under old.moved, while its old path will lead through the link to
    // the decoy. Name, size and bytes all agree there, so comparing content cannot tell the two
    // apart.
    ASSERT_TRUE(QDir(root).rename("old", "old.moved"));
    const QString decoy = home.writeFile("Decoy/old/copy", same);
    ASSERT_TRUE(QFile::link(home.path() + "/Decoy/old", root + "/old"));

    const TrashOutcome out = keepNewest(s, g);
    EXPECT_EQ(out.trashed, 0);
    ASSERT_EQ(out.failures.size(), 1);
    EXPECT_TRUE(out.failures[0].reason.contains("“copy” was replaced by another item since it was listed"))
        << out.failures[0].reason.toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + "/old.moved/copy"));
    EXPECT_TRUE(QFileInfo::exists(decoy));
    EXPECT_TRUE(QFileInfo::exists(kept));
    // Nothing may have reached the Trash by either route, neither the listed copy nor the decoy.
    EXPECT_TRUE(QDir(Paths::homeTrashFiles()).isEmpty());
}

TEST_F(DuplicateServiceTest, AHardLinkedCopyFreesNothing)
{
    const QString a = put("a", QByteArray(6000, 'h'));
    put("b", QByteArray(6000, 'h'));
    // The second name for a's data lies outside the scan folder, so the scan can learn of it only
    // from the link count.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(home.path() + "/outside-link").constData()), 0);
    DuplicateService s(services(), nullptr);
    scan(s);
    ASSERT_EQ(s.duplicateGroups().size(), 1);
    for (const DuplicateFile& f : s.duplicateGroups()[0].files)
        EXPECT_EQ(f.linkCount, f.path == a ? 2 : 1);
    deleteAll(s, s.duplicateGroups()[0]);
    EXPECT_EQ(stats.filesDeleted(), 2);
    // Both files are trashed, but the data of a is still held by the outside link. Only the 6000
    // bytes of b count as freed.
    EXPECT_EQ(stats.bytesFreed(), 6000);
}

TEST_F(DuplicateServiceTest, HardLinksInTheFolderAreListedAndTheirBytesCountOnce)
{
    const QString a = put("a", QByteArray(6000, 'k'));
    // Both names lie in the scan folder and share one set of data, so they form a group that
    // wastes nothing but is still shown.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(root + "/a-link").constData()), 0);
    DuplicateService s(services(), nullptr);
    scan(s);
    ASSERT_EQ(s.duplicateGroups().size(), 1);
    const DuplicateGroup& links = s.duplicateGroups()[0];
    EXPECT_EQ(links.files.size(), 2);
    for (const DuplicateFile& f : links.files)
        EXPECT_EQ(f.linkCount, 2);
    EXPECT_EQ(links.wastedSpace(), 0);
    EXPECT_EQ(s.totalWastedSpace(), 0);

    put("b", QByteArray(6000, 'k'));
    scan(s);
    ASSERT_EQ(s.duplicateGroups().size(), 1);
    EXPECT_EQ(s.duplicateGroups()[0].files.size(), 3);
    // Three names but two sets of data: a and its link share one, b has its own. One set is
    // redundant, so 6000 bytes are wasted, not 12000.
    EXPECT_EQ(s.duplicateGroups()[0].wastedSpace(), 6000);
    EXPECT_EQ(s.totalWastedSpace(), 6000);
}

// The tip about admin rights comes only with a failure that was a refusal of
// rights: a name too long for the Trash is no such thing.
TEST(TrashReport, MessagesOfAFailedBatch)
{
    TrashOutcome none;
    // The last value of each failure says whether rights were refused. All three share one reason,
    // which the message then gives once instead of listing the files.
    for (int i = 1; i <= 3; ++i)
        none.failures << TrashFailure{QStringLiteral("f%1").arg(i), QStringLiteral("Permission denied"), true};
    const auto allFailed = trashAlert(none);
    ASSERT_TRUE(allFailed);
    EXPECT_EQ(allFailed->title, "Cannot Delete Files");
    EXPECT_EQ(allFailed->message,
              "None of the 3 files could be deleted.\n\nReason: Permission denied\n\nTip: These may require admin rights.");
    for (TrashFailure& f : none.failures)
        f = TrashFailure{f.name, QStringLiteral("File name too long"), false};
    EXPECT_EQ(trashAlert(none)->message, "None of the 3 files could be deleted.\n\nReason: File name too long");

    TrashOutcome some;
    some.trashed = 1;
    // Only the sixth failure is about rights, and the message lists just five. The tip must
    // therefore depend on all failures, not on those shown; 6 less 5 gives the "1 more".
    for (int i = 1; i <= 6; ++i)
        some.failures << TrashFailure{QStringLiteral("f%1").arg(i), QStringLiteral("r%1").arg(i), i == 6};
    some.failures[0].name = "f\n1"; // one bullet line per file, whatever its name holds
    const QString listed = "Deleted 1 files, but 6 failed:\n\n• f\u23CE1: r1\n• f2: r2\n• f3: r3\n• f4: r4\n• f5: r5\n...and 1 more";
    EXPECT_EQ(trashAlert(some)->message, listed + "\n\nTip: Some files require admin rights. Try deleting via " +
                                             kv::Workspace::fileManagerName() + " or Terminal.");
    some.failures[5].permission = false;
    EXPECT_EQ(trashAlert(some)->message, listed);
    // Two files trashed and no failure: there is nothing to tell, so no alert is made.
    EXPECT_FALSE(trashAlert(TrashOutcome{2, {}, false}).has_value());
}

TEST_F(DuplicateServiceTest, DemoDataAnswersAndRefusesTrashing)
{
    DemoDataService::shared().setDemoModeType("silicon");
    DuplicateService s(services(), nullptr);
    // Shortens the pause of a demo scan so the case does not wait long. It has to be set before
    // the scan starts.
    s.demoPauseMs = 10;
    scan(s);
    ASSERT_EQ(s.duplicateGroups().size(), 4);
    EXPECT_EQ(s.statusMessage(), "Found 4 duplicate groups");
    EXPECT_EQ(s.duplicateGroups()[0].fileHash, "abc123");
    EXPECT_EQ(namesOf(s.duplicateGroups()[0]).size(), 3);
    EXPECT_TRUE(s.duplicateGroups()[0].files[0].path.startsWith("/Users/creator/Documents/"));   // table order, not by date
    // Sizes are shown in units of 1000, so 548,500,000 bytes read as 548.5 MB.
    EXPECT_EQ(s.totalWastedSpace(), 548'500'000);
    EXPECT_EQ(s.totalWastedSpaceFormatted(), "548.5 MB");

    // A refusal still arrives through the callback, with refused set, and the list stays as it
    // was. Ignoring a demo group, unlike trashing it, does work.
    const TrashOutcome refused = deleteAll(s, s.duplicateGroups()[0]);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(s.duplicateGroups().size(), 4);
    s.ignoreGroup(s.duplicateGroups()[1]);
    EXPECT_EQ(s.ignoredHashes().value("def456"), "Vacation_2024.jpg");

    // Leaving demo data empties the list and the text.
    DemoDataService::shared().setDemoModeType("off");
    ASSERT_TRUE(kvtest::waitUntil([&] { return s.duplicateGroups().isEmpty() && s.statusMessage().isEmpty(); }));
}

TEST_F(DuplicateServiceTest, ANewScanDropsTheOldOnesResults)
{
    put("first/a", QByteArray(1000, 'f'));
    put("first/b", QByteArray(1000, 'f'));
    put("second/a", QByteArray(2000, 's'));
    put("second/b", QByteArray(2000, 's'));
    DuplicateService s(services(), nullptr);
    QSignalSpy done(&s, &DuplicateService::scanFinished);
    s.scanForDuplicates(root + "/first", 1);
    // Started without waiting, so it replaces a scan that has had no chance to report. Only one
    // finished signal may arrive, and the size of 2000 shows that it belongs to the second folder.
    s.scanForDuplicates(root + "/second", 1);
    ASSERT_TRUE(done.wait(10000));
    // Gives a late result of the first scan the chance to arrive, so that the count below would
    // reveal it.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 1);
    ASSERT_EQ(s.duplicateGroups().size(), 1);
    EXPECT_EQ(s.duplicateGroups()[0].size, 2000);
}

} // namespace
