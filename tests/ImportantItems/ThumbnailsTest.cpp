#include "Platform/Thumbnails.h"
#include "PreviewFixtures.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>
#include <utime.h>

using namespace kv;

TEST(Thumbnails, CachePathIsTheMd5OfTheFileUri)
{
    kvtest::TempHome home;
    // md5("file:///home/jane/My%20Photo.png")
    EXPECT_EQ(QString::fromLatin1(Thumbnails::uriFor("/home/jane/My Photo.png")),
              QStringLiteral("file:///home/jane/My%20Photo.png"));
    EXPECT_EQ(Thumbnails::cachePath("/home/jane/My Photo.png", "large"),
              home.path() + "/.cache/thumbnails/large/62b980bfe1d5a11d00328901419e8f10.png");
    EXPECT_EQ(Thumbnails::sizeNameFor(128), QStringLiteral("normal"));
    EXPECT_EQ(Thumbnails::sizeNameFor(1024), QStringLiteral("xx-large"));
}

TEST(Thumbnails, MadeOnceThenReadFromTheCacheUntilTheFileChanges)
{
    kvtest::TempHome home;
    const QString path = home.path() + "/photo.png";
    QImage big(2000, 1000, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(path));

    const QImage made = Thumbnails::thumbnail(path, 512);
    EXPECT_EQ(made.size(), QSize(512, 256));
    const QString cached = Thumbnails::cachePath(path, "x-large");
    ASSERT_TRUE(QFileInfo::exists(cached));
    EXPECT_EQ(QFileInfo(cached).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    const QImage entry(cached);
    EXPECT_EQ(entry.text("Thumb::URI").toUtf8(), Thumbnails::uriFor(path));
    EXPECT_EQ(entry.text("Thumb::MTime").toLongLong(), QFileInfo(path).lastModified().toSecsSinceEpoch());

    // A marked cache entry is used as it is...
    QImage blue(512, 256, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(Thumbnails::store(path, blue, 512));
    EXPECT_EQ(Thumbnails::cached(path, 512).pixelColor(0, 0), QColor(Qt::blue));
    // ...until the file's time no longer matches it.
    utimbuf times{1000, 1000};
    ASSERT_EQ(::utime(path.toLocal8Bit().constData(), &times), 0);
    EXPECT_TRUE(Thumbnails::cached(path, 512).isNull());
    EXPECT_EQ(Thumbnails::thumbnail(path, 512).pixelColor(0, 0), QColor(Qt::red));
}

TEST(Thumbnails, PdfFirstPageAndFilesWithoutPreview)
{
    kvtest::TempHome home;
    const QString pdf = home.path() + "/SCAN.PDF";
    kvtest::writePdf(pdf, {{"first page"}, {"second"}});
    const QImage page = Thumbnails::thumbnail(pdf, 256);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(std::max(page.width(), page.height()), 256);

    EXPECT_TRUE(Thumbnails::thumbnail(home.writeFile("broken.png", "not a png"), 256).isNull());
    EXPECT_TRUE(Thumbnails::thumbnail(home.writeFile("notes.txt", "text"), 256).isNull());
    EXPECT_TRUE(Thumbnails::thumbnail(home.path() + "/missing.jpg", 256).isNull());
}
