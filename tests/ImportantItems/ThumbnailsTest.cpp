/*
 * Tests the thumbnail cache on real files written to a temporary home, looking both at the
 * returned images and at the entries on disk. An entry's file name is the MD5 of the photo's URI,
 * and its text keys hold that URI and the photo's modification time; a lookup has to agree with
 * the photo on the time. Several tests store a blue thumbnail for a red photo, so the colour of a
 * result shows whether it came from the cache or was made anew.
 */
#include "Platform/Paths.h"
#include "Platform/Thumbnails.h"
#include "Platform/Volumes.h"
#include "PreviewFixtures.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace kv;

TEST(Thumbnails, CachePathIsTheMd5OfTheFileUri)
{
    kvtest::TempHome home;
    // md5("file:///home/jane/My%20Photo.png")
    EXPECT_EQ(QString::fromLatin1(Thumbnails::uriFor("/home/jane/My Photo.png")),
              QStringLiteral("file:///home/jane/My%20Photo.png"));
    // The photo need not exist: the name follows from the path's text alone, and the folder from
    // the temporary home.
    EXPECT_EQ(Thumbnails::cachePath("/home/jane/My Photo.png", "large"),
              home.path() + "/.cache/thumbnails/large/62b980bfe1d5a11d00328901419e8f10.png");
    EXPECT_EQ(Thumbnails::sizeNameFor(128), QStringLiteral("normal"));
    // The tests below rely on the steps between as well: an edge of 256 belongs to "large" and 512
    // to "x-large".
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
    // The longer edge is brought to 512 and the shape is kept: 2000 x 1000 times 0.256 gives 512 x
    // 256.
    EXPECT_EQ(made.size(), QSize(512, 256));
    const QString cached = Thumbnails::cachePath(path, "x-large");
    ASSERT_TRUE(QFileInfo::exists(cached));
    // A thumbnail shows what the photo shows, so group and others must not be able to read the
    // entry.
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
    // Moves the photo's time to 1000 seconds after the epoch while its pixels stay the same, so
    // the time alone makes the entry stale.
    ASSERT_EQ(::utime(path.toLocal8Bit().constData(), &times), 0);
    EXPECT_TRUE(Thumbnails::cached(path, 512).isNull());
    // Red proves that the stale blue entry was replaced by one made from the photo.
    EXPECT_EQ(Thumbnails::thumbnail(path, 512).pixelColor(0, 0), QColor(Qt::red));
}

// The cache is shared with every other program: a link put at a
// thumbnail's name never carries our write to where it leads, nor is what
// it leads to read back as the thumbnail.
TEST(Thumbnails, ALinkPlantedAtAThumbnailsNameIsNeitherWrittenThroughNorRead)
{
    kvtest::TempHome home;
    const QString path = home.path() + "/photo.png";
    QImage photo(400, 200, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(photo.save(path));
    const QString target = Thumbnails::cachePath(path, "large");
    // Nothing has been cached yet in this home, so the folder must be made before a link can be
    // put in it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QString victim = home.writeFile(".bashrc", QByteArray("export KEEP=1\n"));
    ASSERT_TRUE(QFile::link(victim, target));

    QImage thumb(256, 128, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    EXPECT_FALSE(Thumbnails::store(path, thumb, 256));
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("export KEEP=1\n")) << "written through the link";
    EXPECT_TRUE(QFileInfo(target).isSymLink()) << "the link is left where it is";
    // Hidden names are listed too, so a temporary file starting with a dot would show up; the
    // planted link is the one entry allowed.
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QFileInfo(target).fileName()})
        << "no temporary file is left behind";

    // A link to a valid thumbnail elsewhere is not read as the cached one.
    const QString elsewhere = home.path() + "/elsewhere.png";
    // Removes the link and not the file it leads to, which leaves the name free for a real entry.
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(Thumbnails::store(path, thumb, 256));
    // The moved entry keeps its matching URI and time, so being reached through a link is the one
    // thing left to refuse it for.
    ASSERT_TRUE(QFile::rename(target, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, target));
    EXPECT_TRUE(Thumbnails::cached(path, 256).isNull());
    // The thumbnail is still made from the photo itself.
    EXPECT_EQ(Thumbnails::thumbnail(path, 256).pixelColor(0, 0), QColor(Qt::red));
}

TEST(Thumbnails, PdfFirstPageAndFilesWithoutPreview)
{
    kvtest::TempHome home;
    const QString pdf = home.path() + "/SCAN.PDF";
    kvtest::writePdf(pdf, {{"first page"}, {"second"}});
    const QImage page = Thumbnails::thumbnail(pdf, 256);
    ASSERT_FALSE(page.isNull());
    // Only the longer edge is fixed at 256, whichever way the page is turned. The capital .PDF
    // ending must be recognised too.
    EXPECT_EQ(std::max(page.width(), page.height()), 256);

    // Bytes that do not decode, a type without a preview and a missing file all end in a null
    // image.
    EXPECT_TRUE(Thumbnails::thumbnail(home.writeFile("broken.png", "not a png"), 256).isNull());
    EXPECT_TRUE(Thumbnails::thumbnail(home.writeFile("notes.txt", "text"), 256).isNull());
    EXPECT_TRUE(Thumbnails::thumbnail(home.path() + "/missing.jpg", 256).isNull());
}

namespace {

// Access and modification times set far in the past, as a file last opened
// in March 2022 has them.
void setTimes(const QString& path, qint64 secs)
{
    // The first element is the access time and the second the modification time, both on a whole
    // second.
    const struct timespec times[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, kv::Paths::toNative(path).constData(), times, 0), 0);
}

// Gives whole seconds, which loses nothing against setTimes(), or -1 if the file cannot be
// examined.
qint64 accessedSecs(const QString& path)
{
    struct stat st {};
    return ::stat(kv::Paths::toNative(path).constData(), &st) == 0 ? qint64(st.st_atim.tv_sec) : -1;
}

} // namespace

TEST(Thumbnails, UrisAreTheOnesGLibBuildsForAnyName)
{
    // As g_filename_to_uri() writes them (checked with `gio info`).
    const struct {
        QByteArray path;
        QByteArray uri;
    } cases[] = {
        {"/home/jane/a[1].png", "file:///home/jane/a%5B1%5D.png"},
        {"/home/jane/c;d.png", "file:///home/jane/c%3Bd.png"},
        {"/home/jane/Movie [1080p].mkv", "file:///home/jane/Movie%20%5B1080p%5D.mkv"},
        {"/home/jane/x\xff.png", "file:///home/jane/x%FF.png"},
        {"/home/jane/\xc3\xa9t\xc3\xa9.png", "file:///home/jane/%C3%A9t%C3%A9.png"},
        {"/home/jane/e f#%~!$&'()*+,=:@.png", "file:///home/jane/e%20f%23%25~!$&'()*+,=:@.png"},
        {"/home/jane/q?{|}^`\"<>\\.png", "file:///home/jane/q%3F%7B%7C%7D%5E%60%22%3C%3E%5C.png"},
    };
    // The names go in as bytes because 0xFF is not valid UTF-8: it must survive the way into a
    // QString and come out again as %FF.
    for (const auto& c : cases)
        EXPECT_EQ(Thumbnails::uriFor(kv::Paths::fromNative(c.path)), c.uri) << c.path.toStdString();
}

TEST(Thumbnails, ANameThatIsNotUtf8IsReadCachedAndFoundAgain)
{
    kvtest::TempHome home;
    const QString path = kv::Paths::fromNative(kv::Paths::toNative(home.path()) + "/holiday \xe9t\xe9 [2].png");
    QImage red(400, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    {
        QByteArray png;
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "png"));
        // The PNG is encoded in memory and written through open(), so that exactly these name
        // bytes reach the disk, with the lone 0xE9 that is not UTF-8.
        const int fd = ::open(kv::Paths::toNative(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, png.constData(), size_t(png.size())), png.size());
        ::close(fd);
    }
    const QImage made = Thumbnails::thumbnail(path, 128);
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.size(), QSize(128, 64));
    const QString entry = Thumbnails::cachePath(path, "normal");
    ASSERT_TRUE(QFileInfo::exists(entry));
    // The URI is pure ASCII once percent-encoded, so toLatin1() loses nothing here.
    EXPECT_EQ(QImage(entry).text("Thumb::URI").toLatin1(), Thumbnails::uriFor(path));
    EXPECT_TRUE(Thumbnails::uriFor(path).endsWith("/holiday%20%E9t%E9%20%5B2%5D.png"));
    EXPECT_FALSE(Thumbnails::cached(path, 128).isNull()) << "the entry is found again and its time matches";
    // The cards ask the image provider with the name's bytes.
    EXPECT_EQ(Thumbnails::imageSource(kv::Paths::fromNative("/x/\xe9t\xe9 #1.png")),
              "image://thumbnail/%2Fx%2F%E9t%E9%20%231.png");
}

// Other programs sharing the cache take what we write for valid. GLib is
// the judge: it reads the keys from uncompressed text chunks only, and a
// long path is what Qt's own writer would compress.
TEST(Thumbnails, GLibTakesTheThumbnailsWeWriteForValid)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio (Debian package libglib2.0-bin) is not installed";
    kvtest::TempHome home;
    const QString folder = home.mkdir("Pictures/A rather long folder name for the summer holiday/Day one at the sea");
    const QString path = folder + "/beach photo.png";
    QImage photo(600, 400, QImage::Format_RGB32);
    photo.fill(Qt::cyan);
    ASSERT_TRUE(photo.save(path));
    for (const int edge : {128, 256}) {
        SCOPED_TRACE(edge);
        // Keeps the photo's 3:2 shape in whole pixels: 128 x 85, then 256 x 170.
        QImage thumb(edge, edge * 2 / 3, QImage::Format_RGB32);
        thumb.fill(Qt::blue);
        ASSERT_TRUE(Thumbnails::store(path, thumb, edge));
        ASSERT_TRUE(QFileInfo::exists(Thumbnails::cachePath(path, Thumbnails::sizeNameFor(edge))));
        EXPECT_FALSE(Thumbnails::cached(path, edge).isNull()) << "we read it back too";

        QProcess info;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Keeps gio on GLib's own local file code instead of a desktop VFS service, so the answer
        // does not depend on the session the test runs in.
        env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        info.setProcessEnvironment(env);
        info.start(gio, {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("thumbnail::is-valid"), path});
        ASSERT_TRUE(info.waitForFinished(60000));
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("thumbnail::is-valid: TRUE"))) << out.toStdString();
        // Removed, so that GLib judges the next size on its own.
        QFile::remove(Thumbnails::cachePath(path, Thumbnails::sizeNameFor(edge)));
    }
}

TEST(Thumbnails, MakingOneLeavesTheFilesLastOpenedDateAlone)
{
    kvtest::TempHome home;
    const QString pdf = home.path() + "/brochure.pdf";
    kvtest::writePdf(pdf, {{"spring offers"}});
    const QString png = home.path() + "/photo.png";
    QImage blue(300, 300, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(png));
    // Where access times are not recorded, the date would stay put whatever the code did, and the
    // test would prove nothing.
    if (!kv::Volumes::recordsAccessTimes(pdf))
        GTEST_SKIP() << "this file system keeps no access times";
    const qint64 march2022 = QDateTime(QDate(2022, 3, 14), QTime(9, 0), Qt::UTC).toSecsSinceEpoch();
    for (const QString& file : {pdf, png}) {
        // An access time this old, and no later than the modification time, is one that even a
        // relatime mount updates on an ordinary read, so a careless read would show.
        setTimes(file, march2022);
        // The result must not be null: a file that was never opened would keep its date as well.
        ASSERT_FALSE(Thumbnails::thumbnail(file, 256).isNull()) << file.toStdString();
        EXPECT_EQ(accessedSecs(file), march2022) << file.toStdString();
    }
}
