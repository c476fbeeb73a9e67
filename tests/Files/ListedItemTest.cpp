#include "Files/FaultHook.h"
#include "Files/ListedItem.h"
#include "Files/Trash.h"
#include "Platform/Paths.h"
#include "support/ListedSwaps.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QStringList listedTrashEntries()
{
    return QDir(kv::Paths::homeTrashFiles()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct ListedSwapCase {
    const char* name;
    kvtest::Swap swap;
    const char* says;   // a piece of the refusal
};

class ListedTrashSwap : public ::testing::TestWithParam<ListedSwapCase> {
protected:
    kvtest::TempHome home;
};

// What a listing showed is changed under it before the Trash is asked:
// the Trash refuses and says so, and touches neither file.
TEST_P(ListedTrashSwap, RefusesAndTouchesNothing)
{
    const ListedSwapCase& c = GetParam();
    kvtest::SwapScene scene(home, "Downloads/Films", "huge.bin");
    const kv::ListedItem listed = kv::ListedItem::capture(scene.listedPath);
    ASSERT_TRUE(listed.isKnown());

    scene.apply(c.swap);
    const auto r = kv::Trash::moveToTrash(listed);
    ASSERT_FALSE(r.ok()) << r.value().toStdString();
    EXPECT_TRUE(r.error().contains(c.says)) << r.error().toStdString();
    EXPECT_TRUE(r.error().contains("huge.bin")) << r.error().toStdString();
    EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
    EXPECT_TRUE(listedTrashEntries().isEmpty()) << listedTrashEntries().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, ListedTrashSwap,
    ::testing::Values(ListedSwapCase{"FolderBecameALink", kvtest::Swap::folderToLink, "moved or replaced by a link"},
                      ListedSwapCase{"FolderAboveBecameALink", kvtest::Swap::folderAboveToLink, "moved or replaced by a link"},
                      ListedSwapCase{"FileReplaced", kvtest::Swap::fileReplaced, "was replaced by another item"},
                      ListedSwapCase{"FileBecameALink", kvtest::Swap::fileToLink, "was replaced by another item"}),
    [](const auto& info) { return std::string(info.param.name); });

// A link that was on the path when the item was listed is the user's own
// way to it: that item goes, and its record names where it really was. A
// link put on the path since is not followed.
TEST(ListedTrash, OnlyALinkThatWasThereWhenListedIsFollowed)
{
    kvtest::TempHome home;
    const QString real = home.writeFile("Drive/Downloads/huge.bin", QByteArray("listed"));
    ASSERT_TRUE(QFile::link(home.path() + "/Drive/Downloads", home.path() + "/Downloads"));
    const kv::ListedItem throughLink = kv::ListedItem::capture(home.path() + "/Downloads/huge.bin");
    kvtest::SwapScene scene(home, "Videos", "film.bin");
    const kv::ListedItem swapped = kv::ListedItem::capture(scene.listedPath);
    scene.apply(kvtest::Swap::folderToLink);

    const auto r = kv::Trash::moveToTrash(throughLink);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(real));
    QFile info(kv::Paths::homeTrash() + "/info/huge.bin.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("Path=" + QDir(home.path()).canonicalPath().toUtf8() + "/Drive/Downloads/huge.bin\n"));

    EXPECT_FALSE(kv::Trash::moveToTrash(swapped).ok());
    EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
    EXPECT_EQ(listedTrashEntries(), QStringList{"huge.bin"});
}

// The folder is swapped for a link after the item was found again, right
// before the move: the move goes through the folder held open, so the
// listed file is the one that goes, and the other stays.
TEST(ListedTrash, AFolderSwappedAfterTheCheckStillGivesTheListedFile)
{
    kvtest::TempHome home;
    kvtest::SwapScene scene(home, "Downloads", "huge.bin");
    const kv::ListedItem listed = kv::ListedItem::capture(scene.listedPath);
    kv::FaultHook::install([&](const QString& point, const QString&) {
        if (point == "listed.held")
            scene.apply(kvtest::Swap::folderToLink);
    });
    const auto r = kv::Trash::moveToTrash(listed);
    kv::FaultHook::install({});
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(scene.listedNow()));
    EXPECT_TRUE(scene.decoyStays());
    QFile moved(r.value());
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "listed");
}

// The name is swapped in the held folder after the check: the item that
// went is not the listed one, so it comes back and the move is refused.
TEST(ListedTrash, ANameSwappedAfterTheCheckIsPutBack)
{
    kvtest::TempHome home;
    kvtest::SwapScene scene(home, "Downloads", "huge.bin");
    const kv::ListedItem listed = kv::ListedItem::capture(scene.listedPath);
    kv::FaultHook::install([&](const QString& point, const QString&) {
        if (point == "listed.held")
            scene.apply(kvtest::Swap::fileReplaced);
    });
    const auto r = kv::Trash::moveToTrash(listed);
    kv::FaultHook::install({});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains("was replaced by another item")) << r.error().toStdString();
    EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
    EXPECT_TRUE(listedTrashEntries().isEmpty()) << listedTrashEntries().join(", ").toStdString();
    EXPECT_TRUE(QDir(kv::Paths::homeTrash() + "/info").isEmpty());
}

} // namespace
