/*
 * Exercises the hand pack service against real folders and zip files: loading what is on disk,
 * importing archives, saving the user's own hands, drawing pictures and recovering from an import
 * that was killed. The cases write packs or archives with small helpers, let the service load or
 * import them, then compare its list of hands with the files left behind. The list in memory
 * changes on a load, an import or a save, so files written by hand show up after loadAllHands().
 * Picture checks are made again at drawing time, which is why several cases alter files after
 * loading.
 */
#include "Hands/HandPackArchive.h"
#include "Hands/HandImageProvider.h"
#include "Hands/HandPackService.h"
#include "Platform/Paths.h"
#include "Hands/ZipFixture.h"
#include "support/FaultHelper.h"
#include "support/Printers.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;

namespace {

// The picture is encoded in memory, so the same bytes can go into a zip entry or straight into a
// pack folder. The size can be given because some cases need one at or beyond the service's limit.
QByteArray pngBytes(QColor colour, QSize size = {8, 12})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return data;
}

// Each id becomes a hand whose picture is named after it: id g1 gives "g1.png", or "img/g1.png"
// when imageDir is "img". The mirror is left unset, so hands made here load without a mirror
// value.
QByteArray manifest(const QString& packId, const QStringList& handIds, const QString& imageDir = {})
{
    HandPack pack{packId, packId + " pack", "1", "Someone", {}};
    for (const QString& id : handIds)
        pack.hands.append({id, id.toUpper(), (imageDir.isEmpty() ? QString() : imageDir + "/") + id + ".png", "fun",
                           std::nullopt});
    return HandFormats::encodePack(pack);
}

// Returns nothing because ASSERT_TRUE can be used only in a function returning void. A failure to
// open ends this helper, not the test that called it. Missing parent folders are created first, so
// a case can write a whole pack without preparing its folders.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList ids(const QList<HandAsset>& hands)
{
    QStringList out;
    for (const auto& h : hands)
        out << h.id;
    return out;
}

// The order matters: built-in hands come first in the service's list, so cases take mid(10) to get
// just the hands that packs have added.
const QStringList kBuiltInIds{"hand_bling_kong", "hand_bubba",  "hand_pointing", "hand_bracelet", "hand_woman",
                              "hand_man",        "hand_cat",    "hand_dog",      "hand_skeleton", "hand_ai"};

// Gives each case a service, a scratch folder for archives and helpers that build them. The packs
// themselves live under the data folder, not in scratch, so they need clearing separately.
class HandPackServiceTest : public ::testing::Test {
protected:
    // The case's own store, read again once the packs folder is empty.
    HandPackService service;
    QTemporaryDir scratch;

    // The service member is built before this runs and may already have read packs left on disk by
    // an earlier case. Removing the folder does not change its list, so the reload has to come
    // second.
    void SetUp() override
    {
        QDir(packsRoot()).removeRecursively();
        service.loadAllHands();
    }
    static QString packsRoot() { return Paths::join(Paths::dataFolder(), "HandPacks"); }
    QString zip(const QString& fileName, const QList<kvtest::ZipEntry>& entries)
    {
        // EXPECT_TRUE is used because this function returns a value, which rules out the ASSERT
        // macros; a failed write is reported and the path is still returned.
        const QString path = scratch.filePath(fileName);
        EXPECT_TRUE(kvtest::writeZip(path, entries));
        return path;
    }
    // The archive's file name and the pack id are separate on purpose: a pack is installed in a
    // folder named after the archive, so "Spooky-Pack.zip" with id spooky lands in
    // HandPacks/Spooky-Pack.
    QString goodPack(const QString& fileName, const QString& packId, const QStringList& handIds)
    {
        // The archive also holds an entry for the folder "img/" itself, so the import has to cope
        // with folder entries as well as files.
        QList<kvtest::ZipEntry> entries{{"manifest.json", manifest(packId, handIds, "img")}, {"img/", {}}};
        for (const QString& id : handIds)
            entries.append({("img/" + id + ".png").toUtf8(), pngBytes(Qt::red)});
        return zip(fileName, entries);
    }
};

TEST_F(HandPackServiceTest, FirstStartOffersTheTenBuiltInHandsWithTheirPictures)
{
    // SetUp() removed this folder, so finding it again shows that loading creates it.
    EXPECT_TRUE(QFileInfo(packsRoot()).isDir());
    EXPECT_EQ(ids(service.installedHands()), kBuiltInIds);
    EXPECT_TRUE(service.installedPacks().isEmpty());
    EXPECT_EQ(service.installedHands().first().name, QString::fromUtf8("Bling Kong \xF0\x9F\xA6\x8D"));
    for (const HandAsset& h : service.installedHands()) {
        EXPECT_EQ(h.imagePath, h.id);
        EXPECT_EQ(h.mirror, std::optional<bool>(false));
        const QImage image = service.getHandImage(h);
        ASSERT_FALSE(image.isNull()) << h.id.toStdString();
        EXPECT_EQ(image.size(), QSize(240, 360));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the background is transparent";
        // The grid has 45 rows (y from 120 to 296) and 30 columns (x from 60 to 176), 1350 samples
        // in all. More than 300 of them must be fully opaque, so a blank or nearly blank picture
        // fails while the hand's shape stays free.
        int opaque = 0;
        for (int y = 120; y < 300; y += 4)
            for (int x = 60; x < 180; x += 4)
                opaque += qAlpha(image.pixel(x, y)) == 255;
        EXPECT_GT(opaque, 300) << h.id.toStdString() << " has a hand in its middle";
    }
    // Neither an unknown asset name nor an absolute path to a missing file is an error for the
    // caller; both give a null image.
    EXPECT_TRUE(service.getHandImage({"x", "x", "no_such_asset", "c", {}}).isNull());
    EXPECT_TRUE(service.getHandImage({"x", "x", "/nowhere/x.png", "c", {}}).isNull());
}

TEST_F(HandPackServiceTest, LoadingSkipsWhatIsNotAReadablePackAndMakesPathsAbsolute)
{
    writeFile(packsRoot() + "/stray.txt", "not a pack");
    QDir().mkpath(packsRoot() + "/empty");
    writeFile(packsRoot() + "/broken/manifest.json", R"({"packId":"b","hands":[]})");
    writeFile(packsRoot() + "/good/manifest.json", manifest("good", {"g1", "g2"}));
    writeFile(packsRoot() + "/good/g1.png", pngBytes(Qt::blue));
    // A manifest may not point outside its folder, nor use odd ids.
    writeFile(packsRoot() + "/sly/manifest.json",
              R"({"packId":"sly","packName":"S","version":"1","author":"x","hands":[)"
              R"({"id":"ok","name":"OK","imagePath":"ok.png","category":"c","mirror":true},)"
              R"({"id":"out","name":"Out","imagePath":"../good/g1.png","category":"c"},)"
              R"({"id":"../x","name":"X","imagePath":"x.png","category":"c"}]})");
    // This pack is well formed but reached through a link in the packs folder, and loading passes
    // over it: l1 is missing from the ids expected below.
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath("manifest.json"), manifest("linked", {"l1"}));
    ASSERT_TRUE(QFile::link(elsewhere.path(), packsRoot() + "/linked"));

    service.loadAllHands();
    const QList<HandAsset> hands = service.installedHands();
    // Two packs remain, good and sly. A broken manifest drops its whole pack, while in sly the
    // hands with a bad path or id are dropped one by one and "ok" stays.
    ASSERT_EQ(service.installedPacks().size(), 2);
    EXPECT_EQ(ids(hands).mid(0, 10), kBuiltInIds);
    // Sorted before comparing, so the test does not rely on the order in which the pack folders
    // are read.
    QStringList extra = ids(hands).mid(10);
    extra.sort();
    EXPECT_EQ(extra, (QStringList{"g1", "g2", "ok"}));
    const auto g1 = service.getHand("g1");
    ASSERT_TRUE(g1);
    EXPECT_EQ(g1->imagePath, packsRoot() + "/good/g1.png");
    EXPECT_FALSE(service.getHandImage(*g1).isNull());
    // A hand whose picture file is missing is still listed, so callers must be ready for a null
    // image from an installed hand.
    EXPECT_TRUE(service.getHandImage(*service.getHand("g2")).isNull()) << "its picture is missing";
    EXPECT_EQ(service.getHand("ok")->mirror, std::optional<bool>(true));
    EXPECT_FALSE(service.getHand("g1")->mirror.has_value());
}

// A link may stand anywhere on a picture's way, not only at its end: the
// picture is drawn only when every step of its name stays inside the pack.
TEST_F(HandPackServiceTest, APicturesPathNeverLeavesItsPackThroughALink)
{
    // Two ways out are laid: in deep the picture itself is a link, in sly the folder sub is one.
    // The file inner.png, in a real subfolder, shows that subfolders as such are allowed.
    QTemporaryDir outside;
    writeFile(outside.filePath("pic.png"), pngBytes(Qt::green));
    writeFile(packsRoot() + "/deep/manifest.json", manifest("deep", {"inner", "via"}, "sub"));
    writeFile(packsRoot() + "/deep/sub/inner.png", pngBytes(Qt::blue));
    ASSERT_TRUE(QFile::link(outside.filePath("pic.png"), packsRoot() + "/deep/sub/via.png"));
    writeFile(packsRoot() + "/sly/manifest.json", manifest("sly", {"pic"}, "sub"));
    ASSERT_TRUE(QFile::link(outside.path(), packsRoot() + "/sly/sub"));

    service.loadAllHands();
    // The three hands are listed because their manifest paths look harmless as text. The links are
    // noticed when the picture is asked for, so that check must stay in the drawing path.
    for (const char* id : {"inner", "via", "pic"})
        ASSERT_TRUE(service.getHand(id)) << id;
    EXPECT_FALSE(service.getHandImage(*service.getHand("inner")).isNull()) << "a real subfolder of the pack";
    EXPECT_TRUE(service.getHandImage(*service.getHand("via")).isNull()) << "the picture is a link leading out";
    EXPECT_TRUE(service.getHandImage(*service.getHand("pic")).isNull()) << "a folder on the way is a link leading out";
    // A hand that did not come from a manifest: its path begins in the packs folder but steps
    // through ".." to the linked folder, and it gets no picture either.
    const HandAsset forged{"x", "x", packsRoot() + "/deep/../sly/sub/pic.png", "c", {}};
    EXPECT_TRUE(service.getHandImage(forged).isNull());
}

// A pack's pictures are read only from a folder that is the user's alone:
// one that others may write to, or another user's, could hand us any file.
TEST_F(HandPackServiceTest, APackFolderThatIsNotTheUsersAloneShowsNoPicture)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool otherUser;
        bool shown;
    };
    const Case cases[] = {{"the user's own", 0755, false, true},
                          {"open to others", 0777, false, false},
                          {"another user's", 0755, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && ::geteuid() != 0)
            continue;   // only root can give a folder to another user
        // Each row starts from an empty packs folder, since the owner or mode set by the row
        // before would otherwise carry over to this one.
        QDir(packsRoot()).removeRecursively();
        const QString folder = packsRoot() + "/theirs";
        writeFile(folder + "/manifest.json", manifest("theirs", {"t1"}));
        writeFile(folder + "/t1.png", pngBytes(Qt::blue));
        service.loadAllHands();
        // The pack is loaded while its folder is still the user's own and the change comes
        // afterwards, so it is getHandImage() that has to look at the owner and mode.
        ASSERT_TRUE(service.getHand("t1"));
        if (c.otherUser)
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        EXPECT_EQ(!service.getHandImage(*service.getHand("t1")).isNull(), c.shown);
    }
    // Takes the folder with its changed owner and mode away, so that it is not left behind for
    // later cases.
    QDir(packsRoot()).removeRecursively();
}

TEST_F(HandPackServiceTest, GetHandReturnsTheFirstHandWithTheId)
{
    // The pack uses the built-in id hand_woman for one of its two hands. Both are added to the
    // list, giving 10 + 2 = 12, but a lookup stops at the first match, and that is the built-in
    // one.
    writeFile(packsRoot() + "/a/manifest.json", manifest("a", {"hand_woman", "dup"}));
    service.loadAllHands();
    EXPECT_EQ(service.getHand("hand_woman")->imagePath, "hand_woman") << "a built-in id always wins";
    EXPECT_EQ(service.installedHands().size(), 12) << "a repeated id is listed again";
    EXPECT_FALSE(service.getHand("nobody"));
    EXPECT_FALSE(service.getHand(""));
    EXPECT_FALSE(service.getHand("HAND_WOMAN")) << "ids compare case-sensitively";
}

TEST_F(HandPackServiceTest, ImportInstallsAPackAndAReimportReplacesIt)
{
    // The spy counts the signal from here on, so the single import below must raise it exactly
    // once.
    QSignalSpy changed(&service, &HandPackService::installedHandsChanged);
    const QString archive = goodPack("Spooky-Pack.zip", "spooky", {"ghost", "bat"});
    auto first = service.importHandPack(archive);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    // The returned pack keeps the manifest's relative paths, whereas hands from installedHands()
    // carry absolute ones. Code that wants to draw a picture should take the hand from the
    // service's list.
    EXPECT_EQ(first.value().hands.first().imagePath, "img/ghost.png") << "paths as the manifest gives them";
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(service.installedHands()).mid(10), (QStringList{"ghost", "bat"}));
    EXPECT_FALSE(service.getHandImage(*service.getHand("bat")).isNull());
    // The unpacked picture must not be readable by the group or by others.
    QFileInfo picture(packsRoot() + "/Spooky-Pack/img/ghost.png");
    EXPECT_EQ(picture.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // This stray file tells replacing from merging: if a second import merely wrote over the
    // folder, the file would survive, and so would the hand bat.
    writeFile(packsRoot() + "/Spooky-Pack/left-over.txt", "from the first import");
    const QString second = goodPack("Spooky-Pack.zip", "spooky", {"ghost"});
    ASSERT_TRUE(service.importHandPack(second).ok());
    EXPECT_EQ(ids(service.installedHands()).mid(10), QStringList{"ghost"}) << "the pack is listed once";
    EXPECT_FALSE(QFileInfo::exists(packsRoot() + "/Spooky-Pack/left-over.txt"));
    // The working folders' names begin with a dot, so QDir::Hidden is needed; without it the count
    // would be 0 whatever was left behind.
    EXPECT_EQ(QDir(Paths::dataFolder()).entryList({".handpack-import-*"}, QDir::AllEntries | QDir::Hidden).size(), 0);
}

TEST_F(HandPackServiceTest, AFailedImportLeavesTheInstalledPackAsItWas)
{
    ASSERT_TRUE(service.importHandPack(goodPack("fun.zip", "fun", {"f1"})).ok());
    // The list is copied before the failures, so every row can be compared with the same state.
    const QList<HandAsset> before = service.installedHands();
    QSignalSpy changed(&service, &HandPackService::installedHandsChanged);

    struct Case {
        const char* what;
        QList<kvtest::ZipEntry> entries;
        const char* message;
    };
    // Each row is zipped as fun.zip, the name of the installed pack, so an import that went wrong
    // half-way would damage that very folder. The message column holds a word or two that must
    // appear in the error, which shows that the archive failed for the intended reason and not an
    // earlier one.
    const QList<Case> cases{
        {"manifest in a subfolder", {{"inner/manifest.json", manifest("fun", {"f1"})}}, "manifest.json"},
        {"manifest not JSON", {{"manifest.json", "{nope"}}, "correct format"},
        {"hand id with a slash", {{"manifest.json", manifest("fun", {"a/b"})}}, "hand id"},
        {"picture outside the pack", {{"manifest.json", R"({"packId":"fun","packName":"F","version":"1","author":"a","hands":[{"id":"x","name":"X","imagePath":"../../x.png","category":"c"}]})"}}, "outside"},
        {"entry climbing out", {{"manifest.json", manifest("fun", {"f1"})}, {"../../escaped.txt", "x"}}, "leaves its folder"},
        {"absolute entry", {{"/tmp/escaped-hand.txt", "x"}}, "leaves its folder"},
        {"symbolic link", {{"manifest.json", manifest("fun", {"f1"})}, {"f1.png", {}, "/etc/passwd"}}, "link"},
    };
    for (const Case& c : cases) {
        const auto result = service.importHandPack(zip("fun.zip", c.entries));
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_TRUE(result.error().contains(c.message)) << c.what << ": " << result.error().toStdString();
        // The list in memory and the manifest on disk are checked separately, since either could
        // change without the other.
        EXPECT_EQ(service.installedHands(), before) << c.what;
        EXPECT_TRUE(QFileInfo(packsRoot() + "/fun/manifest.json").isFile()) << c.what;
    }
    EXPECT_EQ(changed.count(), 0);
    // The climbing entry goes up two levels, and where that leads depends on how deep the
    // unpacking folder lies, so both the data folder and the one checked next are searched.
    EXPECT_FALSE(QFileInfo::exists(Paths::dataFolder() + "/escaped.txt"));
    EXPECT_FALSE(QFileInfo::exists(Paths::dataHome() + "/escaped.txt"));
    EXPECT_FALSE(QFileInfo::exists("/tmp/escaped-hand.txt"));
}

TEST_F(HandPackServiceTest, ArchiveNamesThatCouldReachOtherFoldersAreRefused)
{
    // Saving a hand creates the CustomHands folder and its manifest, giving the import below
    // something to overwrite.
    service.saveUserHand(QImage(QSize(4, 4), QImage::Format_ARGB32), {}, {1, 0, false, 0, 0, "Mine"}, "custom_a");
    const QByteArray customManifest = [] {
        QFile f(packsRoot() + "/CustomHands/manifest.json");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Without ".zip" these names become "CustomHands", "..", "my pack" and "p.v2". The first is
    // the folder of the user's own hands, the second leads to the parent folder, and the others
    // hold a space or a dot, which names may not have.
    for (const char* name : {"CustomHands.zip", "...zip", "my pack.zip", "p.v2.zip"}) {
        const auto result = service.importHandPack(goodPack(name, "p", {"p1"}));
        EXPECT_FALSE(result.ok()) << name;
    }
    // Comparing the bytes, and not just the hand list, shows that the refused CustomHands.zip did
    // not touch the user's manifest at all.
    QFile f(packsRoot() + "/CustomHands/manifest.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), customManifest);
    EXPECT_FALSE(service.importHandPack(scratch.filePath("missing.zip")).ok());
}

TEST(HandPackArchive, CapsOnEntriesAndUnpackedBytesStopAnArchive)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("big.zip");
    // Four entries, the folder "c/" included, which unpack to 6000 + 6000 + 1 = 12001 bytes. The
    // limits below are set around these two figures.
    ASSERT_TRUE(kvtest::writeZip(archive, {{"a.bin", QByteArray(6000, 'a')}, {"b.bin", QByteArray(6000, 'b')},
                                           {"c/", {}}, {"c/d.bin", "d"}}));
    // Every run unpacks into a fresh folder, so files from one run cannot influence the next.
    const auto run = [&](HandPackArchive::Limits limits) {
        QTemporaryDir out;
        return HandPackArchive::extract(archive, out.path(), limits);
    };
    EXPECT_TRUE(run({10, 20000}).ok());
    // Three entries are allowed and the archive has four, while 20000 bytes are plenty, so the
    // entry cap alone can stop it. The next run turns this round: ten entries are enough, but
    // 10000 bytes are fewer than 12001.
    const auto tooMany = run({3, 20000});
    ASSERT_FALSE(tooMany.ok());
    EXPECT_TRUE(tooMany.error().contains("more than 3 entries"));
    const auto tooBig = run({10, 10000});
    ASSERT_FALSE(tooBig.ok());
    EXPECT_TRUE(tooBig.error().contains("more than 10 KB")) << tooBig.error().toStdString();

    // Opening for writing creates an empty file, which has the right ending but is no archive.
    const QString notZip = dir.filePath("plain.zip");
    QFile(notZip).open(QIODevice::WriteOnly);
    QTemporaryDir out;
    EXPECT_FALSE(HandPackArchive::extract(notZip, out.path()).ok());
}

TEST_F(HandPackServiceTest, SavingUserHandsWritesTheirFilesAndKeepsTheManifestInOrder)
{
    QImage finished(QSize(240, 360), QImage::Format_ARGB32);
    finished.fill(Qt::green);
    QImage photo(QSize(64, 48), QImage::Format_RGB32);
    photo.fill(Qt::yellow);
    const HandMetadata first{0.6, 90, true, 150, 0, "First"};
    service.saveUserHand(finished, photo, first, "custom_1");
    service.saveUserHand(finished, photo, {1, 0, false, 0, 0, "Second"}, "custom_2");

    const QString folder = packsRoot() + "/CustomHands";
    // Besides the finished picture, the original photo and the editing values are stored, because
    // loadEditorData() needs them to open the hand again. These files are private to the user.
    for (const char* file : {"custom_1.png", "custom_1_source.png", "custom_1_meta.json", "manifest.json"}) {
        const QFileInfo info(folder + "/" + file);
        ASSERT_TRUE(info.isFile()) << file;
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0) << file;
    }
    const auto pack = service.installedPacks().last();
    EXPECT_EQ(pack.packId, "custom_pack");
    EXPECT_EQ(pack.packName, "My Custom Hands");
    EXPECT_EQ(pack.version, "1.0");
    EXPECT_EQ(pack.author, "User");
    EXPECT_EQ(ids(pack.hands), (QStringList{"custom_1", "custom_2"}));
    const HandAsset saved = pack.hands.first();
    EXPECT_EQ(saved.name, "First");
    EXPECT_EQ(saved.category, "custom");
    // The mirror listed for the hand comes from its metadata, where it is true.
    EXPECT_EQ(saved.mirror, std::optional<bool>(true));
    EXPECT_EQ(service.getHandImage(saved).size(), QSize(240, 360));

    const auto editor = service.loadEditorData("custom_1");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->meta, first);
    EXPECT_EQ(editor->source.size(), QSize(64, 48));

    // Saving again replaces the files and moves the hand to the end.
    service.saveUserHand(finished, photo, {2, 0, false, 0, 0, "First again"}, "custom_1");
    // Order in the manifest is the order of the latest save: custom_1 is taken out and appended,
    // so it does not appear twice.
    EXPECT_EQ(ids(service.installedPacks().last().hands), (QStringList{"custom_2", "custom_1"}));
    EXPECT_EQ(service.getHand("custom_1")->name, "First again");
    EXPECT_EQ(service.loadEditorData("custom_1")->meta.scale, 2);

    // A built-in hand has no editing files, and a saved hand whose metadata file is gone cannot be
    // edited either; both give an empty result.
    EXPECT_FALSE(service.loadEditorData("hand_woman"));
    QFile::remove(folder + "/custom_2_meta.json");
    EXPECT_FALSE(service.loadEditorData("custom_2"));
}

TEST_F(HandPackServiceTest, AnUnreadableManifestNeverDropsTheUsersHands)
{
    QImage image(QSize(12, 18), QImage::Format_ARGB32);
    image.fill(Qt::white);
    service.saveUserHand(image, image, {1, 0, false, 0, 0, "One"}, "custom_1");
    service.saveUserHand(image, image, {1, 0, true, 0, 0, "Two"}, "custom_2");
    const QString manifestPath = packsRoot() + "/CustomHands/manifest.json";
    writeFile(manifestPath, "{ damaged");

    service.loadAllHands();
    // The rebuilt list is sorted here, because this check is about which hands come back and not
    // in what order.
    QStringList listed = ids(service.installedHands()).mid(10);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"custom_1", "custom_2"})) << "rebuilt from the hands' own files";

    // Saving is the risky moment, as it writes the manifest anew. Had it started from an empty
    // list, just custom_3 would be left; the list must hold three hands, the new one last.
    service.saveUserHand(image, image, {1, 0, false, 0, 0, "Three"}, "custom_3");
    listed = ids(service.installedHands()).mid(10);
    EXPECT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.last(), "custom_3");
    EXPECT_EQ(QDir(packsRoot() + "/CustomHands").entryList({"manifest.unreadable-*"}).size(), 1)
        << "the damaged manifest is kept aside";
}

TEST_F(HandPackServiceTest, AnIdThatIsNotAPlainNameIsNeverWritten)
{
    QImage image(QSize(4, 4), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Joined to HandPacks/CustomHands, this id would climb two folders and write evil.png into the
    // data folder, which is where the next check looks.
    service.saveUserHand(image, image, {1, 0, false, 0, 0, "Bad"}, "../../evil");
    EXPECT_FALSE(QFileInfo::exists(Paths::dataFolder() + "/evil.png"));
    // A refused id must not leave a manifest behind either, and the list stays at the ten built-in
    // hands.
    EXPECT_FALSE(QFileInfo::exists(packsRoot() + "/CustomHands/manifest.json"));
    EXPECT_EQ(service.installedHands().size(), 10);
}

TEST_F(HandPackServiceTest, QmlSourcesServeOnlyInstalledPictures)
{
    const QString source = service.imageSource(QStringLiteral("hand_cat"));
    EXPECT_TRUE(source.startsWith("image://hand/")) << source.toStdString();
    // An unknown id gives an empty source and, from hand(), an invalid QVariant, which QML sees as
    // undefined.
    EXPECT_TRUE(service.imageSource(QStringLiteral("nobody")).isEmpty());
    // Built-in pictures are known by their asset name, so "hand_cat" counts as an installed path
    // although it is no file path.
    EXPECT_TRUE(service.isInstalledImagePath("hand_cat"));
    EXPECT_FALSE(service.isInstalledImagePath("/etc/passwd"));
    EXPECT_EQ(service.hand("hand_cat").toMap().value("name").toString(), "Cat Paw");
    EXPECT_FALSE(service.hand("nobody").isValid());
}

// A picture's size is read from its header before anything is decoded: a
// few bytes of a zip can describe billions of pixels.
TEST_F(HandPackServiceTest, PicturesBeyondTheStatedSizeAreRefusedAtImportAndNeverDrawn)
{
    const int limit = HandPackService::maxPictureSide;
    struct Case {
        QSize size;
        bool accepted;
    };
    // One pixel too wide, one pixel too high, then exactly at the limit, so each side is tested
    // alone and the limit itself is allowed. The accepted case comes last because its installed
    // pack is used after the loop.
    for (const Case& c : {Case{{limit + 1, 1}, false}, Case{{1, limit + 1}, false}, Case{{limit, 4}, true}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        const auto result = service.importHandPack(
            zip("wide.zip", {{"manifest.json", manifest("wide", {"w1"})}, {"w1.png", pngBytes(Qt::green, c.size)}}));
        EXPECT_EQ(result.ok(), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(result.error().contains(QStringLiteral("at most %1 \u00d7 %1 pixels").arg(limit)))
                << result.error().toStdString();
            EXPECT_FALSE(service.getHand("w1"));
        }
    }
    // One put into an installed pack afterwards is not drawn either.
    writeFile(packsRoot() + "/wide/w1.png", pngBytes(Qt::green, {limit + 1, 1}));
    // The service is not reloaded, so the hand is still listed from the import and the refusal
    // comes from drawing. A small requested size does not get round the limit, as the stored size
    // is what counts.
    ASSERT_TRUE(service.getHand("w1"));
    EXPECT_TRUE(service.getHandImage(*service.getHand("w1")).isNull());
    EXPECT_TRUE(service.getHandImage(*service.getHand("w1"), {100, 100}).isNull());
}

TEST_F(HandPackServiceTest, PicturesAreDecodedAtTheSizeTheyAreShownAt)
{
    const QSize stored(1200, 1800);
    ASSERT_TRUE(service.importHandPack(zip("big.zip", {{"manifest.json", manifest("big", {"b1"})},
                                                       {"b1.png", pngBytes(Qt::blue, stored)}}))
                    .ok());
    const HandAsset hand = *service.getHand("b1");
    EXPECT_EQ(service.getHandImage(hand).size(), stored) << "without a size, the picture as it is";
    // Fitting 1200 x 1800 into 100 x 100 is decided by the height: 1200 * 100 / 1800, cut to a
    // whole number, gives 66 x 100.
    EXPECT_EQ(service.getHandImage(hand, {100, 100}).size(), stored.scaled(100, 100, Qt::KeepAspectRatio));
    EXPECT_EQ(service.getHandImage(hand, {240, 360}).size(), QSize(240, 360));
    // Scaling up to fill this box would give 2666 x 4000, but the stored 1200 x 1800 comes back.
    EXPECT_EQ(service.getHandImage(hand, {4000, 4000}).size(), stored) << "never enlarged";
    EXPECT_EQ(service.getHandImage(*service.getHand("hand_cat"), {100, 100}).size(),
              QSize(240, 360).scaled(100, 100, Qt::KeepAspectRatio));

    // The thumbnails and the joystick ask through the image provider.
    HandImageProvider provider;
    QSize reported;
    const QString id = service.imageSource(hand.id).mid(QStringLiteral("image://hand/").size());
    const QImage thumbnail = provider.requestImage(id, &reported, QSize(100, 100));
    EXPECT_EQ(thumbnail.size(), stored.scaled(100, 100, Qt::KeepAspectRatio));
    // The size reported is that of the thumbnail, 66 x 100, not that of the stored picture.
    EXPECT_EQ(reported, thumbnail.size());
}

// A hand's picture is bounded on its own: the reader's allocation limit is
// one setting for the whole process, and after a hand was drawn a 6K
// screenshot (75 MB decoded) must still read everywhere else.
TEST_F(HandPackServiceTest, DrawingAHandLeavesEveryOtherPictureItsSizeLimit)
{
    // Read before the first hand is drawn, so a change made by either of the two draws below would
    // show.
    const int before = QImageReader::allocationLimit();
    ASSERT_TRUE(service.importHandPack(zip("p.zip", {{"manifest.json", manifest("p", {"p1"})},
                                                     {"p1.png", pngBytes(Qt::blue, {600, 900})}}))
                    .ok());
    EXPECT_FALSE(service.getHandImage(*service.getHand("p1")).isNull());
    EXPECT_FALSE(service.getHandImage(*service.getHand("p1"), {100, 100}).isNull());
    EXPECT_EQ(QImageReader::allocationLimit(), before);

    // Four bytes a pixel make 5760 * 3240 * 4 = 74,649,600 bytes once decoded, so a lowered limit
    // would show as a failed read below.
    QImage screenshot(5760, 3240, QImage::Format_RGB32);
    screenshot.fill(Qt::darkCyan);
    const QString path = scratch.filePath("screenshot.png");
    ASSERT_TRUE(screenshot.save(path, "png"));
    QImageReader reader(path);
    const QImage read = reader.read();
    EXPECT_EQ(read.size(), screenshot.size()) << reader.errorString().toStdString();
}

// The tree below `root`: relative path -> content ("/" for a folder).
std::map<QString, QByteArray> tree(const QString& root)
{
    // A sorted map makes two trees comparable with ==, whatever order the folders were walked in.
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        // A file that cannot be opened is recorded as "?", so it shows up as a difference and is
        // not silently left out.
        out[QDir(root).relativeFilePath(p)] = QFileInfo(p).isDir() ? "/" : (f.open(QIODevice::ReadOnly) ? f.readAll() : "?");
    }
    return out;
}

QStringList workingFolders()
{
    // The names start with a dot, hence QDir::Hidden.
    return QDir(Paths::dataFolder()).entryList({".handpack-import-*"}, QDir::AllEntries | QDir::Hidden);
}

// An import killed at any point leaves, at the next start, the earlier pack
// or the new one in place and whole, and none of its working folders.
TEST_F(HandPackServiceTest, AnImportKilledPartWayLeavesOnePackWholeAndNoWorkingFolder)
{
    // Both archives must be called fun.zip to be installed in the same folder, so the newer one
    // needs a scratch folder of its own.
    QTemporaryDir newer;
    const QString older = goodPack("fun.zip", "fun", {"old1", "old2"});
    const QString update = newer.filePath("fun.zip");
    ASSERT_TRUE(kvtest::writeZip(update, {{"manifest.json", manifest("fun", {"new1"})}, {"new1.png", pngBytes(Qt::cyan)}}));
    // The new pack is imported once without interruption to record what its finished folder looks
    // like; the loop compares with this tree.
    ASSERT_TRUE(service.importHandPack(update).ok());
    const auto newTree = tree(packsRoot() + "/fun");

    struct Case {
        const char* point;
        bool newPackStays;
        bool putBack;   // the earlier pack was out of its place when the import died
    };
    // Killed before the swap, the earlier pack is still in place. Killed during it, that pack has
    // been set aside and must be put back. Killed after it, the new pack is in place and just the
    // working folder remains to be cleared.
    for (const Case& c : {Case{"handImport.ready", false, false}, Case{"handImport.swapping", false, true},
                          Case{"handImport.swapped", true, false}}) {
        SCOPED_TRACE(c.point);
        // Puts the earlier pack back at the start of each round, since the round before may have
        // ended with the new one.
        ASSERT_TRUE(service.importHandPack(older).ok());
        const auto oldTree = tree(packsRoot() + "/fun");
        // The import runs in a separate helper process, because dying at the named point must not
        // take the test down with it.
        const kvtest::HelperRun run = kvtest::runHelper(c.point, 1, {"hand-import", update});
        ASSERT_TRUE(run.killed) << run.errors.toStdString();
        ASSERT_FALSE(workingFolders().isEmpty()) << "the kill left its working folder";

        // Recovery works on the disk and does not need a service, so the list is reloaded
        // afterwards. It returns one line for each pack it put back, which is why two of the three
        // cases expect none.
        const QStringList lines = HandPackService::recoverInterruptedImports();
        service.loadAllHands();
        EXPECT_EQ(lines.size(), c.putBack ? 1 : 0) << lines.join('\n').toStdString();
        EXPECT_EQ(ids(service.installedHands()).mid(10),
                  c.newPackStays ? QStringList{"new1"} : (QStringList{"old1", "old2"}));
        EXPECT_EQ(tree(packsRoot() + "/fun"), c.newPackStays ? newTree : oldTree);
        EXPECT_EQ(workingFolders(), QStringList());
    }

    // The first import of a pack, killed before it was in place, leaves nothing.
    QDir(packsRoot() + "/fun").removeRecursively();
    service.loadAllHands();
    // With fun removed there is no earlier pack to set aside, so recovery has nothing to put back
    // and reports nothing; it just clears the working folder.
    ASSERT_TRUE(kvtest::runHelper("handImport.swapping", 1, {"hand-import", update}).killed);
    EXPECT_TRUE(HandPackService::recoverInterruptedImports().isEmpty());
    service.loadAllHands();
    EXPECT_EQ(ids(service.installedHands()), kBuiltInIds);
    EXPECT_EQ(workingFolders(), QStringList());

    // A working folder left by an earlier version names no pack: the earlier
    // pack goes back under its pack id.
    const QString legacy = Paths::dataFolder() + "/.handpack-import-Ab12Cd/previous";
    writeFile(legacy + "/manifest.json", manifest("legacy", {"l1"}));
    writeFile(legacy + "/l1.png", pngBytes(Qt::red));
    EXPECT_EQ(HandPackService::recoverInterruptedImports().size(), 1);
    service.loadAllHands();
    EXPECT_EQ(ids(service.installedHands()).mid(10), QStringList{"l1"});
    // The folder name is taken from the packId in the manifest, "legacy", as neither the working
    // folder's name nor "previous" tells where the pack belongs.
    EXPECT_TRUE(QFileInfo(packsRoot() + "/legacy/l1.png").isFile());
    EXPECT_EQ(workingFolders(), QStringList());
}

} // namespace
