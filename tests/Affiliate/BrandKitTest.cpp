/*
 * Exercises BrandKit's logo export from end to end: most tests export into a temporary folder,
 * then check both the returned outcome and the files on disk. The export takes optional master
 * bytes and an asset image, and the tests vary which of the two is usable to show where each
 * output picture comes from. Other cases cover replacing an existing kit, a destination that
 * cannot hold a folder, and a drive with too little room. The picture helpers build solid test
 * images and read results back, so each test sets up its own input.
 */
#include "Affiliate/BrandKit.h"
#include "Platform/Paths.h"
#include "support/LoopDrive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

QImage logo(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(0, 122, 255));
    return image;
}

// A missing or undecodable file loads as a null image, whose size is 0 by 0, so the size checks
// fail on it too.
QSize pngSize(const QString& path) { return QImage(path).size(); }

// If the file cannot be opened the result is an empty array, which lets callers probe paths that
// may not exist.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(BrandKit, AssetOnlyKitHoldsTheMasterAndThreeWidths)
{
    QTemporaryDir dir;
    const auto outcome = BrandKit::exportKit(dir.path(), std::nullopt, logo(1000, 250));
    ASSERT_TRUE(outcome.failure.isEmpty());
    EXPECT_EQ(outcome.filesWritten, 5);
    const QString kit = dir.filePath("Kestrelvault_Branding_Kit");
    EXPECT_EQ(outcome.kitFolder, kit);
    EXPECT_EQ(pngSize(kit + "/Kestrelvault_Logo_Master.png"), QSize(1000, 250));
    // Heights follow the source's 4:1 shape, rounded to the nearest pixel: 379 / 4 = 94.75 gives
    // 95, 758 / 4 = 189.5 gives 190, and 1137 / 4 = 284.25 gives 284.
    EXPECT_EQ(pngSize(kit + "/Kestrelvault_Logo_1x.png"), QSize(379, 95));
    EXPECT_EQ(pngSize(kit + "/Kestrelvault_Logo_2x.png"), QSize(758, 190));
    EXPECT_EQ(pngSize(kit + "/Kestrelvault_Logo_3x.png"), QSize(1137, 284));
    EXPECT_TRUE(readAll(kit + "/README.txt").startsWith("Kestrelvault Branding Kit\nGenerated on "));
    EXPECT_TRUE(outcome.message().startsWith(QString::fromUtf8("\u2705 Export Process Complete.\nFolder: ") + kit));
    EXPECT_TRUE(outcome.message().endsWith("\nFiles: 5"));
    EXPECT_TRUE(outcome.log.contains("Using Asset Catalog 'BrandLogo' (Size: (1000, 250))"));
}

TEST(BrandKit, MasterBytesAreCopiedAsTheyAreAndAnUndecodableMasterFallsBackToTheAsset)
{
    QTemporaryDir dir;
    QByteArray master;
    QBuffer buffer(&master);
    buffer.open(QIODevice::WriteOnly);
    logo(400, 100).save(&buffer, "PNG");
    // With a null asset, the resized logos can only come from the master bytes, here enlarged from
    // 400 pixels wide.
    auto outcome = BrandKit::exportKit(dir.path(), master, QImage());
    const QString kit = dir.filePath("Kestrelvault_Branding_Kit");
    EXPECT_EQ(outcome.filesWritten, 5);
    EXPECT_EQ(readAll(kit + "/Kestrelvault_Logo_Master.png"), master);
    EXPECT_EQ(pngSize(kit + "/Kestrelvault_Logo_3x.png"), QSize(1137, 284));

    // Exporting again to the same folder replaces the first kit. The height tells the sources
    // apart: the 2:1 asset gives 379 / 2 = 189.5, so 190, while the earlier 4:1 master would give
    // 95.
    outcome = BrandKit::exportKit(dir.path(), QByteArray("not a png"), logo(200, 100));
    EXPECT_EQ(readAll(kit + "/Kestrelvault_Logo_Master.png"), "not a png");
    EXPECT_EQ(pngSize(kit + "/Kestrelvault_Logo_1x.png"), QSize(379, 190)) << "drawn from the asset";
}

TEST(BrandKit, NoImagesGiveOnlyTheReadmeAndAnEarlierKitGoesToTheTrash)
{
    QTemporaryDir dir;
    const QString kit = dir.filePath("Kestrelvault_Branding_Kit");
    QDir().mkpath(kit);
    QFile mine(kit + "/my-notes.txt");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("keep me");
    // Closing flushes the note to disk before the export moves the old folder.
    mine.close();

    const auto outcome = BrandKit::exportKit(dir.path(), std::nullopt, QImage());
    EXPECT_EQ(outcome.filesWritten, 1);
    EXPECT_EQ(QDir(kit).entryList(QDir::Files), QStringList{"README.txt"});
    EXPECT_TRUE(outcome.log.contains(QString::fromUtf8("\u274c NO MASTER IMAGE FOUND")));
    EXPECT_TRUE(outcome.message().startsWith(QString::fromUtf8("\u2705 Export Process Complete.")));
    // The user's file was not deleted for good.
    bool found = false;
    // Looks inside each trashed folder for the note's content, so the test does not depend on the
    // name the kit was given there.
    for (const QString& entry : QDir(Paths::homeTrashFiles()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        found = found || readAll(Paths::homeTrashFiles() + "/" + entry + "/my-notes.txt") == "keep me";
    EXPECT_TRUE(found);
}

TEST(BrandKit, AFolderThatCannotBeMadeIsReportedAndNothingCounts)
{
    QTemporaryDir dir;
    // A regular file stands where the destination folder should be, so no kit folder can be
    // created beneath it.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto outcome = BrandKit::exportKit(dir.filePath("file"), std::nullopt, logo(10, 10));
    EXPECT_FALSE(outcome.failure.isEmpty());
    EXPECT_TRUE(outcome.message().startsWith("Failed to export kit: "));
    EXPECT_EQ(outcome.filesWritten, 0);
}

TEST(BrandKit, TheLogoAndItsResizes)
{
    const QImage brand = BrandKit::brandLogo();
    EXPECT_EQ(brand.size(), QSize(1000, 250));
    EXPECT_EQ(qAlpha(brand.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(brand.pixel(125, 125)), 255);
    EXPECT_FALSE(BrandKit::resize(QImage(), 379).has_value());
    const auto png = BrandKit::resize(logo(1000, 250), 758);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(QImage::fromData(*png).size(), QSize(758, 190));
}

// A drive that fills half way through: the files that made it stay, and the
// alert names the ones that did not instead of calling the kit complete.
TEST(BrandKit, AKitThatFillsTheDriveIsReportedAsIncompleteWithTheMissingFiles)
{
    // Noise keeps the pictures from compressing, so they fill the drive.
    QImage noisy(1000, 250, QImage::Format_ARGB32);
    // The fixed seed yields the same pixels on each run, which keeps the encoded sizes repeatable.
    QRandomGenerator random(42);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, random.generate() | 0xff000000u);
    // Rounds up to whole 4096-byte blocks, since a partly filled block still takes up a full one:
    // 4097 bytes count as 2.
    const auto blocks = [](qint64 bytes) { return (bytes + 4095) / 4096; };
    const qint64 master = BrandKit::resize(noisy, 1000)->size();
    const qint64 small = BrandKit::resize(noisy, 379)->size();
    // More than three blocks means the 2x logo needs at least four, so it cannot fit in the two
    // spare blocks left below.
    ASSERT_GT(BrandKit::resize(noisy, 758)->size(), 3 * 4096);
    // Room for the README, the master and the 1x logo, not for the 2x.
    const qint64 room = 4096 * (1 + blocks(master) + blocks(small) + 2);
    kvtest::TmpfsMount drive(QString::number(room / 1024) + "k");
    REQUIRE_TMPFS(drive);

    const auto outcome = BrandKit::exportKit(drive.path(), std::nullopt, noisy);
    // This field stays empty because the export itself ran; pictures that could not be written are
    // listed separately.
    EXPECT_TRUE(outcome.failure.isEmpty());
    EXPECT_EQ(outcome.filesWritten, 3);
    ASSERT_EQ(outcome.failedFiles.size(), 2);
    EXPECT_TRUE(outcome.failedFiles[0].startsWith("Kestrelvault_Logo_2x.png: "));
    EXPECT_TRUE(outcome.failedFiles[1].startsWith("Kestrelvault_Logo_3x.png: "));
    const QString message = outcome.message();
    // The match is case-sensitive, so the lowercase "complete" inside "Incomplete" does not trip
    // it.
    EXPECT_FALSE(message.contains("Complete")) << message.toStdString();
    EXPECT_TRUE(message.startsWith("\u26a0\ufe0f Export Incomplete.")) << message.toStdString();
    EXPECT_TRUE(message.contains("Files: 3 of 5"));
    EXPECT_TRUE(message.contains("Kestrelvault_Logo_2x.png"));
    EXPECT_TRUE(message.contains("Kestrelvault_Logo_3x.png"));
    const QDir kit(outcome.kitFolder);
    // An exact listing also proves that no truncated 2x or 3x file is left behind.
    EXPECT_EQ(kit.entryList(QDir::Files, QDir::Name),
              (QStringList{"Kestrelvault_Logo_1x.png", "Kestrelvault_Logo_Master.png", "README.txt"}));
}
