#include "Demo/DemoDataService.h"
#include "Overview/DiskExplorerViewModel.h"
#include "Linking/LinkUtils.h"
#include "Format/ByteFormat.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"
#include "Platform/UserDefaults.h"
#include "support/PostSpy.h"
#include "support/ListedSwaps.h"
#include "support/TempHome.h"
#include "Platform/SettingsKeys.h"

#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kv;

namespace {

bool waitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 20000);
}

QStringList rowNames(const DiskExplorerViewModel& vm)
{
    QStringList out;
    for (int r = 0; r < vm.rowCount(); ++r) {
        const QModelIndex i = vm.index(r);
        const int kind = vm.data(i, DiskExplorerViewModel::KindRole).toInt();
        const QString indent(vm.data(i, DiskExplorerViewModel::DepthRole).toInt() * 2, ' ');
        out << indent + (kind == DiskExplorerViewModel::NodeRow ? vm.data(i, DiskExplorerViewModel::NameRole).toString()
                         : kind == DiskExplorerViewModel::LoadingRow ? QStringLiteral("Scanning...")
                                                                     : QStringLiteral("Empty Folder"));
    }
    return out;
}

} // namespace

class ExplorerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.writeFile("root/Big/.cache-inside", 400'000);    // hidden, but counts toward Big
        home.writeFile("root/Big/inner/f", 100'000);
        home.writeFile("root/file.bin", 250'000);
        home.writeFile("root/.hidden-top", 9'000'000);        // hidden at the listed level: left out
        home.mkdir("root/Empty");
        QFile::link(home.path() + "/root/Big", home.path() + "/root/link-to-big");
        root = home.path() + "/root";
    }
    void TearDown() override { UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off")); }
    kvtest::TempHome home;
    QString root;
};

TEST_F(ExplorerTest, LevelLeavesOutHiddenEntriesAndLinksAndSizesFoldersByTheirFiles)
{
    QList<FileEntry> entries = DiskExplorerViewModel::scanLevel(root);
    sortBySize(entries);
    QStringList got;
    for (const FileEntry& e : entries)
        got << e.name;
    EXPECT_EQ(got, QStringList({"Big", "file.bin", "Empty"}));
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[0].size, 500'000);   // its files' sizes, the hidden one too
    EXPECT_EQ(entries[2].size, 0);
    EXPECT_EQ(entries[1].size, 250'000);   // a file shows its own size
    EXPECT_FALSE(entries[1].isDirectory);
    EXPECT_TRUE(DiskExplorerViewModel::scanLevel(root + "/missing").isEmpty());
}

TEST_F(ExplorerTest, AFolderIsTheSumOfItsFilesSizes)
{
    // A file linked from two folders counts in both, as each folder's own
    // measure would; a sparse file's folder is never smaller than the file.
    home.writeFile("root/Other/own.bin", 40'000);
    ASSERT_EQ(::link(QFile::encodeName(root + "/Big/inner/f").constData(),
                     QFile::encodeName(root + "/Other/shared.bin").constData()), 0);
    home.mkdir("root/Videos");
    QFile sparse(root + "/Videos/film.mkv");
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(2'620'000'000));
    sparse.close();
    QHash<QString, qint64> sizes;
    for (const FileEntry& e : DiskExplorerViewModel::scanLevel(root))
        sizes.insert(e.name, e.size);
    EXPECT_EQ(sizes.value("Big"), 500'000);
    EXPECT_EQ(sizes.value("Other"), 140'000);
    EXPECT_EQ(sizes.value("Videos"), 2'620'000'000);
    // The same figure the move-and-link sheet and the wizard measure.
    for (const QString& name : {QStringLiteral("Big"), QStringLiteral("Other"), QStringLiteral("Videos")})
        EXPECT_EQ(sizes.value(name), LinkUtils::calculateTotalSize(root + "/" + name)) << name.toStdString();
}

TEST(ExplorerOrder, EqualSizesKeepListingOrder)
{
    QList<FileEntry> e = {{"/a", "a", 5, false}, {"/b", "b", 9, false}, {"/c", "c", 5, false}, {"/d", "d", 5, true}};
    sortBySize(e);
    EXPECT_EQ(e[0].name, "b");
    EXPECT_EQ(e[1].name, "a");
    EXPECT_EQ(e[2].name, "c");
    EXPECT_EQ(e[3].name, "d");
}

TEST_F(ExplorerTest, FoldersOpenLazilyWithLoadingAndEmptyRows)
{
    DiskExplorerViewModel vm;
    vm.chooseFolder(QUrl::fromLocalFile(root).toString());
    EXPECT_TRUE(vm.isScanning());
    EXPECT_EQ(vm.statusMessage(), "Scanning root...");
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));
    EXPECT_EQ(vm.statusMessage(), "Scan complete");
    EXPECT_EQ(vm.itemCountText(), "3 items");
    EXPECT_EQ(rowNames(vm), QStringList({"Big", "file.bin", "Empty"}));

    vm.setExpanded(0, true);
    EXPECT_EQ(rowNames(vm), QStringList({"Big", "  Scanning...", "file.bin", "Empty"}));
    ASSERT_TRUE(waitFor([&] { return !rowNames(vm).contains("  Scanning..."); }));
    EXPECT_EQ(rowNames(vm), QStringList({"Big", "  inner", "file.bin", "Empty"}));

    vm.setExpanded(3, true);
    ASSERT_TRUE(waitFor([&] { return rowNames(vm).last() == "  Empty Folder"; }));
    // Files never open.
    vm.toggleExpanded(2);
    EXPECT_EQ(rowNames(vm).size(), 5);
    vm.setExpanded(0, false);
    EXPECT_EQ(rowNames(vm), QStringList({"Big", "file.bin", "Empty", "  Empty Folder"}));
}

TEST_F(ExplorerTest, NewerScanWinsOverAnOlderOneStillRunning)
{
    home.writeFile("other/only-here", 10);
    DiskExplorerViewModel vm;
    vm.scanDirectory(root);
    vm.scanDirectory(home.path() + "/other");
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));
    QTest::qWait(50);   // proves that nothing happens: a late result of the first scan would land now
    EXPECT_EQ(rowNames(vm), QStringList({"only-here"}));
    EXPECT_EQ(vm.selectedFolder(), home.path() + "/other");
}

// A line break in a folder's name shows as the mark in the status and the
// path line, so neither spills out of its one line.
TEST_F(ExplorerTest, ALineBreakInTheFolderNameShowsAsTheMark)
{
    const QString folder = home.mkdir("two\nlines");
    DiskExplorerViewModel vm;
    vm.scanDirectory(folder);
    EXPECT_EQ(vm.statusMessage(), "Scanning two⏎lines...");
    EXPECT_EQ(vm.selectedFolderText(), home.path() + "/two⏎lines");
    EXPECT_EQ(vm.selectedFolder(), folder) << "the path itself is kept";
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));
}

TEST_F(ExplorerTest, MoveToTrashIsGuardedReportsFailureAndRemovesTheRow)
{
    DiskExplorerViewModel vm;
    vm.scanDirectory(root);
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));
    const QString fileId = vm.nodeIdAt(1);
    EXPECT_TRUE(vm.confirmTrashMessage(fileId).startsWith("Move 'file.bin' ("));

    UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("silicon"));
    EXPECT_FALSE(vm.moveToTrash(fileId));
    EXPECT_TRUE(QFile::exists(root + "/file.bin"));
    UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off"));

    kvtest::PostSpy changed(Notifications::diskUsageChanged);
    QSignalSpy landed(&vm, &DiskExplorerViewModel::trashFinished);
    EXPECT_TRUE(vm.moveToTrash(fileId));
    EXPECT_TRUE(vm.isTrashing());
    EXPECT_FALSE(vm.moveToTrash(vm.nodeIdAt(0))) << "one at a time";
    ASSERT_TRUE(landed.wait(20000));
    EXPECT_FALSE(vm.isTrashing());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QFile::exists(root + "/file.bin"));
    EXPECT_TRUE(QFile::exists(Paths::homeTrashFiles() + "/file.bin"));
    EXPECT_EQ(rowNames(vm), QStringList({"Big", "Empty"}));
    EXPECT_EQ(vm.itemCountText(), "2 items");
    EXPECT_FALSE(vm.moveToTrash(fileId));   // gone from the tree: nothing to do

    QDir(root + "/Empty").removeRecursively();
    EXPECT_TRUE(vm.moveToTrash(vm.nodeIdAt(1)));
    ASSERT_TRUE(landed.wait(20000));
    EXPECT_EQ(landed.last().at(1).toBool(), false);
    EXPECT_FALSE(vm.errorMessage().isEmpty());
    EXPECT_EQ(changed.count(), 1) << "a failed move changes nothing";
    EXPECT_EQ(rowNames(vm), QStringList({"Big", "Empty"}));
}

// The explorer listed root/huge.bin; then the folder became a link to
// another folder holding a huge.bin. Move to Trash is refused and told, and
// neither file is touched.
TEST_F(ExplorerTest, MoveToTrashTakesOnlyTheListedItem)
{
    kvtest::SwapScene scene(home, "root", "huge.bin", 1'000'000);
    DiskExplorerViewModel vm;
    vm.scanDirectory(root);
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));
    QString id;
    for (int r = 0; r < vm.rowCount(); ++r)
        if (vm.data(vm.index(r), DiskExplorerViewModel::NameRole).toString() == "huge.bin")
            id = vm.nodeIdAt(r);
    ASSERT_FALSE(id.isEmpty()) << rowNames(vm).join(", ").toStdString();
    scene.apply(kvtest::Swap::folderToLink);

    QSignalSpy landed(&vm, &DiskExplorerViewModel::trashFinished);
    ASSERT_TRUE(vm.moveToTrash(id));
    ASSERT_TRUE(landed.wait(20000));
    EXPECT_FALSE(landed.last().at(1).toBool());
    EXPECT_TRUE(vm.errorMessage().contains("“huge.bin”") && vm.errorMessage().contains("moved or replaced by a link"))
        << vm.errorMessage().toStdString();
    EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
    EXPECT_TRUE(QDir(Paths::homeTrashFiles()).isEmpty());
}

TEST_F(ExplorerTest, TrashingAnItemTakesItsSpaceOffTheFoldersAbove)
{
    home.writeFile("root/Media/clips/clip.mov", 2'000'000);
    home.writeFile("root/Media/clips/note.txt", 10);
    DiskExplorerViewModel vm;
    vm.scanDirectory(root);
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));
    ASSERT_EQ(rowNames(vm), QStringList({"Media", "Big", "file.bin", "Empty"}));
    vm.setExpanded(0, true);
    ASSERT_TRUE(waitFor([&] { return rowNames(vm).contains("  clips"); }));
    vm.setExpanded(1, true);
    ASSERT_TRUE(waitFor([&] { return rowNames(vm).contains("    clip.mov"); }));
    ASSERT_EQ(vm.data(vm.index(2), DiskExplorerViewModel::NameRole).toString(), "clip.mov");

    QSignalSpy landed(&vm, &DiskExplorerViewModel::trashFinished);
    EXPECT_TRUE(vm.moveToTrash(vm.nodeIdAt(2)));
    ASSERT_TRUE(landed.wait(20000));
    // Both folders above now show what their files hold, and the smaller
    // "Media" moves down among its neighbours.
    EXPECT_EQ(rowNames(vm), QStringList({"Big", "file.bin", "Media", "  clips", "    note.txt", "Empty"}));
    EXPECT_EQ(vm.data(vm.index(2), DiskExplorerViewModel::SizeTextRole).toString(), ByteFormat::file(10));
    EXPECT_EQ(vm.data(vm.index(3), DiskExplorerViewModel::SizeTextRole).toString(), ByteFormat::file(10));
}

TEST_F(ExplorerTest, TrashConfirmedWhileRowsShiftTrashesTheChosenItem)
{
    home.writeFile("root/Big/second", 10);
    DiskExplorerViewModel vm;
    vm.scanDirectory(root);
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));
    // "Big" opens and is still loading when the user asks to trash file.bin;
    // the load then inserts rows above it before the user confirms.
    vm.setExpanded(0, true);
    ASSERT_EQ(rowNames(vm), QStringList({"Big", "  Scanning...", "file.bin", "Empty"}));
    const QString chosen = vm.nodeIdAt(2);
    ASSERT_TRUE(waitFor([&] { return !rowNames(vm).contains("  Scanning..."); }));
    ASSERT_EQ(rowNames(vm), QStringList({"Big", "  inner", "  second", "file.bin", "Empty"}));
    EXPECT_TRUE(vm.confirmTrashMessage(chosen).startsWith("Move 'file.bin' ("));
    QSignalSpy landed(&vm, &DiskExplorerViewModel::trashFinished);
    EXPECT_TRUE(vm.moveToTrash(chosen));
    ASSERT_TRUE(landed.wait(20000));
    EXPECT_FALSE(QFile::exists(root + "/file.bin"));
    EXPECT_TRUE(QFile::exists(root + "/Big/second"));
}

TEST_F(ExplorerTest, DemoTreeAndLinkRequests)
{
    UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("intel"));
    DiskExplorerViewModel vm;
    vm.scanDirectory(root);
    // The demo machine's home, never the folder chosen on this computer.
    EXPECT_EQ(vm.statusMessage(), "Scanning creator...");
    EXPECT_EQ(vm.selectedFolderText(), "/Users/creator");
    ASSERT_TRUE(waitFor([&] { return !vm.isScanning(); }));
    EXPECT_EQ(vm.statusMessage(), "Demo scan complete");
    const QStringList rows = rowNames(vm);
    EXPECT_EQ(rows.mid(0, 7), QStringList({"Movies", "  4K_Vacation_2024.mov", "  Wedding_Final.mov",
                                           "  Project_Archive", "  Drone_Footage", "  iPhone_Exports", "Pictures"}));
    EXPECT_EQ(rows.size(), 12);
    qint64 inMovies = 0;
    for (const auto& c : *vm.rootNodes()[0]->children)
        inMovies += c->size;
    EXPECT_EQ(inMovies, vm.rootNodes()[0]->size);

    QSignalSpy link(&vm, &DiskExplorerViewModel::linkRequested);
    vm.requestLinkFolder(vm.nodeIdAt(1));
    vm.requestLinkFolder(vm.nodeIdAt(1));
    ASSERT_EQ(link.count(), 2);   // every request opens a fresh sheet
    EXPECT_EQ(link[0][0].toString(), "/Users/creator/Movies/4K_Vacation_2024.mov");
    NotificationCenter::defaultCenter().post(Notifications::requestLinkFolder, QStringLiteral("not a url"));
    NotificationCenter::defaultCenter().post(Notifications::requestLinkFolder);
    EXPECT_EQ(link.count(), 2);
}
