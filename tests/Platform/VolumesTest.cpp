#include "Platform/Volumes.h"
#include "support/LoopDrive.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kv;

namespace {

std::optional<MountedVolume> listedAt(const QString& mountPoint)
{
    for (const MountedVolume& v : Volumes::externalDrives())
        if (v.mountPoint == mountPoint)
            return v;
    return std::nullopt;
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
