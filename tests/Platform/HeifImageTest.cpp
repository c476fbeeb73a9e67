/*
 * Checks that HEIC photos open through Qt's image reader, the thumbnailer and the media
 * attributes, and that broken ones yield a null image. The photos are encoded on the spot from a
 * picture that is red on the left and blue on the right, so a few pixels show whether content and
 * orientation survived.
 */
#include "Platform/MediaInfo.h"
#include "Platform/Thumbnails.h"
#include "support/HeicFixture.h"
#include "support/TempHome.h"

#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Lossy coding shifts colours a little, so a range is tested and not the exact value.
bool isRedPixel(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isBluePixel(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }

} // namespace

TEST(HeifImage, PhotosReadWhereverPicturesAreRead)
{
    REQUIRE_HEIC_ENCODER();
    kvtest::TempHome home;
    const QString photo = home.path() + "/IMG_0001.HEIC";
    ASSERT_TRUE(kvtest::writeHeic(photo, kvtest::halfRedHalfBlue()));

    EXPECT_TRUE(QImageReader::supportedMimeTypes().contains("image/heic"));

    // By name, by its bytes alone (a descriptor with no name), and scaled.
    QImageReader byName(photo);
    // The size is asked for before the picture is decoded, and the read below must still work
    // after that.
    EXPECT_EQ(byName.size(), QSize(96, 64));
    const QImage full = byName.read();
    ASSERT_FALSE(full.isNull()) << byName.errorString().toStdString();
    EXPECT_TRUE(isRedPixel(full.pixel(10, 32))) << std::hex << full.pixel(10, 32);
    EXPECT_TRUE(isBluePixel(full.pixel(86, 32))) << std::hex << full.pixel(86, 32);
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QImageReader byBytes(&file);
    EXPECT_FALSE(byBytes.read().isNull()) << byBytes.errorString().toStdString();

    const QImage thumb = Thumbnails::thumbnail(photo, 48);
    ASSERT_FALSE(thumb.isNull());
    // The longer side is brought to 48 and the shape kept: 96 x 64 becomes 48 x 32.
    EXPECT_EQ(thumb.size(), QSize(48, 32));
    // Point (5, 16) is (10, 32) in the full picture, well inside the red half.
    EXPECT_TRUE(isRedPixel(thumb.pixel(5, 16))) << std::hex << thumb.pixel(5, 16);

    const MediaAttributes facts = readMediaAttributes(photo);
    EXPECT_EQ(facts.width, 96);
    EXPECT_EQ(facts.height, 64);

    // A JPEG under a .heic name (as some phones export) is still read.
    const QString misnamed = home.path() + "/IMG_0002.heic";
    ASSERT_TRUE(kvtest::halfRedHalfBlue().save(misnamed, "JPEG"));
    EXPECT_FALSE(QImageReader(misnamed).read().isNull());
    EXPECT_FALSE(Thumbnails::thumbnail(misnamed, 48).isNull());
}

TEST(HeifImage, DamagedOrFakePhotosGiveNoPicture)
{
    REQUIRE_HEIC_ENCODER();
    kvtest::TempHome home;
    const QString good = home.path() + "/good.heic";
    ASSERT_TRUE(kvtest::writeHeic(good, kvtest::halfRedHalfBlue()));
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The file is closed when the lambda returns, so its bytes are on disk before a reader opens
    // the path.
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile out(home.path() + "/" + name);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return out.fileName();
    };
    // The damage ranges from half a photo, through its first 40 bytes and plain text, to no bytes
    // at all.
    for (const QString& path : {write("cut.heic", bytes.left(bytes.size() / 2)), write("header.heic", bytes.left(40)),
                                write("text.heic", "not a photo at all"), write("empty.heic", {})}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(QImageReader(path).read().isNull());
        EXPECT_TRUE(Thumbnails::thumbnail(path, 64).isNull());
    }
}
