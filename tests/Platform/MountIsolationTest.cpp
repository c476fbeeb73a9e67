/*
 * Checks that hiding a mount takes it out of the listings but not out of the checks that protect
 * data. ForeignDrive supplies a tmpfs that has been passed to kvtest::hideMount. The first test
 * sets it beside two drives that are not hidden and looks at the volume lists, the mount watcher
 * and the Trash; the second puts it inside a folder about to be deleted. The last test looks for a
 * new mount in the tables of a child and of the parent process.
 */
#include "Platform/MountTable.h"
#include "Platform/MountWatcher.h"
#include "Files/PermanentDelete.h"
#include "Platform/Process.h"
#include "Files/Trash.h"
#include "Platform/Volumes.h"
#include "support/LoopDrive.h"
#include "support/MountIsolation.h"
#include "support/Printers.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QString writeFile(const QString& path, const QByteArray& content)
{
    // QFile::open creates no folders, so the missing parents have to be made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

// A drive this process did not announce: what a real USB disk or another
// test process's drive looks like to the listings.
class ForeignDrive {
public:
    explicit ForeignDrive(const QString& at) : m_mount("4m", {}, at)
    {
        // A failed mount has nothing to hide; ok() then stays false, and the tests pass the drive
        // to REQUIRE_TMPFS before they use it.
        if (m_mount.ok())
            kvtest::hideMount(m_mount.path());
    }
    bool ok() const { return m_mount.ok(); }
    QString path() const { return m_mount.path(); }
    // A trashed item in the drive's own Trash, as another program left it.
    QString trashItem() const
    {
        // An item in the Trash is a pair: info/x.trashinfo describes files/x, so the two names
        // must match. The folder name carries the user's id, as a drive's own Trash does.
        writeFile(path() + "/.Trash-" + QString::number(::getuid()) + "/info/x.trashinfo",
                  "[Trash Info]\nPath=x\nDeletionDate=2024-01-01T00:00:00\n");
        return writeFile(path() + "/.Trash-" + QString::number(::getuid()) + "/files/x", "someone's");
    }

private:
    kvtest::TmpfsMount m_mount;
};

TEST(TestMounts, ListingsShowTheRootAndThisProcesssOwnDrivesOnly)
{
    kvtest::TempHome home;
    // Set up before the first mount, so that no report about the drives below is missed.
    QSignalSpy changes(&kv::MountWatcher::shared(), &kv::MountWatcher::mountsChanged);
    ForeignDrive foreign(home.mkdir("media/usb"));
    REQUIRE_TMPFS(foreign);
    const QString foreignTrashed = foreign.trashItem();
    kvtest::TmpfsMount own;
    REQUIRE_TMPFS(own);
    kvtest::LoopDrive ownDrive("KVOwn");
    REQUIRE_LOOP_DRIVE(ownDrive);

    // Lists are equal only in the same order: the root, then the tmpfs, then the loop drive.
    EXPECT_EQ(kv::Volumes::mountPoints(), QStringList({"/", own.path(), ownDrive.path()}));
    QStringList drives;
    for (const kv::MountedVolume& v : kv::Volumes::externalDrives())
        drives << v.mountPoint;
    // The tmpfs is a mount point but no external drive, so the loop drive stands alone here.
    EXPECT_EQ(drives, QStringList{ownDrive.path()});

    // The watcher reads the whole table each time, so a reading that shows
    // the last mount shows every earlier one too: once both of ours are
    // reported, the foreign drive would have been.
    QStringList reported;
    // The list is rebuilt from every signal so far on each try, so the two drives may arrive in
    // separate signals.
    ASSERT_TRUE(kvtest::waitUntil([&] {
        reported.clear();
        for (const QList<QVariant>& signal : changes)
            reported += signal.at(0).toStringList();
        return reported.contains(own.path()) && reported.contains(ownDrive.path());
    })) << reported.join(' ').toStdString();
    EXPECT_FALSE(reported.contains(foreign.path())) << "the watcher reports only what the listings show";

    EXPECT_FALSE(kv::Trash::filesFolders().contains(QFileInfo(foreignTrashed).absolutePath()));
    EXPECT_FALSE(kv::Trash::isInTrash(foreignTrashed));
    ASSERT_TRUE(kv::Trash::empty().ok());
    EXPECT_TRUE(QFileInfo::exists(foreignTrashed)) << "emptying the Trash never reaches a drive it does not list";
    // Naming the item directly must fail as well, and leave it in place.
    EXPECT_FALSE(kv::Trash::deleteFromTrash(foreignTrashed).ok());
    EXPECT_TRUE(QFileInfo::exists(foreignTrashed));
}

TEST(TestMounts, GuardsOfDataSeeEveryMount)
{
    kvtest::TempHome home;
    const QString project = home.mkdir("project");
    writeFile(project + "/notes.txt", "notes");
    ForeignDrive foreign(home.mkdir("project/usb"));
    REQUIRE_TMPFS(foreign);
    writeFile(foreign.path() + "/photo.jpg", "the drive's");

    // Both sides are resolved paths, as in the kernel's mount table, so a link on the way to the
    // home makes no difference.
    EXPECT_TRUE(kv::MountTable::mountPointsWithin(QFile::encodeName(QFileInfo(project).canonicalFilePath()))
                    .contains(QFile::encodeName(QFileInfo(foreign.path()).canonicalFilePath())));
    EXPECT_TRUE(kv::MountTable::isMountPoint(foreign.path()));
    const auto holder = kv::Volumes::volumeFor(foreign.path() + "/photo.jpg");
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->mountPoint, QFileInfo(foreign.path()).canonicalFilePath()) << "where a given path lives";

    const auto refused = kv::Trash::moveToTrash(project);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains("holds the mounted drive")) << refused.error().toStdString();
    // Neither way of deleting may reach into the drive. The photo's content, read back below,
    // shows that; what became of notes.txt is not checked.
    EXPECT_FALSE(kv::PermanentDelete::remove(project).gone());
    QFile photo(foreign.path() + "/photo.jpg");
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), "the drive's");
}

TEST(TestMounts, ThisProcesssDrivesAreSeenByItsChildrenAndByNoOtherProcess)
{
    auto namespaceOf = [](const QString& pid) { return QFile::symLinkTarget("/proc/" + pid + "/ns/mnt"); };
    const QString parent = QString::number(::getppid());
    if (namespaceOf("self").isEmpty() || namespaceOf("self") == namespaceOf(parent))
        GTEST_SKIP() << "no mount namespace of its own here (needs root)";
    kvtest::TmpfsMount own;
    REQUIRE_TMPFS(own);
    // Fields in mountinfo are separated by spaces. With one on each side, only the whole path
    // matches, not a longer one that begins the same way.
    const QByteArray spelled = " " + QFile::encodeName(QFileInfo(own.path()).canonicalFilePath()) + " ";

    // In the child, /proc/self means cat itself, so this is the child's view of the mounts and not
    // a copy of ours.
    const kv::ProcessResult child = kv::runProcess("cat", {"/proc/self/mountinfo"});
    ASSERT_TRUE(child.succeeded());
    EXPECT_TRUE(child.standardOutput.contains(spelled));
    QFile parentTable("/proc/" + parent + "/mountinfo");
    ASSERT_TRUE(parentTable.open(QIODevice::ReadOnly));
    EXPECT_FALSE(parentTable.readAll().contains(spelled));
}

} // namespace
