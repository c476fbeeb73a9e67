/*
 * Runs a junk scan, a swipe review and a duplicate search over a Downloads folder that is a
 * symbolic link onto a separate tmpfs drive. The fixture mounts the drive and sets the link before
 * each test. Files are then written through one side and checked from the other: results keep the
 * path under the home folder, while a trashed file ends up in the trash at the top of the drive.
 */
#include "Demo/DemoDataService.h"
#include "Files/Trash.h"
#include "Flickdeck/FlickdeckService.h"
#include "Linking/LinkService.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Scanners/DuplicateEngine.h"
#include "../Cleanup/CleanupFixture.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"
#include "support/SoundLog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// ~/Downloads is a link onto a second file system, as when the user moved
// the folder to a bigger drive and left a link behind.
class LinkedDownloads : public ::testing::Test {
protected:
    kvtest::TempHome home;
    kvtest::TmpfsMount drive;
    QString onDrive;   // where the files really are

    void SetUp() override
    {
        // This has to pass before drive.path() is used for the folders below.
        REQUIRE_TMPFS(drive);
        onDrive = drive.path() + "/Downloads";
        ASSERT_TRUE(QDir().mkpath(onDrive));
        ASSERT_TRUE(QFile::link(onDrive, home.path() + "/Downloads"));
        // The tests build their expected paths from home, so downloads() must give the link's own
        // path, not the place it resolves to.
        ASSERT_EQ(kv::Paths::downloads(), home.path() + "/Downloads");
    }
    // For user id 1000 this is .Trash-1000/files at the top of the drive.
    QString driveTrashFiles() const { return drive.path() + "/.Trash-" + QString::number(::getuid()) + "/files"; }
};

TEST_F(LinkedDownloads, SystemJunkListsAnOldDownloadAndItGoesToTheDrivesTrash)
{
    const QString old = kvtest::sparseFile(onDrive + "/old-installer.bin", 5'000'000);
    kvtest::setAge(old, 200);
    kvtest::Found found;
    auto scanner = kvtest::scannerInto(found, kvtest::fixtureLocations(home));
    scanner.scanOldDownloads();
    const kv::CleanableItem* item = found.byName("old-installer.bin");
    ASSERT_TRUE(item);
    // The file was made by its drive path, yet it is listed by the way through the link.
    EXPECT_EQ(item->path, home.path() + "/Downloads/old-installer.bin");

    const auto moved = kv::Trash::moveToTrash(item->path);
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
    EXPECT_EQ(moved.value(), driveTrashFiles() + "/old-installer.bin");
    EXPECT_FALSE(QFileInfo::exists(old));
}

TEST_F(LinkedDownloads, TheSwipeReviewQueueHoldsItsFilesAndTrashesThem)
{
    kv::DemoDataService::shared().setDemoModeType("off");
    // The engine reads this key when it is built, so an old list must go first or it could hide
    // cards.
    kv::UserDefaults::standard().remove(kv::FlickdeckService::reviewedKey);
    kv::LinkService::shared().loadRegistry();
    kvtest::SoundLog sounds;
    kv::FlickdeckService engine;
    home.writeFile("Downloads/report.pdf", 40'000);
    home.writeFile("Downloads/Old/setup.bin", 30'000);

    bool done = false;
    engine.loadDownloadsQueue(kv::Paths::downloads(), [&] { done = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    QStringList names;
    for (const kv::FlickdeckFile& f : engine.queue())
        names << f.name;
    ASSERT_EQ(names, (QStringList{"report.pdf", "setup.bin"}));
    EXPECT_EQ(engine.queue().first().path, home.path() + "/Downloads/report.pdf");

    engine.performAction(kv::FlickdeckAction::trash, engine.queue().first());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !engine.isDecisionPending(); }));   // the file work runs on a worker
    EXPECT_EQ(engine.trashed(), 1);
    EXPECT_FALSE(QFileInfo::exists(onDrive + "/report.pdf"));
    EXPECT_TRUE(QFileInfo::exists(driveTrashFiles() + "/report.pdf"));
    kv::LinkService::shared().waitForIdle();
}

TEST_F(LinkedDownloads, TheDuplicateScanFindsItsCopies)
{
    home.writeFile("Downloads/photo.jpg", QByteArray(300'000, 'p'));
    home.writeFile("Downloads/photo (1).jpg", QByteArray(300'000, 'p'));
    kv::DuplicateEngine::Options o;
    // A minimum of one byte keeps the size filter from dropping either copy.
    o.minSize = 1;
    const kv::DuplicateEngine::Result r = kv::DuplicateEngine::find(kv::Paths::downloads(), o);
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].count, 2u);
    QStringList paths;
    // A group is a range in r.copies: it begins at first and runs for count entries.
    for (quint32 i = 0; i < r.groups[0].count; ++i)
        paths << QString::fromUtf8(r.path(r.copies[r.groups[0].first + i]));
    // The order inside a group is not relied on. Sorted, "photo (1).jpg" comes first, as a space
    // sorts before a dot.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{home.path() + "/Downloads/photo (1).jpg", home.path() + "/Downloads/photo.jpg"}));
}

} // namespace
