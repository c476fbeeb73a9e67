/*
 * Checks the file-level helpers for linking against real files: size totals and drive probes from
 * LinkUtils, and copying, verifying and renaming from TreeCopy. Each test builds its own tree in a
 * temporary home or on a small tmpfs, so no test relies on another's files. Where a tmpfs can't be
 * mounted the test is skipped from that point, so checks that need no mount come first.
 */
#include "Linking/LinkUtils.h"
#include "Files/TreeCopy.h"
#include "LinkTestSupport.h"
#include "support/TempHome.h"

#include <QDir>
#include <QUuid>
#include <gtest/gtest.h>

using namespace linktest;

namespace {

// The sizes differ so that a wrong total shows which file was missed: 10 + 20 + 30 = 60 covers the
// top level, a subfolder and a hidden file.
TEST(ItemSize, SumsEveryFileBelowAFolder)
{
    kvtest::TempHome home;
    home.writeFile("f/a", 10);
    home.writeFile("f/sub/b", 20);
    home.writeFile("f/.c", 30);
    home.mkdir("f/empty");
    home.mkdir("e");
    // The link points to 1000 bytes outside the folder; following it would give 1060 instead of
    // 60.
    QFile::link(home.writeFile("outside", 1000), home.path() + "/f/link");
    EXPECT_EQ(kv::LinkUtils::calculateTotalSize(home.path() + "/f"), 60);
    EXPECT_EQ(kv::LinkUtils::calculateTotalSize(home.path() + "/e"), 0);
    EXPECT_EQ(kv::LinkUtils::calculateTotalSize(home.path() + "/missing"), 0);
    EXPECT_EQ(kv::LinkUtils::calculateTotalSize(home.path() + "/f/sub/b"), 20);
}

TEST(DriveProbe, ReportsTheVolumeAndLeavesNoTestFile)
{
    ScratchDrive drive("8m");
    REQUIRE_SCRATCH_DRIVE(drive);
    const auto h = kv::LinkUtils::checkDriveHealth(drive.path());
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->path, drive.path());
    // The size "8m" means 8 × 1024 × 1024 = 8388608 bytes, the total the probe must report.
    EXPECT_EQ(h->totalSpace, 8 * 1024 * 1024);
    EXPECT_GT(h->freeSpace, 0);
    EXPECT_TRUE(h->isWritable);
    // Hidden entries are listed too, so a leftover dot file would fail the check.
    EXPECT_TRUE(QDir(drive.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(DriveProbe, MissingPathOrReadOnlyFolderIsNotWritable)
{
    kvtest::TempHome home;
    const auto missing = kv::LinkUtils::checkDriveHealth(home.path() + "/nowhere");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->name, "nowhere");
    EXPECT_EQ(missing->totalSpace, 0);
    EXPECT_EQ(missing->freeSpace, 0);
    EXPECT_FALSE(missing->isWritable);
    EXPECT_FALSE(missing->isExternal);
    // Below the drives' mount folders a missing path is external by its
    // place, and says it could not be read as a missing path elsewhere does.
    const QString unplugged = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The random UUID in the path keeps it from matching a folder that really exists on the
    // machine running the test.
    for (const QString& prefix : {"/media/", "/run/media/", "/mnt/"}) {
        const QString path = prefix + unplugged + "/Links";
        // Only one stdout capture may be active at a time, so each is read back before the next
        // starts.
        testing::internal::CaptureStdout();
        const auto away = kv::LinkUtils::checkDriveHealth(path);
        const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_TRUE(away->isExternal) << prefix.toStdString();
        EXPECT_EQ(away->totalSpace, 0);
        // Only the start and the final newline are compared, leaving the reason after the colon
        // open.
        EXPECT_TRUE(printed.startsWith("Fallback attributes check failed for " + path + ": ")) << printed.toStdString();
        EXPECT_TRUE(printed.endsWith("\n")) << printed.toStdString();
    }
    testing::internal::CaptureStdout();
    kv::LinkUtils::checkDriveHealth(home.path() + "/nowhere");
    EXPECT_TRUE(QString::fromStdString(testing::internal::GetCapturedStdout())
                    .startsWith("Fallback attributes check failed for " + home.path() + "/nowhere: "));
    // "/mnt-" shares its first letters with "/mnt/" but isn't below it, so the match must include
    // the slash.
    EXPECT_FALSE(kv::LinkUtils::checkDriveHealth("/mnt-" + unplugged)->isExternal);
    // The ".." leads back out of /media, so comparing the raw text with "/media/" would wrongly
    // report an external drive.
    EXPECT_FALSE(kv::LinkUtils::checkDriveHealth("/media/../" + unplugged)->isExternal);

    ScratchDrive ro("1m");
    REQUIRE_SCRATCH_DRIVE(ro);
    // Permission bits would not do here: root, which the mount needs, can write past them, while a
    // read-only mount refuses root as well.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(ro.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_FALSE(kv::LinkUtils::checkDriveHealth(ro.path())->isWritable);
}

TEST(CopyVerification, FindsMissingEntriesWrongSizesAndRetargetedLinks)
{
    kvtest::TempHome home;
    home.writeFile("src/a.bin", 100);
    home.writeFile("src/sub/b.bin", 50);
    QFile::link("a.bin", home.path() + "/src/l");
    ASSERT_TRUE(kv::TreeCopy::copy(home.path() + "/src", home.path() + "/dst").ok());
    EXPECT_TRUE(kv::TreeCopy::verify(home.path() + "/src", home.path() + "/dst").ok());
    EXPECT_FALSE(kv::TreeCopy::copy(home.path() + "/src", home.path() + "/dst").ok()) << "never copies over";

    // One byte short of the original 50, the smallest size difference verify can meet.
    home.writeFile("dst/sub/b.bin", 49);
    EXPECT_FALSE(kv::TreeCopy::verify(home.path() + "/src", home.path() + "/dst").ok());
    // Restoring the size leaves the link as the difference under test in the next check.
    home.writeFile("dst/sub/b.bin", 50);
    // The new link has the same name and an existing target, so verify must compare where links
    // point, not just that they exist.
    QFile::remove(home.path() + "/dst/l");
    QFile::link("sub/b.bin", home.path() + "/dst/l");
    EXPECT_FALSE(kv::TreeCopy::verify(home.path() + "/src", home.path() + "/dst").ok());
    QFile::remove(home.path() + "/dst/l");
    const auto r = kv::TreeCopy::verify(home.path() + "/src", home.path() + "/dst");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "“l” is missing from the copy.");
}

TEST(CopyVerification, StoppedCopyLeavesNothingAndRenamingNeverReplaces)
{
    kvtest::TempHome home;
    home.writeFile("src/a.bin", 3'000'000);
    home.writeFile("src/b.bin", 3'000'000);
    // The progress callback sets the flag, so the stop happens at the first report, during the
    // copy, with no second thread or timing involved.
    std::atomic<bool> stop = false;
    const auto r = kv::TreeCopy::copy(
        home.path() + "/src", home.path() + "/dst", [&](qint64) { stop = true; }, &stop);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "The copy was stopped before it was complete.");
    EXPECT_FALSE(kv::TreeCopy::entryExists(home.path() + "/dst")) << "a partial copy is removed";

    // What stands at the target, file or folder, is never replaced.
    const QString taken = home.writeFile("taken.bin", QByteArray("mine"));
    const QString incoming = home.writeFile("incoming.bin", QByteArray("new"));
    const auto refused = kv::TreeCopy::renameNoReplace(incoming, taken);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), EEXIST);
    // Reading both files back shows that a refused rename leaves the source as well as the target
    // unchanged.
    EXPECT_EQ(readAll(taken), "mine");
    EXPECT_EQ(readAll(incoming), "new");
    // A plain POSIX rename may replace an empty folder with another folder, so this case needs its
    // own check.
    const QString emptyFolder = home.mkdir("emptyFolder");
    EXPECT_FALSE(kv::TreeCopy::renameNoReplace(home.path() + "/src", emptyFolder).ok());
    // The same source moves once the target name is free, so the earlier refusal came from the
    // occupied target.
    EXPECT_TRUE(kv::TreeCopy::renameNoReplace(incoming, home.path() + "/free.bin").ok());
    EXPECT_EQ(readAll(home.path() + "/free.bin"), "new");
}

} // namespace
