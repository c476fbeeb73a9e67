#include "Linking/LinkService.h"
#include "LinkTestSupport.h"
#include "Files/Journal.h"
#include "Files/Trash.h"
#include "Files/TreeCopy.h"
#include "support/FaultHelper.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace linktest;
using kv::LinkRegistryStore;
using kv::LinkService;

namespace {

struct KillPoint {
    const char* point;
    int hit;
    bool linkedAfter;   // what the next start leaves: linked and registered, or in its place
};

// A folder of three 40 kB takes and the place on the drive it is moved to.
class Killed : public ::testing::TestWithParam<KillPoint> {
protected:
    kvtest::TempHome home;
    ScratchDrive drive;
    QString folder;
    std::map<std::string, std::string> before;
    QString dest;
    void SetUp() override
    {
        folder = home.mkdir("Projects/Album");
        for (int i = 0; i < 3; ++i)
            home.writeFile(QString("Projects/Album/take%1.wav").arg(i), randomBytes(40'000, quint32(i)));
        before = snapshot(folder);
        dest = drive.path() + "/LF/Album";
    }
    // Runs the operation in a second process that is killed at the kill
    // point, then the next start's recovery here. The user hears of the item
    // once, and no record or working copy is left.
    QStringList killThenRecover(const QStringList& operation)
    {
        const KillPoint k = GetParam();
        const kvtest::HelperRun run = kvtest::runHelper(k.point, k.hit, operation);
        EXPECT_TRUE(run.killed) << run.errors.constData();
        const QStringList told = LinkService::recoverInterrupted();
        EXPECT_EQ(told.size(), 1) << told.join(" | ").toStdString();
        EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
        EXPECT_EQ(workingCopies(drive.path()) + workingCopies(home.path() + "/Projects"), QStringList());
        return told;
    }
};

std::string stepName(const ::testing::TestParamInfo<KillPoint>& info)
{
    QString n = QString::fromLatin1(info.param.point) + QString::number(info.param.hit);
    return n.remove('.').toStdString();
}

// A folder being moved to the drive, the process killed at one step: after
// the next start's recovery the folder is either in its place, whole and
// unregistered, or linked to a whole copy and registered.
class MoveKilled : public Killed {};

TEST_P(MoveKilled, RecoversToItsPlaceOrToALinkedRegisteredCopy)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    const QStringList told = killThenRecover({"move", folder, dest});
    ASSERT_FALSE(told.isEmpty());
    const bool linkedAfter = GetParam().linkedAfter;
    const QList<kv::LinkedFile> rows = registryOnDisk();
    if (linkedAfter) {
        ASSERT_TRUE(QFileInfo(folder).isSymLink());
        EXPECT_EQ(QFileInfo(folder).symLinkTarget(), dest);
        EXPECT_EQ(snapshot(dest), before);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().destinationPath, dest);
        EXPECT_EQ(rows.first().fileName, "Album");
        EXPECT_EQ(rows.first().fileSize, 120'000);
        EXPECT_TRUE(trashedNames().contains("Album"));
        EXPECT_TRUE(told.first().contains("was moved to")) << told.first().toStdString();
    } else {
        EXPECT_FALSE(QFileInfo(folder).isSymLink());
        EXPECT_EQ(snapshot(folder), before);
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_FALSE(kv::TreeCopy::entryExists(dest));
        EXPECT_FALSE(trashedNames().contains("Album"));
        EXPECT_TRUE(told.first().contains("is in its place as before")) << told.first().toStdString();
    }
    // The service starting next agrees with the disk.
    LinkService next;
    EXPECT_EQ(next.linkedFiles().size(), linkedAfter ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(EachStep, MoveKilled,
                         ::testing::Values(KillPoint{"move.copying", 1, false}, KillPoint{"copy.file", 2, false},
                                           KillPoint{"move.naming", 1, false}, KillPoint{"move.trashing", 1, false},
                                           KillPoint{"move.linking", 1, true}, KillPoint{"move.registering", 1, true}),
                         stepName);

// A restore (copy deleted from the drive afterwards) killed at one step:
// the item ends up either still linked and registered, or back in its place,
// unregistered and without the drive's copy.
class RestoreKilled : public Killed {};

TEST_P(RestoreKilled, RecoversToTheLinkOrToTheItemBackInItsPlace)
{
    REQUIRE_SCRATCH_DRIVE(drive);
    kv::LinkedFile row;
    {
        LinkService service;
        const auto moved = moveSync(service, folder, dest);
        ASSERT_TRUE(moved.ok()) << moved.error().message().toStdString();
        row = moved.value();
    }
    killThenRecover({"restore", row.id.toString(QUuid::WithoutBraces), "1"});

    if (GetParam().linkedAfter) {
        EXPECT_EQ(QFileInfo(folder).symLinkTarget(), dest);
        EXPECT_EQ(snapshot(dest), before);
        EXPECT_EQ(registryOnDisk(), QList<kv::LinkedFile>{row});
    } else {
        EXPECT_FALSE(QFileInfo(folder).isSymLink());
        EXPECT_EQ(snapshot(folder), before);
        EXPECT_TRUE(registryOnDisk().isEmpty());
        EXPECT_FALSE(kv::TreeCopy::entryExists(dest)) << "the copy was to be deleted";
    }
}

INSTANTIATE_TEST_SUITE_P(EachStep, RestoreKilled,
                         ::testing::Values(KillPoint{"restore.copying", 1, true}, KillPoint{"copy.file", 2, true},
                                           KillPoint{"restore.swapping", 1, false},
                                           KillPoint{"restore.deletingCopy", 1, false},
                                           KillPoint{"restore.unregistering", 1, false}),
                         stepName);

// A batch of four files (each moved once the one before is done, as the
// move-and-link sheet does) killed part-way: the registry is written once at
// the batch's end, so the moves done before the kill are in no file yet. The
// next start registers each of them from its journal record.
TEST(BatchKilled, EveryFinishedMoveIsRegisteredAtTheNextStart)
{
    kvtest::TempHome home;
    ScratchDrive drive;
    REQUIRE_SCRATCH_DRIVE(drive);
    struct Case {
        const char* point;
        int hit;
        int linkedAfter;
    };
    for (const Case c : {Case{"registry.writing", 1, 4}, Case{"move.linking", 3, 3}}) {
        SCOPED_TRACE(c.point);
        const QString folder = home.mkdir(QString("Batch-%1").arg(c.point));
        const QString target = drive.path() + "/" + QString(c.point);
        QStringList files;
        for (int i = 0; i < 4; ++i)
            files << home.writeFile(QString("Batch-%1/take%2.wav").arg(c.point).arg(i), randomBytes(20'000, quint32(i)));
        const kvtest::HelperRun run = kvtest::runHelper(c.point, c.hit, QStringList{"move-batch", target} + files);
        ASSERT_TRUE(run.killed) << run.errors.constData();
        EXPECT_EQ(registryOnDisk().size(), 0);

        const QStringList told = LinkService::recoverInterrupted();
        EXPECT_EQ(told.size(), c.linkedAfter) << told.join(" | ").toStdString();
        EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
        const QList<kv::LinkedFile> rows = registryOnDisk();
        ASSERT_EQ(rows.size(), c.linkedAfter);
        for (int i = 0; i < 4; ++i) {
            const QString dest = target + QString("/take%1.wav").arg(i);
            if (i < c.linkedAfter) {
                EXPECT_TRUE(QFileInfo(files[i]).isSymLink()) << i;
                EXPECT_EQ(QFileInfo(files[i]).symLinkTarget(), dest);
                EXPECT_EQ(readAll(dest), randomBytes(20'000, quint32(i)));
                EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                        [&](const kv::LinkedFile& r) { return r.destinationPath == dest; }));
            } else {
                EXPECT_FALSE(QFileInfo(files[i]).isSymLink()) << i;
                EXPECT_EQ(readAll(files[i]), randomBytes(20'000, quint32(i)));
            }
        }
        // Start the next case from an empty registry.
        ASSERT_TRUE(LinkRegistryStore::update([](QList<kv::LinkedFile>& r) { r.clear(); }).ok());
    }
}

} // namespace
