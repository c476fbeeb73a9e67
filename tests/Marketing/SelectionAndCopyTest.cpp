#include "Marketing/MarketingQml.h"
#include "Marketing/SelectionCapture.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kv;

namespace {

QImage filledPicture(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The selection's temporary file: a fresh "psk_screenshot_<UUID>.png" in the
// temporary folder, readable by us alone, holding the picture.
TEST(SelectionCapture, TemporaryFileIsFreshPrivateAndHoldsThePicture)
{
    kvtest::TempHome home;
    const QString tmp = home.mkdir("tmp");
    qputenv("TMPDIR", tmp.toLocal8Bit());
    const QRegularExpression pattern("^psk_screenshot_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$");

    const QString a = SelectionCapture::temporaryPath();
    EXPECT_EQ(QFileInfo(a).absolutePath(), QDir(tmp).absolutePath());
    EXPECT_TRUE(pattern.match(QFileInfo(a).fileName()).hasMatch()) << a.toStdString();
    EXPECT_NE(a, SelectionCapture::temporaryPath());

    const auto written = SelectionCapture::writeTemporary(filledPicture(40, 30, Qt::red));
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    const QFileInfo file(written.value());
    EXPECT_EQ(file.absolutePath(), QDir(tmp).absolutePath());
    EXPECT_TRUE(pattern.match(file.fileName()).hasMatch());
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
    const QImage back(written.value());
    EXPECT_EQ(back.size(), QSize(40, 30));
    EXPECT_EQ(QColor(back.pixel(5, 5)), QColor(Qt::red));
    qunsetenv("TMPDIR");
}

// The portal's answer: only a successful response with a local image gives
// a file, always our own copy; the portal's own file stays as it was.
TEST(SelectionCapture, PortalAnswerGivesOurCopyOfALocalImageOnly)
{
    kvtest::TempHome home;
    const QString tmp = home.mkdir("tmp");
    qputenv("TMPDIR", tmp.toLocal8Bit());
    const QString shot = home.path() + "/Pictures/Screenshot.png";
    home.mkdir("Pictures");
    ASSERT_TRUE(filledPicture(64, 48, Qt::blue).save(shot));
    const QByteArray original = bytesOf(shot);
    const QString notImage = home.writeFile("Pictures/notes.png", QByteArray("not a picture"));

    const QString copy =
        SelectionCapture::fromPortalResponse(0, {{"uri", QUrl::fromLocalFile(shot).toString()}});
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_NE(copy, shot);
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QDir(tmp).absolutePath());
    EXPECT_EQ(QImageReader(copy).size(), QSize(64, 48));
    EXPECT_EQ(bytesOf(shot), original);

    const struct { uint code; QString uri; const char* why; } refused[] = {
        {1, QUrl::fromLocalFile(shot).toString(), "cancelled"},
        {2, QUrl::fromLocalFile(shot).toString(), "failed"},
        {0, "https://example.com/shot.png", "not a local file"},
        {0, shot, "a bare path, not a file address"},
        {0, QUrl::fromLocalFile(notImage).toString(), "not an image"},
        {0, QUrl::fromLocalFile(home.path() + "/missing.png").toString(), "missing"},
        {0, "", "no address"},
    };
    for (const auto& r : refused)
        EXPECT_TRUE(SelectionCapture::fromPortalResponse(r.code, {{"uri", r.uri}}).isEmpty()) << r.why;
    EXPECT_EQ(QDir(tmp).entryList(QDir::Files).size(), 1) << "a refused answer leaves no file";
    qunsetenv("TMPDIR");
}

// "Save As..." of the gallery: the typed name leads where the user means, an
// existing file is replaced only when the user agreed, and a copy that
// cannot be made says why.
TEST(SaveCopy, NamesPathsAndReplacing)
{
    kvtest::TempHome home;
    MarketingTools& tools = MarketingTools::shared();
    const QString folder = home.mkdir("Pictures");
    const QString source = folder + "/01_Dashboard.png";
    ASSERT_TRUE(filledPicture(20, 10, Qt::green).save(source));
    const QString target = home.path() + "/Desktop/copy.png";
    home.mkdir("Desktop");
    EXPECT_EQ(tools.saveCopy(source, target), "");
    EXPECT_EQ(bytesOf(target), bytesOf(source));

    // Onto an existing file: refused unless the user agreed.
    home.writeFile("Desktop/copy.png", QByteArray("mine"));
    EXPECT_FALSE(tools.saveCopy(source, target).isEmpty());
    EXPECT_EQ(bytesOf(target), QByteArray("mine"));
    EXPECT_EQ(tools.saveCopy(source, target, true), "");
    EXPECT_EQ(bytesOf(target), bytesOf(source));

    // Where nothing can be written, the reason comes back and nothing changes.
    EXPECT_TRUE(tools.saveCopy(source, home.path() + "/Nowhere/copy.png").contains("does not exist"));
    EXPECT_TRUE(tools.saveCopy(source, home.path() + "/Desktop").contains("is a folder"));
    EXPECT_TRUE(tools.saveCopy(folder + "/gone.png", home.path() + "/Desktop/gone.png").contains("could not be read"));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Desktop/gone.png"));
}

// A name held by a link is taken, a dangling link too: the copy is refused
// and nothing appears where the link leads. Replacing, when the user agreed,
// replaces the link itself; the file it led to stays as it was.
TEST(SaveCopy, NeverWritesThroughALink)
{
    kvtest::TempHome home;
    MarketingTools& tools = MarketingTools::shared();
    const QString source = home.mkdir("Pictures") + "/01_Dashboard.png";
    ASSERT_TRUE(filledPicture(20, 10, Qt::green).save(source));
    const QString folder = home.mkdir("Chosen");
    const QString elsewhere = home.mkdir("Elsewhere");
    const QString dangling = folder + "/copy2.png";
    ASSERT_TRUE(QFile::link(elsewhere + "/not-yet.png", dangling));

    EXPECT_TRUE(tools.saveCopy(source, dangling).contains("already exists"));
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/not-yet.png"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());

    const QString kept = home.writeFile("Elsewhere/kept.png", QByteArray("theirs"));
    const QString link = folder + "/copy3.png";
    ASSERT_TRUE(QFile::link(kept, link));
    EXPECT_FALSE(tools.saveCopy(source, link).isEmpty());
    EXPECT_EQ(tools.saveCopy(source, link, true), "");
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytesOf(link), bytesOf(source));
    EXPECT_EQ(bytesOf(kept), QByteArray("theirs"));
}

} // namespace
