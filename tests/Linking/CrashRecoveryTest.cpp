#include "Linking/LinkService.h"
#include "LinkTestSupport.h"
#include "Platform/Journal.h"
#include "Platform/Trash.h"
#include "Platform/TreeCopy.h"
#include "support/FaultHelper.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace linktest;
using kv::LinkService;

namespace {

QList<kv::LinkedFile> registryOnDisk()
{
    auto r = kv::decodeRegistry(readAll(LinkService::registryPath()));
    return r.ok() ? r.value() : QList<kv::LinkedFile>{};
}

// Working copies left anywhere below `root`.
QStringList workingCopies(const QString& root)
{
    QStringList out;
    QDirIterator it(root, {".kestrelvault-*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

bool inTrash(const QString& name)
{
    for (const QString& f : kv::Trash::filesFolders())
        if (QDir(f).exists(name))
            return true;
    return false;
}

struct KillPoint {
    const char* point;
    int hit;
    bool linkedAfter;   // what the next start leaves: linked and registered, or in its place
};

// A folder being moved to the drive, the process killed at one step: after
// the next start's recovery the folder is either in its place, whole and
// unregistered, or linked to a whole copy and registered, and no working
// copy is left anywhere.
class MoveKilled : public ::testing::TestWithParam<KillPoint> {};

TEST_P(MoveKilled, RecoversToItsPlaceOrToALinkedRegisteredCopy)
{
    const KillPoint k = GetParam();
    kvtest::TempHome home;
    ScratchDrive drive;
    REQUIRE_SCRATCH_DRIVE(drive);
    const QString folder = home.mkdir("Projects/Album");
    for (int i = 0; i < 3; ++i)
        home.writeFile(QString("Projects/Album/take%1.wav").arg(i), randomBytes(40'000, quint32(i)));
    const auto before = snapshot(folder);
    const QString dest = drive.path() + "/LF/Album";

    const kvtest::HelperRun run = kvtest::runHelper(k.point, k.hit, {"move", folder, dest});
    ASSERT_TRUE(run.killed) << run.errors.constData();
    const QStringList told = LinkService::recoverInterrupted();
    EXPECT_EQ(told.size(), 1) << told.join(" | ").toStdString();
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
    EXPECT_EQ(workingCopies(drive.path()) + workingCopies(home.path() + "/Projects"), QStringList());

    const QList<kv::LinkedFile> rows = registryOnDisk();
    if (k.linkedAfter) {
        ASSERT_TRUE(QFileInfo(folder).isSymLink());
        EXPECT_EQ(QFileInfo(folder).symLinkTarget(), dest);
        EXPECT_EQ(snapshot(dest), before);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().destinationPath, dest);
        EXPECT_EQ(rows.first().fileName, "Album");
        EXPECT_EQ(rows.first().fileSize, 120'000);
        EXPECT_TRUE(inTrash("Album"));
        EXPECT_TRUE(told.first().contains("was moved to")) << told.first().toStdString();
    } else {
        EXPECT_FALSE(QFileInfo(folder).isSymLink());
        EXPECT_EQ(snapshot(folder), before);
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_FALSE(kv::TreeCopy::entryExists(dest));
        EXPECT_FALSE(inTrash("Album"));
        EXPECT_TRUE(told.first().contains("is in its place as before")) << told.first().toStdString();
    }
    // The service starting next agrees with the disk.
    LinkService next;
    EXPECT_EQ(next.linkedFiles().size(), k.linkedAfter ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(EachStep, MoveKilled,
                         ::testing::Values(KillPoint{"move.copying", 1, false}, KillPoint{"copy.file", 2, false},
                                           KillPoint{"move.naming", 1, false}, KillPoint{"move.trashing", 1, false},
                                           KillPoint{"move.linking", 1, true}, KillPoint{"move.registering", 1, true}),
                         [](const auto& info) {
                             QString n = QString::fromLatin1(info.param.point) + QString::number(info.param.hit);
                             return n.remove('.').toStdString();
                         });

// A restore (copy deleted from the drive afterwards) killed at one step:
// the item ends up either still linked and registered, or back in its place,
// unregistered and without the drive's copy.
class RestoreKilled : public ::testing::TestWithParam<KillPoint> {};

TEST_P(RestoreKilled, RecoversToTheLinkOrToTheItemBackInItsPlace)
{
    const KillPoint k = GetParam();
    kvtest::TempHome home;
    ScratchDrive drive;
    REQUIRE_SCRATCH_DRIVE(drive);
    const QString folder = home.mkdir("Projects/Album");
    for (int i = 0; i < 3; ++i)
        home.writeFile(QString("Projects/Album/take%1.wav").arg(i), randomBytes(40'000, quint32(i)));
    const auto before = snapshot(folder);
    const QString dest = drive.path() + "/LF/Album";
    kv::LinkedFile row;
    {
        LinkService service;
        const auto moved = moveSync(service, folder, dest);
        ASSERT_TRUE(moved.ok()) << moved.error().message().toStdString();
        row = moved.value();
    }

    const kvtest::HelperRun run =
        kvtest::runHelper(k.point, k.hit, {"restore", row.id.toString(QUuid::WithoutBraces), "1"});
    ASSERT_TRUE(run.killed) << run.errors.constData();
    const QStringList told = LinkService::recoverInterrupted();
    EXPECT_EQ(told.size(), 1) << told.join(" | ").toStdString();
    EXPECT_TRUE(kv::JournalRecord::pending().isEmpty());
    EXPECT_EQ(workingCopies(drive.path()) + workingCopies(home.path() + "/Projects"), QStringList());

    if (k.linkedAfter) {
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
                         [](const auto& info) {
                             QString n = QString::fromLatin1(info.param.point) + QString::number(info.param.hit);
                             return n.remove('.').toStdString();
                         });

} // namespace
