/*
 * Checks three steps behind a list of large files: finding them on disk, filtering and sorting
 * them, and storing filter texts. The scan tests write files under a temporary home and hand a
 * real folder to scanDirectory. The list tests touch no disk: they build BigFile values in memory
 * and pass them to sortedBigFiles. Results are mostly compared as lists of names, so a wrong order
 * fails as surely as a wrong file.
 */
#include "Platform/SavedFilters.h"
#include "Platform/UserDefaults.h"
#include "Scanners/BigFileList.h"
#include "Scanners/BigFileScan.h"
#include "Scanners/ScanRules.h"
#include "ScannerFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Counted in decimal units: minimumBytes(0.1) has to give exactly this number, and
// minimumBytes(10) a hundred times as much.
constexpr qint64 kMin = 100'000'000;

QStringList names(const QList<BigFile>& files)
{
    QStringList out;
    for (const BigFile& f : files)
        out << f.name;
    return out;
}

// GoogleTest builds a new fixture for each test, so files made by one test are not there for the
// next.
class BigFileScanTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QString root;
    void SetUp() override { root = home.mkdir("scan"); }
    void big(const QString& relative, qint64 size = kMin) { kvtest::sparseFile(home, "scan/" + relative, size); }
};

TEST_F(BigFileScanTest, AFileOfExactlyTheMinimumIsListed)
{
    big("exact.bin", kMin);
    big("short.bin", kMin - 1);
    // "deep/er/large.mov" sorts before "exact.bin" by path, which is why exact.bin is found[1]
    // below although it was written first.
    big("deep/er/large.mov", 3 * kMin);
    const QList<BigFile> found = BigFileScan::scanDirectory(root, BigFileScan::minimumBytes(0.1), false);
    EXPECT_EQ(names(found), QStringList({"large.mov", "exact.bin"}));   // in path order
    EXPECT_EQ(found[1].size, kMin);
    EXPECT_EQ(found[1].path, root + "/exact.bin");
    EXPECT_EQ(BigFileScan::minimumBytes(0.1), kMin);
    EXPECT_EQ(BigFileScan::minimumBytes(10), 10'000'000'000);
}

TEST_F(BigFileScanTest, HiddenEntriesPackageContentsAndLinksAreNeverListed)
{
    // At 3 GB, thirty times the minimum, this file can be missing from the list only because of
    // where it lies, not because of its size.
    big("Apps/Editor.app/Contents/Resources/huge.bin", 30 * kMin);
    big("Photos.photoslibrary/originals/a.heic", 2 * kMin);
    big(".hidden/huge.bin", 30 * kMin);
    big(".secret.bin", 30 * kMin);
    big("real.bin", 2 * kMin);
    ASSERT_TRUE(QFile::link(root + "/real.bin", root + "/link-to-real.bin"));
    EXPECT_EQ(names(BigFileScan::scanDirectory(root, kMin, false)), QStringList({"real.bin"}));
}

TEST_F(BigFileScanTest, DeveloperArtefactsFollowTheSwitch)
{
    // Folder names, whole file names and endings are mixed here. BUNDLE.JS counts as a developer
    // file in upper case, while the folder Build below does not match build.
    const QStringList developer = {"proj/build/app.bin", "proj/node_modules/x/blob.bin", "out", "model.obj",
                                   "libhuge.a",          "yarn.lock",                    "BUNDLE.JS"};
    for (const QString& f : developer)
        big(f);
    big("proj/Build/kept.bin");   // names compare in exact case
    big("notes.txt");

    EXPECT_EQ(names(BigFileScan::scanDirectory(root, kMin, false)), QStringList({"notes.txt", "kept.bin"}));
    const QStringList all = names(BigFileScan::scanDirectory(root, kMin, true));
    EXPECT_EQ(all.size(), developer.size() + 2);
}

TEST_F(BigFileScanTest, AFolderInsideADeveloperFolderHoldsOnlyDeveloperFiles)
{
    big("vendor/lib/big.bin");
    // The scanned folder's own parents count: seen from the root of this scan the file is just
    // "big.bin", and it is "vendor" above it that hides it.
    EXPECT_TRUE(BigFileScan::scanDirectory(root + "/vendor/lib", kMin, false).isEmpty());
    EXPECT_EQ(BigFileScan::scanDirectory(root + "/vendor/lib", kMin, true).size(), 1);
    EXPECT_TRUE(BigFileScan::scanDirectory(root + "/missing", kMin, true).isEmpty());
}

TEST_F(BigFileScanTest, TheApplicationsOwnFoldersAreNeverListed)
{
    // A scan of the caches folder itself: ours stays out, another program's is listed.
    kvtest::sparseFile(home, ".cache/Kestrelvault/thumbnails.db", 2 * kMin);
    // Shares its first letters with the application's own folder, so a plain prefix test on the
    // path would wrongly leave it out.
    kvtest::sparseFile(home, ".cache/Kestrelvault2/big.bin", kMin);
    kvtest::sparseFile(home, ".cache/browser/big.bin", kMin);
    const QString caches = home.path() + "/.cache";
    EXPECT_EQ(names(BigFileScan::scanDirectory(caches, kMin, true)), QStringList({"big.bin", "big.bin"}));
    EXPECT_TRUE(BigFileScan::scanDirectory(caches + "/Kestrelvault", kMin, true).isEmpty());
    // With a minimum of one byte, size cannot explain the empty result.
    EXPECT_TRUE(BigFileScan::scanDirectory("/etc", 1, true).isEmpty());
}

// The list the screen shows

BigFile file(const QString& name, qint64 size, int day = 1)
{
    // No id is set here, yet LinkedAndSelectedFiles picks c.bin alone by its id, so values made
    // this way must get distinct ids by themselves.
    BigFile f;
    f.name = name;
    f.path = "/data/" + name;
    f.size = size;
    f.modificationDate = QDateTime(QDate(2024, 1, day), QTime(12, 0));
    return f;
}

TEST(BigFileList, NameFilterRules)
{
    // Already in descending size, so every expected list below is this order with the filtered
    // names taken out.
    const QList<BigFile> files = {file("Holiday.MOV", 5), file("notes.txt", 4), file("holiday-2.zip", 3)};
    struct Case {
        const char* text;
        bool exclude;
        QStringList expected;
    };
    // A text that is empty once its asterisks are gone filters nothing, also with exclude on;
    // otherwise the empty text would match every name and excluding it would clear the list.
    // "Holi*MOV" becomes "HoliMOV", which no name contains.
    const Case cases[] = {
        {"", false, {"Holiday.MOV", "notes.txt", "holiday-2.zip"}},
        {"", true, {"Holiday.MOV", "notes.txt", "holiday-2.zip"}},
        {"***", false, {"Holiday.MOV", "notes.txt", "holiday-2.zip"}},
        {"***", true, {"Holiday.MOV", "notes.txt", "holiday-2.zip"}},
        {"HOLIDAY", false, {"Holiday.MOV", "holiday-2.zip"}},
        {"holiday", true, {"notes.txt"}},
        {"holi*day", false, {"Holiday.MOV", "holiday-2.zip"}},   // the asterisk is removed, not a wildcard
        {"Holi*MOV", false, {}},
    };
    for (const Case& c : cases) {
        BigFileFilter f;
        f.text = c.text;
        f.exclude = c.exclude;
        EXPECT_EQ(names(sortedBigFiles(files, f, {}, {}, BigFileSortOrder::sizeDesc)), c.expected)
            << c.text << (c.exclude ? " exclude" : " include");
    }
}

TEST(BigFileList, LinkedAndSelectedFiles)
{
    const QList<BigFile> files = {file("a.bin", 5), file("b.bin", 4), file("c.bin", 3)};
    // Links are matched by full path in exact case: "/DATA/b.bin" does not hide "/data/b.bin".
    const QSet<QString> linked = {"/data/a.bin", "/DATA/b.bin"};
    BigFileFilter f;
    EXPECT_EQ(names(sortedBigFiles(files, f, {}, linked, BigFileSortOrder::sizeDesc)), QStringList({"b.bin", "c.bin"}));
    f.hideLinked = false;
    EXPECT_EQ(sortedBigFiles(files, f, {}, linked, BigFileSortOrder::sizeDesc).size(), 3);
    f.selectedOnly = true;
    // An empty selection shows nothing; it is not read as "no restriction".
    EXPECT_TRUE(sortedBigFiles(files, f, {}, linked, BigFileSortOrder::sizeDesc).isEmpty());
    EXPECT_EQ(names(sortedBigFiles(files, f, {files[2].id}, linked, BigFileSortOrder::sizeDesc)), QStringList({"c.bin"}));
}

TEST(BigFileList, OrdersAreStable)
{
    // Two files share a size and two share a day. Both must keep this input order in either
    // direction, so a descending order cannot be made by reversing the ascending one.
    const QList<BigFile> files = {file("2gb.mov", 2'000'000'000, 3), file("first-1gb.mp3", 1'000'000'000, 2),
                                  file("5gb.mkv", 5'000'000'000, 2), file("second-1gb.bin", 1'000'000'000, 1)};
    const BigFileFilter f;
    auto order = [&](BigFileSortOrder o) { return names(sortedBigFiles(files, f, {}, {}, o)); };
    EXPECT_EQ(order(BigFileSortOrder::sizeDesc), QStringList({"5gb.mkv", "2gb.mov", "first-1gb.mp3", "second-1gb.bin"}));
    EXPECT_EQ(order(BigFileSortOrder::sizeAsc), QStringList({"first-1gb.mp3", "second-1gb.bin", "2gb.mov", "5gb.mkv"}));
    // Not the alphabetical order of the endings, which would put .bin first.
    EXPECT_EQ(order(BigFileSortOrder::type), QStringList({"first-1gb.mp3", "second-1gb.bin", "5gb.mkv", "2gb.mov"}));
    EXPECT_EQ(order(BigFileSortOrder::dateDesc), QStringList({"2gb.mov", "first-1gb.mp3", "5gb.mkv", "second-1gb.bin"}));
    EXPECT_EQ(order(BigFileSortOrder::dateAsc), QStringList({"second-1gb.bin", "first-1gb.mp3", "5gb.mkv", "2gb.mov"}));
    for (BigFileSortOrder o : allBigFileSortOrders)
        EXPECT_EQ(bigFileSortOrderFromRaw(rawValue(o)), o);
    EXPECT_FALSE(bigFileSortOrderFromRaw("size (largest)").has_value());
}

TEST(SavedFilters, AddRemoveAndUnreadableValues)
{
    kvtest::TempHome home;
    const QString key = "savedBigFileFilters";
    SavedFilters::add(key, "IMG");
    SavedFilters::add(key, "IMG");
    SavedFilters::add(key, "img");
    EXPECT_EQ(SavedFilters::read(key), QStringList({"IMG", "img"}));
    // The stored value is the text of a JSON array, and remove takes out both copies of "a".
    UserDefaults::standard().setValue(key, R"(["a","b","a"])");
    SavedFilters::remove(key, "a");
    EXPECT_EQ(UserDefaults::standard().string(key), R"(["b"])");

    // One entry that is not a string makes the whole list unreadable, "a" included. The remove
    // that follows writes an empty list back even though "zzz" was not in it.
    UserDefaults::standard().setValue(key, R"(["a", 3])");
    EXPECT_TRUE(SavedFilters::read(key).isEmpty());
    SavedFilters::remove(key, "zzz");
    EXPECT_EQ(UserDefaults::standard().string(key), "[]");
    UserDefaults::standard().setValue(key, "not json");
    SavedFilters::add(key, "x");
    EXPECT_EQ(UserDefaults::standard().string(key), R"(["x"])");
}

} // namespace
