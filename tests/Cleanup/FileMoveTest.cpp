#include "Cleanup/CleanupService.h"
#include "Cleanup/FileMove.h"
#include "Cleanup/JunkScanner.h"
#include "CleanupFixture.h"
#include "Files/FaultHook.h"
#include "Files/Journal.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"
#include "support/FaultHelper.h"
#include "support/LoopDrive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A move into a folder on another drive: the drive is a tmpfs.
class FolderMoveTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    kvtest::TmpfsMount drive;
    QString item;
    QString folder;
    void SetUp() override
    {
        item = home.mkdir("Downloads/Album");
        for (int i = 0; i < 4; ++i)
            home.writeFile(QString("Downloads/Album/track%1.wav").arg(i), QByteArray(20'000, char('a' + i)));
        folder = drive.path() + "/Archive";
        QDir().mkpath(folder);
    }
    void TearDown() override { kv::FaultHook::install({}); }
};

TEST_F(FolderMoveTest, AcrossDrivesTheItemArrivesWholeAndTheOriginalGoes)
{
    REQUIRE_TMPFS(drive);
    const auto moved = kv::moveIntoFolder(item, folder);
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
    EXPECT_EQ(moved.value(), folder + "/Album");
    EXPECT_EQ(readAll(folder + "/Album/track2.wav"), QByteArray(20'000, 'c'));
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_EQ(entries(folder), QStringList{"Album"});
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
}

// An edit made while the item is copied, or after its copy was taken and
// before the original is deleted, would be lost with the original.
TEST_F(FolderMoveTest, AnItemEditedDuringTheMoveStaysAndTheCopyGoes)
{
    REQUIRE_TMPFS(drive);
    for (const QString point : {QStringLiteral("copy.file"), QStringLiteral("folderMove.naming")}) {
        const QString edited = item + "/track0.wav";
        kv::FaultHook::install([edited, point](const QString& reached, const QString&) {
            if (reached != point)
                return;
            QFile f(edited);
            if (f.open(QIODevice::Append))
                f.write("late edit");
        });
        const auto moved = kv::moveIntoFolder(item, folder);
        kv::FaultHook::install({});
        ASSERT_FALSE(moved.ok()) << point.toStdString();
        EXPECT_TRUE(moved.error().contains("“Album” changed while it was being moved")) << moved.error().toStdString();
        EXPECT_TRUE(readAll(edited).endsWith("late edit"));
        EXPECT_TRUE(entries(folder).isEmpty()) << point.toStdString() << ": no copy, under any name";
    }
}

TEST_F(FolderMoveTest, AFailedCopyNamesTheItemAndLeavesNothingUnderAnyName)
{
    kvtest::TmpfsMount small("8m", "nr_inodes=4");
    REQUIRE_TMPFS(small);
    const auto moved = kv::moveIntoFolder(item, small.path());
    ASSERT_FALSE(moved.ok());
    EXPECT_FALSE(moved.error().contains(".kestrelvault")) << moved.error().toStdString();
    EXPECT_TRUE(moved.error().contains("Album") || moved.error().contains("track")) << moved.error().toStdString();
    EXPECT_TRUE(entries(small.path()).isEmpty());
    EXPECT_EQ(entries(item).size(), 4);
}

// A process killed at any step leaves, after the next start's recovery,
// either the item in its place and nothing in the folder, or the whole item
// in the folder and nothing in its place; and a retry never finds "already
// exists".
TEST_F(FolderMoveTest, KilledAtAnyStepRecoversToOneWholeItem)
{
    REQUIRE_TMPFS(drive);
    const struct {
        const char* point;
        int hit;
        bool movedAfter;
    } cases[] = {
        {"folderMove.copying", 1, false}, {"copy.file", 2, false}, {"folderMove.naming", 1, false},
        {"folderMove.removing", 1, true}, {"copy.file", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.point) + " #" + std::to_string(c.hit));
        const kvtest::HelperRun run = kvtest::runHelper(c.point, c.hit, {"folder-move", item, folder});
        ASSERT_TRUE(run.killed) << run.errors.constData();
        const QStringList told = kv::recoverInterruptedFolderMoves();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
        if (c.movedAfter) {
            EXPECT_FALSE(QFileInfo::exists(item));
            EXPECT_EQ(entries(folder), QStringList{"Album"});
            EXPECT_EQ(entries(folder + "/Album").size(), 4);
        } else {
            EXPECT_EQ(entries(item).size(), 4);
            EXPECT_TRUE(entries(folder).isEmpty()) << entries(folder).join(", ").toStdString();
            const auto retried = kv::moveIntoFolder(item, folder);
            ASSERT_TRUE(retried.ok()) << retried.error().toStdString();
        }
        // Back for the next case.
        ASSERT_TRUE(kv::moveIntoFolder(folder + "/Album", QFileInfo(item).absolutePath()).ok());
    }
}

// A name that is not UTF-8 reaches the system call as the bytes it was
// listed with, and success is reported only once the entry is gone.
TEST(TrashNames, NamesThatAreNotUtf8AreDeletedAndSuccessMeansGone)
{
    kvtest::TempHome home;
    kvtest::TmpfsMount drive;
    REQUIRE_TMPFS(drive);
    const QByteArray trash = QFile::encodeName(drive.path()) + "/.Trash-" + QByteArray::number(::getuid());
    const QByteArray files = trash + "/files", info = trash + "/info";
    QDir().mkpath(QFile::decodeName(files));
    QDir().mkpath(QFile::decodeName(info));
    // Written with the bytes themselves: Qt's own file names would mangle them.
    auto put = [&](const QByteArray& name, qint64 size) {
        const int fd = ::open((files + "/" + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        const int rec = ::open((info + "/" + name + ".trashinfo").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(rec, 0);
        const QByteArray text = "[Trash Info]\nPath=" + name.toPercentEncoding("/") + "\nDeletionDate=2024-01-01T00:00:00\n";
        ASSERT_EQ(::write(rec, text.constData(), size_t(text.size())), text.size());
        ::close(rec);
    };
    const QByteArray odd = "Fotos \xe9t\xe9 \xff.bin";

    // System Junk lists it with its true size and deletes it for good.
    put(odd, 150'000);
    kvtest::Found found;
    kv::JunkScanner scanner(kvtest::fixtureLocations(home), [&](const kv::CleanableItem& i) { found.items << i; },
                            [](const QString&) {});
    scanner.scanDirectory(QFile::decodeName(files), kv::CleanupCategory::trash, {}, false);
    ASSERT_EQ(found.items.size(), 1);
    EXPECT_EQ(found.items.first().size, 150'000);
    EXPECT_EQ(kv::CleanupService::disposeOf(found.items.first()), QString());
    EXPECT_TRUE(entries(QFile::decodeName(files)).isEmpty());
    EXPECT_TRUE(entries(QFile::decodeName(info)).isEmpty());
    EXPECT_FALSE(kv::CleanupService::disposeOf(found.items.first()).isEmpty()) << "an entry already gone is no success";

    // Emptying the Trash removes it too.
    put(odd, 10);
    ASSERT_TRUE(kv::Trash::empty().ok());
    EXPECT_TRUE(entries(QFile::decodeName(files)).isEmpty());
    EXPECT_TRUE(entries(QFile::decodeName(info)).isEmpty());
}

} // namespace
