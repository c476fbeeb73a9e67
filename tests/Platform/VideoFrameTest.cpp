#include "Platform/MediaInfo.h"
#include "Platform/Thumbnails.h"
#include "Platform/VideoFrame.h"
#include "support/Fifo.h"
#include "support/OpenWatch.h"
#include "support/TempHome.h"
#include "support/VideoFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kv;

namespace {

// Two seconds at 10 frames a second: a black opening of two frames, then red.
QString writeClip(const kvtest::TempHome& home, const QString& name)
{
    const QString path = home.path() + QLatin1Char('/') + name;
    const bool written = kvtest::writeVideo(path, 320, 240, 20, 10, [](int i) { return i < 2 ? QColor(Qt::black) : QColor(Qt::red); });
    return written ? path : QString();
}

bool isReddish(QRgb c) { return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80; }

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(VideoFrame, TakesAFrameATenthInScaledToTheEdge)
{
    kvtest::TempHome home;
    for (const char* name : {"clip.mp4", "clip.mkv", "clip.avi"}) {
        SCOPED_TRACE(name);
        const QString path = writeClip(home, name);
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(VideoFrame::isVideo(path));
        const QImage frame = VideoFrame::grab(path, 128);
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(frame.size(), QSize(128, 96));
        // Past the black opening.
        EXPECT_TRUE(isReddish(frame.pixel(64, 48))) << std::hex << frame.pixel(64, 48);
        // Never enlarged.
        EXPECT_EQ(VideoFrame::grab(path, 1024).size(), QSize(320, 240));
    }
}

TEST(VideoFrame, BrokenFilesGiveNoPictureAndNoCrash)
{
    kvtest::TempHome home;
    const QString good = writeClip(home, "good.mp4");
    ASSERT_FALSE(good.isEmpty());
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    writeBytes(home.path() + "/empty.mp4", {});
    writeBytes(home.path() + "/garbage.mp4", [] {
        QByteArray b(200000, '\0');
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
        return b;
    }());
    // The head of a real file (header, no frames) and its body without a head.
    writeBytes(home.path() + "/head.mp4", bytes.left(48));
    writeBytes(home.path() + "/headless.mp4", bytes.mid(bytes.size() / 2));
    for (const char* name : {"empty.mp4", "garbage.mp4", "head.mp4", "missing.mp4"})
        EXPECT_TRUE(VideoFrame::grab(home.path() + "/" + name, 128).isNull()) << name;

    // Cut anywhere, a file gives either nothing or a picture of a sane size
    // (the frames of a body without its head may still be found by probing).
    QStringList cuts{home.path() + "/headless.mp4"};
    for (const double keep : {0.1, 0.3, 0.6, 0.9}) {
        cuts << home.path() + QStringLiteral("/cut-%1.mp4").arg(keep);
        writeBytes(cuts.last(), bytes.left(qsizetype(bytes.size() * keep)));
    }
    for (const QString& cut : cuts) {
        const QImage frame = VideoFrame::grab(cut, 128);
        EXPECT_TRUE(frame.isNull() || (frame.width() <= 128 && frame.height() <= 128)) << cut.toStdString();
    }
}

// Taking a frame and reading a clip's length leave its "Last Opened" date
// (its access time) where it was.
TEST(VideoFrame, ReadingAClipLeavesItsLastOpenedDateAlone)
{
    kvtest::TempHome home;
    const QString path = writeClip(home, "clip.mp4");
    ASSERT_FALSE(path.isEmpty());
    const QByteArray native = QFile::encodeName(path);
    const timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    EXPECT_FALSE(VideoFrame::grab(path, 128).isNull());
    const MediaAttributes facts = readMediaAttributes(path);
    ASSERT_TRUE(facts.duration.has_value());
    EXPECT_NEAR(*facts.duration, 2.0, 0.2);
    EXPECT_EQ(facts.width, 320);
    struct stat st {};
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1'700'000'000);
}

TEST(VideoFrame, TheThumbnailOfAVideoIsItsFrameKeptInTheSharedCache)
{
    kvtest::TempHome home;
    const QString path = writeClip(home, "holiday.mov");
    ASSERT_FALSE(path.isEmpty());
    const QImage made = Thumbnails::thumbnail(path, 256);
    ASSERT_FALSE(made.isNull());
    EXPECT_TRUE(isReddish(made.pixel(made.width() / 2, made.height() / 2)));
    const QImage cached = Thumbnails::cached(path, 256);
    ASSERT_FALSE(cached.isNull());
    EXPECT_EQ(cached.size(), made.size());
}

// A clip or song whose content is a playlist naming another file, a named
// pipe or a URL: the readers open nothing but the file itself (a pipe would
// hold them in open() for ever, a URL would be fetched).
TEST(VideoFrame, APlaylistInAMediaFileOpensNothingItNames)
{
    kvtest::TempHome home;
    const QString pipe = home.path() + "/pipe.ts";
    ASSERT_TRUE(kvtest::makeFifo(pipe));
    const QString other = home.path() + "/other.ts";
    writeBytes(other, QByteArray(4096, '\x47'));
    for (const char* name : {"clip.mp4", "song.mp3"}) {
        for (const char* target : {"pipe", "file", "file URL", "http URL"}) {
            SCOPED_TRACE(std::string(name) + " naming a " + target);
            kvtest::OpenWatch watch;
            watch.watchPipe(pipe);
            watch.watchFile(other);
            const QString named = QLatin1String(target) == "pipe"       ? pipe
                                  : QLatin1String(target) == "file"     ? other
                                  : QLatin1String(target) == "file URL" ? "file:" + other
                                                                        : watch.url();
            const QString path = home.path() + "/" + name;
            writeBytes(path, "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
                             "#EXTINF:10.0,\n" + named.toUtf8() + "\n#EXT-X-ENDLIST\n");
            watch.watchFile(path);
            const auto read = watch.run([&] {
                const MediaAttributes facts = readMediaAttributes(path);
                const QImage frame = VideoFrame::grab(path, 64);
                const QImage thumbnail = Thumbnails::thumbnail(path, 64);
                return !facts.duration && frame.isNull() && thumbnail.isNull();
            });
            EXPECT_TRUE(read) << "a playlist was taken for media";
            QStringList others = watch.opened();
            others.removeAll(path);
            EXPECT_TRUE(others.isEmpty()) << others.join(", ").toStdString();
        }
    }
}
