/*
 * Runs permanent deletion and the Trash against real mounts, bind mounts, links and an immutable
 * file, to pin down what must survive a delete. Each test starts from its own temporary home,
 * mounts small tmpfs drives in or beside it, acts through PermanentDelete or Trash, and then reads
 * the files back to see which remain. Mount objects are declared after the home, so C++ unmounts
 * them before the home is destroyed. The checks look at partial results too: a failed call may
 * still have deleted what it could, and must name what it left.
 */
#include "Platform/Paths.h"
#include "Files/PermanentDelete.h"
#include "Files/Trash.h"
#include "Platform/Volumes.h"
#include "support/LoopDrive.h"
#include "support/Immutable.h"
#include "support/MountIsolation.h"
#include "support/Printers.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so comparing with non-empty content also catches a
// missing file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the missing parent folders first, and replaces the content of an existing file. The
// ASSERT leaves only this helper, not the calling test, so a failed open is recorded while the
// test goes on.
void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A folder of the same file system shown at a second place.
class BindMount {
public:
    BindMount(const QString& from, const QString& at) : m_at(at)
    {
        // A bind mount has no file system type or data of its own, hence the null arguments. It
        // fails without the right to mount, so the caller must check ok() before relying on it.
        m_ok = ::mount(QFile::encodeName(from).constData(), QFile::encodeName(at).constData(), nullptr, MS_BIND,
                       nullptr) == 0;
        if (m_ok)
            kvtest::showMount(m_at);
    }
    // Undoes the constructor in reverse. MNT_DETACH takes the mount out of the tree even while a
    // file in it is still open, so a busy mount does not outlive the test.
    ~BindMount()
    {
        if (m_ok) {
            kvtest::hideMount(m_at);
            ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
        }
    }
    bool ok() const { return m_ok; }
    QString path() const { return m_at; }

private:
    QString m_at;
    // Stays false unless the mount worked, which keeps the destructor from unmounting something
    // this object never mounted.
    bool m_ok = false;
};

// The project holds one file of its own, a tmpfs and a bind mount. The bind mount is the harder
// case: it shows a folder of the same file system, so a device number alone would not tell it from
// the project.
TEST(DeleteForGood, NeverEntersAnotherDriveOrABindMount)
{
    kvtest::TempHome home;
    const QString project = home.mkdir("project");
    write(project + "/a.txt", "mine");
    kvtest::TmpfsMount drive("4m", {}, home.mkdir("project/usb"));
    REQUIRE_TMPFS(drive);
    write(drive.path() + "/photo.jpg", "the drive's");
    // Elsewhere on this same disk, shown inside the project.
    write(home.path() + "/keep/k.txt", "kept");
    BindMount bound(home.path() + "/keep", home.mkdir("project/bound"));
    ASSERT_TRUE(bound.ok());

    const kv::PermanentDelete::Report r = kv::PermanentDelete::remove(project);
    // The mount points cannot go, so the project folder stays and the report says so, although
    // a.txt inside it has been deleted.
    EXPECT_FALSE(r.gone());
    EXPECT_EQ(readAll(drive.path() + "/photo.jpg"), "the drive's");
    EXPECT_EQ(readAll(home.path() + "/keep/k.txt"), "kept");
    EXPECT_FALSE(QFileInfo::exists(project + "/a.txt"));
    // Both project/usb and project/bound are counted, the second although it lies on the same disk
    // as the project.
    EXPECT_EQ(r.otherDevices.size(), 2);
    EXPECT_TRUE(r.describe("project").contains("another drive")) << r.describe("project").toStdString();
}

TEST(TrashAndDrives, AFolderHoldingADriveIsRefusedAndEmptyingSparesADriveMountedLater)
{
    kvtest::TempHome home;
    const QString project = home.mkdir("project");
    write(project + "/notes.txt", "notes");
    {
        // The inner scope unmounts this drive at its closing brace, so the second moveToTrash
        // below meets the same folder with only an empty usb folder in it.
        kvtest::TmpfsMount drive("4m", {}, home.mkdir("project/usb"));
        REQUIRE_TMPFS(drive);
        write(drive.path() + "/photo.jpg", "the drive's");
        const auto refused = kv::Trash::moveToTrash(project);
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.error().contains("holds the mounted drive")) << refused.error().toStdString();
        // The refusal must come before anything is moved, so the project is still whole.
        EXPECT_EQ(readAll(project + "/notes.txt"), "notes");
    }

    const auto trashed = kv::Trash::moveToTrash(project);
    ASSERT_TRUE(trashed.ok()) << trashed.error().toStdString();
    // The empty usb folder travelled into the Trash with the project and now serves as the mount
    // point.
    kvtest::TmpfsMount later("4m", {}, trashed.value() + "/usb");
    REQUIRE_TMPFS(later);
    write(later.path() + "/photo.jpg", "the drive's");

    // Deleting the single entry and emptying the whole Trash must both stop at the drive. Either
    // call may be the one that removes notes.txt, so the checks below look at the state after
    // both.
    const auto fromJunk = kv::Trash::deleteFromTrash(trashed.value());
    EXPECT_FALSE(fromJunk.ok());
    const auto emptied = kv::Trash::empty();
    ASSERT_FALSE(emptied.ok());
    EXPECT_TRUE(emptied.error().contains("another drive")) << emptied.error().toStdString();
    EXPECT_EQ(readAll(later.path() + "/photo.jpg"), "the drive's");
    EXPECT_FALSE(QFileInfo::exists(trashed.value() + "/notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(kv::Paths::homeTrashInfo() + "/project.trashinfo"))
        << "the entry that stays keeps its record";
}

TEST(TrashAndDrives, AnEntryThatCannotBeDeletedKeepsItsRecordAndCanBePutBack)
{
    kvtest::TempHome home;
    kvtest::TmpfsMount drive;
    REQUIRE_TMPFS(drive);
    write(drive.path() + "/keep.bin", "locked");
    write(drive.path() + "/gone.bin", "free");
    const auto keep = kv::Trash::moveToTrash(drive.path() + "/keep.bin");
    const auto gone = kv::Trash::moveToTrash(drive.path() + "/gone.bin");
    ASSERT_TRUE(keep.ok() && gone.ok());
    // Steps up twice from the trashed item: <trash>/files/keep.bin gives <trash>/files, then
    // <trash>, whose info folder holds the records.
    const QString info = QFileInfo(QFileInfo(keep.value()).absolutePath()).absolutePath() + "/info/";
    // An immutable file cannot be unlinked or renamed even by root, which gives a deletion that
    // fails reliably.
    ASSERT_TRUE(kvtest::setImmutable(keep.value(), true));

    const auto emptied = kv::Trash::empty();
    // Cleared before the first assertion, so a failing check does not leave an immutable file
    // behind, and because putBack could not move it otherwise.
    kvtest::setImmutable(keep.value(), false);
    ASSERT_FALSE(emptied.ok());
    EXPECT_TRUE(emptied.error().contains("keep.bin")) << emptied.error().toStdString();
    // One entry that fails does not stop the others: gone.bin and its record are removed.
    EXPECT_FALSE(QFileInfo::exists(gone.value()));
    EXPECT_FALSE(QFileInfo::exists(info + "gone.bin.trashinfo"));
    EXPECT_TRUE(QFileInfo::exists(info + "keep.bin.trashinfo"));
    ASSERT_TRUE(kv::Trash::putBack(keep.value(), drive.path() + "/keep.bin").ok());
    EXPECT_EQ(readAll(drive.path() + "/keep.bin"), "locked");
    EXPECT_FALSE(QFileInfo::exists(info + "keep.bin.trashinfo"));
}

TEST(TrashFolders, ADrivesTrashCountsOnlyAsARealFolderOfThisUser)
{
    kvtest::TempHome home;
    kvtest::TmpfsMount drive;
    REQUIRE_TMPFS(drive);
    const QString uid = QString::number(::getuid());
    const QString perUser = drive.path() + "/.Trash-" + uid;
    const QString shared = drive.path() + "/.Trash";
    const QString elsewhere = home.mkdir("elsewhere");
    write(elsewhere + "/files/kept.txt", "not trash");
    // Creating the path this way leaves .Trash with ordinary modes, without the sticky bit.
    write(shared + "/" + uid + "/files/old.txt", "in a .Trash without its sticky bit");
    // The per-user Trash name is a link to a folder in the home that has a files folder inside, so
    // following it would look like a valid Trash.
    ASSERT_TRUE(QFile::link(elsewhere, perUser));
    // Keeps only the folders under the drive's mount point, so the home's own Trash does not
    // disturb the comparison.
    auto listedOnDrive = [&] {
        QStringList out;
        for (const QString& folder : kv::Trash::filesFolders())
            if (kv::Paths::isSameOrInside(folder, drive.path()))
                out << folder;
        return out;
    };

    EXPECT_EQ(listedOnDrive(), QStringList());
    EXPECT_FALSE(kv::Trash::isInTrash(elsewhere + "/files/kept.txt"));
    EXPECT_FALSE(kv::Trash::isInTrash(shared + "/" + uid + "/files/old.txt"));
    // Folders that do not count as Trash are passed over without making the call fail.
    ASSERT_TRUE(kv::Trash::empty().ok());
    EXPECT_EQ(readAll(elsewhere + "/files/kept.txt"), "not trash") << "a link is never followed into";
    EXPECT_EQ(readAll(shared + "/" + uid + "/files/old.txt"), "in a .Trash without its sticky bit");
    write(drive.path() + "/a.txt", "a");
    EXPECT_FALSE(kv::Trash::moveToTrash(drive.path() + "/a.txt").ok()) << "the link is not used as the Trash";
    EXPECT_EQ(readAll(drive.path() + "/a.txt"), "a");
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/files/a.txt"));

    // The administrator's sticky .Trash is used and emptied.
    ASSERT_TRUE(QFile::remove(perUser));
    // 01777 is read, write and search for everyone plus the sticky bit. Only the mode changes, so
    // the same folder that was ignored above now counts, old.txt included.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    EXPECT_EQ(listedOnDrive(), QStringList{shared + "/" + uid + "/files"});
    const auto moved = kv::Trash::moveToTrash(drive.path() + "/a.txt");
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
    EXPECT_EQ(moved.value(), shared + "/" + uid + "/files/a.txt");
    ASSERT_TRUE(kv::Trash::empty().ok());
    EXPECT_FALSE(QFileInfo::exists(shared + "/" + uid + "/files/old.txt"));

    // A .Trash-<uid> folder that belongs to someone else is neither listed nor used.
    ASSERT_TRUE(QDir(shared).removeRecursively());
    write(perUser + "/files/theirs.txt", "theirs");
    // Any user id other than the caller's will do. The folder is a real one now, so its owner is
    // the only thing that rules it out.
    ASSERT_EQ(::chown(QFile::encodeName(perUser).constData(), ::getuid() + 4242, ::getgid()), 0);
    EXPECT_EQ(listedOnDrive(), QStringList());
    write(drive.path() + "/b.txt", "b");
    // With .Trash removed and .Trash-<uid> owned by another user, the move fails rather than
    // falling back to the home's Trash.
    EXPECT_FALSE(kv::Trash::moveToTrash(drive.path() + "/b.txt").ok());
    ASSERT_TRUE(kv::Trash::empty().ok());
    EXPECT_EQ(readAll(perUser + "/files/theirs.txt"), "theirs");
}

TEST(TrashFolders, ADriveMountedTwiceHasOneTrash)
{
    kvtest::TempHome home;
    kvtest::TmpfsMount drive;
    REQUIRE_TMPFS(drive);
    write(drive.path() + "/big.bin", QByteArray(200'000, 'x'));
    ASSERT_TRUE(kv::Trash::moveToTrash(drive.path() + "/big.bin").ok());
    BindMount again(drive.path(), home.mkdir("again"));
    ASSERT_TRUE(again.ok());

    int onDrive = 0;
    // Adds one for each listed folder under either mount path, so a Trash listed through both
    // would give 2.
    for (const QString& folder : kv::Trash::filesFolders())
        onDrive += kv::Paths::isSameOrInside(folder, drive.path()) || kv::Paths::isSameOrInside(folder, again.path());
    EXPECT_EQ(onDrive, 1);
    // The file is 200,000 bytes; counting it through both mounts would reach 400,000. The bound
    // leaves room for overhead in a single count.
    EXPECT_LT(kv::Trash::size(), 2 * 200'000);
}

} // namespace

namespace {

// The drive holds "data/file"; the home reaches it through "looplink".
TEST(TrashAndDrives, AnItemReachedThroughALinkedFolderGoesToItsOwnDrivesTrash)
{
    kvtest::TempHome home;
    kvtest::TmpfsMount drive;
    REQUIRE_TMPFS(drive);
    write(drive.path() + "/data/file", "on the drive");
    ASSERT_TRUE(QFile::link(drive.path(), home.path() + "/looplink"));
    const QString uid = QString::number(::getuid());
    // Where the text of the path points: the file system of the home folder.
    const QString wrongTopDir = kv::Volumes::volumeFor(home.path())->mountPoint;
    // Noted before the move, because the machine may already have such a folder there. Only one
    // that was absent can show that the move created none.
    const bool wrongTrashWasThere = QFileInfo::exists(wrongTopDir + "/.Trash-" + uid);

    const auto moved = kv::Trash::moveToTrash(home.path() + "/looplink/data/file");
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
    // The result is named by the drive's own path, not by the looplink path that was passed in.
    EXPECT_EQ(moved.value(), drive.path() + "/.Trash-" + uid + "/files/file");
    EXPECT_EQ(readAll(moved.value()), "on the drive");
    EXPECT_FALSE(QFileInfo::exists(drive.path() + "/data/file"));
    // The record names the item from the drive's top, as every other Trash
    // program reads it.
    const QByteArray record = readAll(drive.path() + "/.Trash-" + uid + "/info/file.trashinfo");
    // The leading and trailing line breaks make this match the whole line, so an absolute path or
    // one through looplink would fail.
    EXPECT_TRUE(record.contains("\nPath=data/file\n")) << record.toStdString();
    if (!wrongTrashWasThere)
        EXPECT_FALSE(QFileInfo::exists(wrongTopDir + "/.Trash-" + uid)) << "no empty Trash left where the path's text led";
    EXPECT_TRUE(kv::Trash::isInTrash(moved.value()));

    // A link itself goes to the Trash as a link; its target stays.
    write(drive.path() + "/data/kept", "kept");
    ASSERT_TRUE(QFile::link(drive.path() + "/data/kept", home.path() + "/shortcut"));
    const auto link = kv::Trash::moveToTrash(home.path() + "/shortcut");
    ASSERT_TRUE(link.ok()) << link.error().toStdString();
    // The link lives in the home even though its target is on the drive, so it belongs in the
    // home's Trash.
    EXPECT_TRUE(kv::Paths::isSameOrInside(link.value(), kv::Paths::homeTrashFiles()));
    EXPECT_TRUE(QFileInfo(link.value()).isSymLink());
    EXPECT_EQ(readAll(drive.path() + "/data/kept"), "kept");
}

} // namespace
