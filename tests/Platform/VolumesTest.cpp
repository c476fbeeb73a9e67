#include "Platform/Volumes.h"
#include "support/LoopDrive.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <optional>

#include <pwd.h>
#include <unistd.h>

using namespace kv;

namespace {

std::optional<MountedVolume> listedAt(const QString& mountPoint)
{
    for (const MountedVolume& v : Volumes::externalDrives())
        if (v.mountPoint == mountPoint)
            return v;
    return std::nullopt;
}

// A drive the desktop mounted for another account, in that account's
// folder of /media or /run/media, is no drive of this user's: over a mount
// table as the kernel writes it, the one rule of the listings keeps this
// user's drives and those mounted for everyone and leaves the others' out,
// whatever screen asks.
TEST(Volumes, AnotherAccountsDrivesAreLeftOut)
{
    const QByteArray table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/me/Backup rw,nosuid shared:5 - exfat /dev/sdb1 rw\n"
        "41 22 8:33 / /media/alice/Holiday\\040Photos rw,nosuid shared:6 - vfat /dev/sdc1 rw\n"
        "42 22 8:49 / /run/media/alice/Stick rw,nosuid shared:7 - ext4 /dev/sdd1 rw\n"
        "43 22 8:65 / /run/media/me/Stick rw,nosuid shared:8 - ext4 /dev/sde1 rw\n"
        "44 22 8:81 / /media/usb0 rw shared:9 - vfat /dev/sdf1 rw\n"
        "45 22 8:97 / /media/shared/Archive rw shared:10 - ext4 /dev/sdg1 rw\n"
        "46 22 8:113 / /mnt/alice/Backup rw shared:11 - ext4 /dev/sdh1 rw\n"
        "47 22 8:129 / /media/alice rw shared:12 - ext4 /dev/sdi1 rw\n"
        "48 22 8:145 / /media/me2/Disk rw shared:13 - ext4 /dev/sdj1 rw\n"
        "49 22 8:161 / /media/Alice/Disk rw shared:14 - ext4 /dev/sdk1 rw\n";
    const auto uidOf = [](const QString& name) -> std::optional<uint> {
        if (name == "me" || name == "me2")   // two names of one account
            return 1000;
        if (name == "alice")
            return 1001;
        return std::nullopt;                  // "shared", "usb0", "Alice": no account
    };
    QStringList shown;
    for (const Volumes::MountRow& row : Volumes::parseMountInfo(table))
        if (!Volumes::isAnotherAccountsDrive(row.mountPoint, 1000, uidOf))
            shown << row.mountPoint;
    EXPECT_EQ(shown, QStringList({"/", "/media/me/Backup", "/run/media/me/Stick", "/media/usb0", "/media/shared/Archive",
                                  "/mnt/alice/Backup", "/media/alice", "/media/me2/Disk", "/media/Alice/Disk"}));

    // The listings' own lookup, over this computer's accounts: one that is
    // not this process's own ("daemon" or "root") and this user's own name.
    const struct passwd* me = ::getpwuid(::getuid());
    ASSERT_TRUE(me);
    const QString own = QString::fromLocal8Bit(me->pw_name);
    const QString other = own == "root" ? "daemon" : "root";
    ASSERT_TRUE(::getpwnam(other.toLocal8Bit().constData()));
    EXPECT_TRUE(Volumes::isAnotherAccountsDrive("/media/" + other + "/KVBackup"));
    EXPECT_FALSE(Volumes::isShownToUser("/run/media/" + other + "/KVBackup"));
    EXPECT_FALSE(Volumes::isAnotherAccountsDrive("/media/" + own + "/KVBackup"));
    EXPECT_FALSE(Volumes::isAnotherAccountsDrive("/media/kv-no-such-account-7/KVBackup"));
}

// Screens ask for the drives on every refresh; on a quiet machine that costs
// no reading of the mount table, of /sys or of the labels. A mount, and the
// unmount after it, are seen by the very next question, label and all.
TEST(Volumes, ListingsReadTheMountTableAgainOnlyAfterAMountChanges)
{
    kvtest::TempHome home;
    (void)Volumes::mounted();
    const quint64 quiet = Volumes::mountTableReads();
    for (int i = 0; i < 5; ++i) {
        (void)Volumes::mounted();
        (void)Volumes::externalDrives();
        (void)Volumes::mountPoints();
        (void)Volumes::startupDiskName();
        (void)Volumes::volumeFor(home.path());
    }
    EXPECT_EQ(Volumes::mountTableReads(), quiet);

    QString mountPoint;
    {
        kvtest::LoopDrive drive("KVCached");
        REQUIRE_LOOP_DRIVE(drive);
        mountPoint = drive.path();
        const std::optional<MountedVolume> listed = listedAt(mountPoint);
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(listed->name, "KVCached");
        const quint64 afterMount = Volumes::mountTableReads();
        EXPECT_GT(afterMount, quiet);
        (void)Volumes::externalDrives();
        EXPECT_EQ(Volumes::mountTableReads(), afterMount);
    }
    EXPECT_FALSE(listedAt(mountPoint).has_value());
}

} // namespace
