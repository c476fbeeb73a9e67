// The preview's media player: which backend plays, what it may read, and
// that a video shows its picture under the software scene graph.
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Services/MediaPreviewSource.h"
#include "Services/QuickLookPreview.h"
#include "Platform/MediaBackend.h"
#include "Platform/MediaInfo.h"
#include "Platform/VideoFrame.h"
#include "support/Fifo.h"
#include "support/OpenWatch.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"
#include "support/VideoFixture.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Set in a child run: what the child is to do, and with which files.
constexpr char childMark[] = "KV_MEDIA_CHILD";
constexpr char hostileFile[] = "KV_MEDIA_HOSTILE";
constexpr char clipFile[] = "KV_MEDIA_CLIP";
constexpr char otherBackend[] = "KV_MEDIA_OTHER_BACKEND";

class MediaPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::prepareLaunch();
        // As the application does before its first media object, unless a
        // child run stands for Qt falling back to another backend.
        if (!qEnvironmentVariableIsSet(otherBackend))
            kv::chooseMediaBackend();
        kv::registerQmlTypes();
        kv::configureEngine(engine);
        kvtest::qmlWarnings().clear();
        previous = qInstallMessageHandler(kvtest::captureQmlWarnings);
        window.setColor(Qt::black);
        window.resize(640, 480);
        window.show();
    }
    void TearDown() override
    {
        item.reset();
        qInstallMessageHandler(previous);
    }
    QQuickItem* load(const QString& path)
    {
        QQmlComponent comp(&engine);
        comp.setData("import QtQuick\nimport Kestrelvault\nMediaPreviewView {}\n", QUrl());
        item.reset(qobject_cast<QQuickItem*>(comp.createWithInitialProperties({{"path", path}})));
        if (!item) {
            ADD_FAILURE() << comp.errorString().toStdString();
            return nullptr;
        }
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(window.width(), window.height()));
        return item.get();
    }
    QObject* player() const { return item ? item->property("player").value<QObject*>() : nullptr; }
    QMediaPlayer::MediaStatus status() const
    {
        return player()->property("mediaStatus").value<QMediaPlayer::MediaStatus>();
    }
    // The file is judged and the player has loaded what it was handed, if
    // anything, or given up on it.
    bool settled() const
    {
        const QObject* source = item->property("source").value<QObject*>();
        const auto s = status();
        return !source->property("checking").toBool() && s != QMediaPlayer::LoadingMedia &&
               s != QMediaPlayer::StalledMedia && s != QMediaPlayer::BufferingMedia;
    }

    kvtest::TempHome home;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
    QtMessageHandler previous = nullptr;
};

// Runs the current test again in a process of its own with `env` set and
// the names in `unset` removed, calling `meanwhile` while it runs; gives
// the child's output when it passed, a failure otherwise.
void runChild(const QMap<QString, QString>& env, const QStringList& unset, const std::function<void()>& meanwhile)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset)
        environment.remove(name);
    for (auto it = env.begin(); it != env.end(); ++it)
        environment.insert(it.key(), it.value());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    ASSERT_TRUE(child.waitForStarted());
    // Only a bound against a hang: the child's own waits are bounded too.
    bool ended = false;
    for (int i = 0; i < 1200 && !ended; ++i) {
        meanwhile();
        ended = child.waitForFinished(100);
    }
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    meanwhile();
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(ended) << "the child never ended\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Bytes that libavformat's probe takes for an MPEG transport stream (a 'G'
// every 188 bytes), which GStreamer's type finder takes for an HLS playlist
// ("#EXT-X-MEDIA" near the start): past the first 8 KB, a variant stream
// at `url`.
QByteArray playlistPosingAsTransportStream(const QString& url)
{
    QByteArray out = "#EXTM3U\n#EXT-X-MEDIAX\n";
    while (out.size() < 9000) {
        QByteArray line = "G\xC3\xA9 ";
        line.append(QByteArray(188 - line.size() - 1, 'x')).append('\n');
        out.append(line);
    }
    return out + "#EXT-X-STREAM-INF:BANDWIDTH=1000\n" + url.toUtf8() + "\n";
}

bool writeClip(const QString& path, int frames = 75)
{
    return kvtest::writeVideo(path, 64, 48, frames, 25, [](int) { return QColor(220, 30, 30); });
}


// ISO media boxes: a 32-bit size, a type, the content.
QByteArray box(const char* type, const QByteArray& content)
{
    QByteArray out;
    const quint32 size = quint32(8 + content.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((size >> shift) & 0xff));
    return out.append(type, 4).append(content);
}

quint32 be32(const QByteArray& data, qsizetype at)
{
    return quint32(uchar(data[at])) << 24 | quint32(uchar(data[at + 1])) << 16 | quint32(uchar(data[at + 2])) << 8 |
           quint32(uchar(data[at + 3]));
}

// Replaces the box at `path` below [begin, end) with `replacement`, growing
// the sizes of the boxes around it; gives the change in length (0 when the
// box is not there).
qsizetype replaceBox(QByteArray& data, qsizetype begin, qsizetype end, QList<QByteArray> path, const QByteArray& replacement)
{
    for (qsizetype at = begin; at + 8 <= end;) {
        const qsizetype size = be32(data, at);
        if (size < 8)
            return 0;
        if (data.mid(at + 4, 4) == path.first()) {
            if (path.size() == 1) {
                data.replace(at, size, replacement);
                return replacement.size() - size;
            }
            path.removeFirst();
            const qsizetype delta = replaceBox(data, at + 8, at + size, path, replacement);
            const quint32 grown = quint32(size + delta);
            for (int i = 0; i < 4; ++i)
                data[at + i] = char((grown >> (24 - 8 * i)) & 0xff);
            return delta;
        }
        at += size;
    }
    return 0;
}

// An MP4 clip whose one data reference is `entry`, in place of the usual
// "the data is in this file".
QByteArray mp4WithDataReference(const QString& clip, const QByteArray& entry)
{
    QFile file(clip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    // The muxer writes the movie box after the media data, so no sample
    // offset moves as the box grows.
    if (data.indexOf("moov") < data.indexOf("mdat"))
        return {};
    const QByteArray dref = box("dref", QByteArray(3, '\0').append('\0').append(QByteArray::fromHex("00000001")) + entry);
    return replaceBox(data, 0, data.size(), {"moov", "trak", "mdia", "minf", "dinf", "dref"}, dref) != 0 ? data : QByteArray();
}

QByteArray be16(quint16 value) { return QByteArray(1, char(value >> 8)) + char(value & 0xff); }

// A classic Mac OS alias record naming `target` by its absolute path and as
// the file one folder up and one down from the movie.
QByteArray aliasEntry(const QString& target)
{
    const QByteArray name = QFileInfo(target).fileName().toUtf8();
    const QByteArray path = QFile::encodeName(target);
    QByteArray record = QByteArray(4, '\0');  // version and flags: not in this file
    record += QByteArray(10, '\0');
    record += char(0) + QByteArray(27, '\0');  // volume name
    record += QByteArray(12, '\0');
    record += char(name.size()) + name.leftJustified(63, '\0', true);
    record += QByteArray(16, '\0');
    record += QByteArray::fromHex("00010001");  // levels up from the alias, down to the target
    record += QByteArray(16, '\0');
    const auto part = [&](quint16 type, const QByteArray& bytes) {
        QByteArray padded = bytes;
        if (padded.size() % 2)
            padded.append('\0');
        record += be16(type) + be16(quint16(bytes.size())) + padded;
    };
    part(0, QFileInfo(target).dir().dirName().toUtf8());  // folder name
    part(2, path);                                        // absolute path
    record += QByteArray::fromHex("ffff0000");
    return box("alis", record);
}

QByteArray urlEntry(const QString& target)
{
    return box("url ", QByteArray(4, '\0') + QUrl::fromLocalFile(target).toEncoded() + '\0');
}

// EBML: an element with an 8-byte size.
QByteArray element(quint32 id, const QByteArray& content)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (id >> shift || !out.isEmpty())
            out.append(char((id >> shift) & 0xff));
    out.append('\x01');
    for (int shift = 48; shift >= 0; shift -= 8)
        out.append(char((quint64(content.size()) >> shift) & 0xff));
    return out + content;
}

QByteArray uintElement(quint32 id, quint64 value)
{
    QByteArray bytes;
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
    return element(id, bytes);
}

// One EBML element at `at`: its ID's bytes, where its content starts and its
// length (-1 when unknown).
struct Ebml {
    QByteArray id;
    qsizetype content = 0;
    qint64 length = 0;
};

std::optional<Ebml> readElement(const QByteArray& data, qsizetype at)
{
    const auto width = [&](qsizetype i) {
        const uchar first = uchar(data.at(i));
        int n = 1;
        while (n <= 8 && !(first & (0x80 >> (n - 1))))
            ++n;
        return n;
    };
    if (at >= data.size())
        return std::nullopt;
    const int idWidth = width(at);
    const qsizetype sizeAt = at + idWidth;
    if (idWidth > 4 || sizeAt >= data.size())
        return std::nullopt;
    const int sizeWidth = width(sizeAt);
    if (sizeWidth > 8 || sizeAt + sizeWidth > data.size())
        return std::nullopt;
    quint64 length = uchar(data.at(sizeAt)) & (0xff >> sizeWidth);
    bool unknown = length == (0xffu >> sizeWidth);
    for (int i = 1; i < sizeWidth; ++i) {
        length = length << 8 | uchar(data.at(sizeAt + i));
        unknown = unknown && uchar(data.at(sizeAt + i)) == 0xff;
    }
    return Ebml{data.mid(at, idWidth), sizeAt + sizeWidth, unknown ? -1 : qint64(length)};
}

// A Matroska clip made a linked segment: its segment names the one before
// and the one after it (by UID and by file name), and an ordered edition's
// chapter plays from `linkedUid`'s segment. The clip's own tracks and
// clusters are kept; its seek index and cues (which count positions) are
// left out.
QByteArray linkedSegment(const QString& clip, const QByteArray& linkedUid, const QString& before, const QString& after)
{
    QFile file(clip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    const auto header = readElement(data, 0);
    if (!header || header->length < 0)
        return {};
    const qsizetype segmentAt = header->content + header->length;
    const auto segment = readElement(data, segmentAt);
    if (!segment || segment->id != QByteArray::fromHex("18538067"))
        return {};
    QByteArray out = data.left(segmentAt);
    QByteArray body;
    const qsizetype end = segment->length < 0 ? data.size() : segment->content + segment->length;
    for (qsizetype at = segment->content; at < end;) {
        const auto child = readElement(data, at);
        if (!child || child->length < 0)
            return {};
        const qsizetype next = child->content + child->length;
        const QByteArray id = child->id.toHex();
        if (id == "1549a966") {
            QByteArray info;
            for (qsizetype in = child->content; in < next;) {
                const auto e = readElement(data, in);
                if (!e || e->length < 0)
                    return {};
                if (e->id.toHex() != "73a4")  // its own SegmentUID, set below
                    info += data.mid(in, e->content + e->length - in);
                in = e->content + e->length;
            }
            info += element(0x73A4, QByteArray(16, '\x11'));
            info += element(0x3CB923, linkedUid);  // PrevUID
            info += element(0x3C83AB, QFileInfo(before).fileName().toUtf8());
            info += element(0x3EB923, linkedUid);  // NextUID
            info += element(0x3E83BB, QFileInfo(after).fileName().toUtf8());
            body += element(0x1549A966, info);
        } else if (id == "1654ae6b" || id == "1f43b675") {
            body += data.mid(at, next - at);
        }
        at = next;
    }
    const QByteArray atom = element(
        0xB6, uintElement(0x73C4, 1) + uintElement(0x91, 0) + uintElement(0x92, 1'000'000'000) +
                  element(0x6E67, linkedUid) + element(0x80, element(0x85, "Part 2")));
    body += element(0x1043A770, element(0x45B9, uintElement(0x45DD, 1) + atom));
    out += element(0x18538067, body);
    return out;
}

} // namespace

// Whatever media backend the user set, the preview plays on the one that
// demuxes as our reader identified the file: a playlist that our reader
// takes for a transport stream is never read as a playlist, so its address
// is never fetched, while a real clip loads. Where Qt loaded another backend
// all the same, neither file is handed to it. Each setting is a process of
// its own (the backend is chosen once per process).
TEST_F(MediaPreview, PlaysOnlyAsOurReaderIdentifiedTheFile)
{
    if (qEnvironmentVariableIsSet(childMark)) {
        for (const char* name : {hostileFile, clipFile}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(load(qEnvironmentVariable(name)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000)) << "the player never settled";
            if (qEnvironmentVariableIsSet(otherBackend)) {
                // Nothing at all is handed to another backend.
                EXPECT_FALSE(kv::MediaBackend::playerInUse());
                EXPECT_TRUE(item->property("source").value<QObject*>()->property("unplayable").toBool());
                EXPECT_EQ(status(), QMediaPlayer::NoMedia);
            } else if (name == clipFile) {
                EXPECT_EQ(status(), QMediaPlayer::LoadedMedia);
                EXPECT_TRUE(kv::MediaBackend::playerInUse());
            }
            if (status() == QMediaPlayer::LoadedMedia) {
                // Playing reads on, past the bytes that were probed.
                QMetaObject::invokeMethod(player(), "play");
                EXPECT_TRUE(QTest::qWaitFor([&] { return status() == QMediaPlayer::EndOfMedia; }, 30000));
            }
            item.reset();
        }
        return;
    }
    kvtest::OpenWatch watch;
    const QString hostile = home.writeFile("clip.mp4", playlistPosingAsTransportStream(watch.url("/leak.m3u8")));
    const QString clip = home.path() + "/real.mp4";
    ASSERT_TRUE(writeClip(clip, 25));
    // Unset, the other backend, and the one we choose.
    for (const QString backend : {QString(), QStringLiteral("gstreamer"), QStringLiteral("ffmpeg")}) {
        SCOPED_TRACE(backend.isEmpty() ? "QT_MEDIA_BACKEND unset" : ("QT_MEDIA_BACKEND=" + backend).toStdString());
        QMap<QString, QString> env{{childMark, "1"}, {hostileFile, hostile}, {clipFile, clip}};
        if (!backend.isEmpty())
            env.insert("QT_MEDIA_BACKEND", backend);
        const qsizetype before = watch.opened().size();
        runChild(env, {QStringLiteral("QT_MEDIA_BACKEND")}, [&] { watch.poll(); });
        EXPECT_EQ(watch.opened().size(), before) << watch.opened().join(", ").toStdString();
    }
    SCOPED_TRACE("GStreamer loaded in spite of the choice");
    runChild({{childMark, "1"}, {hostileFile, hostile}, {clipFile, clip}, {otherBackend, "1"}, {"QT_MEDIA_BACKEND", "gstreamer"}},
             {}, [&] { watch.poll(); });
    EXPECT_TRUE(watch.opened().isEmpty()) << watch.opened().join(", ").toStdString();
}

// Containers that can name other files: an MP4 whose data reference (an
// alias record or a URL) points at a clip beside it, and a Matroska segment
// linked to segments in the files beside it. Our readers and the preview's
// player read each file itself and open nothing it names: the clip whose
// samples are said to lie in the other file has nothing of its own to
// show, the others play.
TEST_F(MediaPreview, LinkedMediaReadsOnlyTheFileItself)
{
    kvtest::OpenWatch watch;
    const QString other = home.path() + "/other.mp4";
    ASSERT_TRUE(writeClip(other, 10));
    const QString part1 = home.path() + "/part1.mkv", part3 = home.path() + "/part3.mkv";
    for (const QString& sibling : {part1, part3})
        ASSERT_TRUE(writeClip(sibling, 10));
    for (const QString& sibling : {other, part1, part3})
        watch.watchFile(sibling);
    const QString mp4 = home.path() + "/base.mp4", mkv = home.path() + "/base.mkv";
    ASSERT_TRUE(writeClip(mp4, 10) && writeClip(mkv, 10));
    const QByteArray uid(16, '\x22');

    struct Case {
        const char* name;
        QByteArray bytes;
        bool plays;
    };
    for (const Case& c : {Case{"alias.mp4", mp4WithDataReference(mp4, aliasEntry(other)), false},
                          Case{"url.mp4", mp4WithDataReference(mp4, urlEntry(other)), true},
                          Case{"linked.mkv", linkedSegment(mkv, uid, part1, part3), true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = home.writeFile(c.name, c.bytes);
        EXPECT_EQ(watch.run([&] { return kv::VideoFrame::grab(path, 64); }).isNull(), !c.plays);
        EXPECT_GT(watch.run([&] { return kv::readMediaAttributes(path).duration.value_or(0); }), 0.0);

        ASSERT_TRUE(load(path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
        const QObject* source = item->property("source").value<QObject*>();
        if (c.plays)
            EXPECT_FALSE(source->property("unplayable").toBool());
        if (!source->property("unplayable").toBool()) {
            EXPECT_EQ(status(), QMediaPlayer::LoadedMedia);
            QMetaObject::invokeMethod(player(), "play");
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return status() == QMediaPlayer::EndOfMedia ||
                           player()->property("error").toInt() != QMediaPlayer::NoError;
                },
                30000));
        }
        item.reset();
        watch.poll();
        EXPECT_TRUE(watch.opened().isEmpty()) << watch.opened().join(", ").toStdString();
    }
}

// Qt 6.4's FFmpeg backend divides by the shown video stream's average frame
// rate for every frame it draws, and a zero there ends the process: a video
// whose frame rate is unknown is not handed to it, and the view says it
// cannot play it. A song is played without a picture, so its file has no
// such need.
TEST_F(MediaPreview, VideoOfUnknownFrameRateIsNotHandedToThePlayer)
{
    const QString unknown = home.path() + "/unknown-rate.mkv";
    ASSERT_TRUE(kvtest::writeVideo(unknown, 64, 48, 10, 25, [](int) { return QColor(Qt::red); }, false));
    ASSERT_TRUE(load(unknown));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
    EXPECT_TRUE(item->property("source").value<QObject*>()->property("unplayable").toBool());
    EXPECT_EQ(status(), QMediaPlayer::NoMedia);
    EXPECT_TRUE(item->findChild<QObject*>("mediaError")->property("visible").toBool());
}

// A song the player cannot take says so below its icon and name, never
// over them.
TEST_F(MediaPreview, AnUnplayableSongSaysSoBelowItsIcon)
{
    // Noise named as a song: no reader takes it.
    QByteArray noise(200'000, '\0');
    quint32 seed = 12345;
    for (char& byte : noise)
        byte = char((seed = seed * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(load(home.writeFile("broken.wav", noise)));
    auto* error = item->findChild<QQuickItem*>("mediaError");
    auto* icon = item->findChild<QQuickItem*>("mediaAudioIcon");
    ASSERT_TRUE(error && icon);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
    const QObject* source = item->property("source").value<QObject*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 30000))
        << "audio " << source->property("isAudio").toBool() << ", unplayable "
        << source->property("unplayable").toBool() << ", status " << status();
    const QRectF words = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
    const QRectF picture = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height()));
    EXPECT_GE(words.top(), picture.bottom()) << "the words start at " << words.top() << ", the icon ends at "
                                             << picture.bottom();
    EXPECT_LE(words.bottom(), item->height());
}

// Where the window draws in software, a playing video shows its picture in
// the preview: the middle of the view is the clip's red, not black.
TEST_F(MediaPreview, VideoShowsItsPictureUnderTheSoftwareRenderer)
{
    if (!qEnvironmentVariableIsSet(childMark)) {
        const QString clip = home.path() + "/red.mp4";
        ASSERT_TRUE(writeClip(clip));
        runChild({{childMark, "1"}, {clipFile, clip}, {"QT_QUICK_BACKEND", "software"}}, {}, [] {});
        return;
    }
    ASSERT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    ASSERT_TRUE(load(qEnvironmentVariable(clipFile)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
    ASSERT_EQ(status(), QMediaPlayer::LoadedMedia);
    QMetaObject::invokeMethod(player(), "play");
    const QObject* frame = item->findChild<QObject*>("mediaVideoFrame");
    // The clock runs and, where the view has a frame item, a frame arrived.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player()->property("position").toLongLong() > 0 && (!frame || frame->property("hasFrame").toBool()); },
        30000));
    QMetaObject::invokeMethod(player(), "pause");
    const QImage shown = window.grabWindow();
    // Above the controls' bar, in the middle.
    const QColor middle = shown.pixelColor(shown.width() / 2, (shown.height() - 40) / 2);
    EXPECT_GT(middle.red(), 150) << middle.name().toStdString();
    EXPECT_LT(middle.green(), 90) << middle.name().toStdString();
    EXPECT_LT(middle.blue(), 90) << middle.name().toStdString();
}

// Where the computer has no sound output (no sound server answers here), a
// clip with a sound track plays its picture in silence to its end: Qt 6.4's
// player ends the process when it is given an output with no device. In a
// process of its own, where the sound server's address leads nowhere.
TEST_F(MediaPreview, ClipWithSoundPlaysItsPictureWithoutASoundOutput)
{
    if (!qEnvironmentVariableIsSet(childMark)) {
        const QString clip = home.path() + "/tone.mp4";
        ASSERT_TRUE(kvtest::writeVideo(clip, 64, 48, 50, 25, [](int) { return QColor(220, 30, 30); }, true, 440));
        runChild({{childMark, "1"}, {clipFile, clip}, {"PULSE_SERVER", "unix:" + home.path() + "/no-sound-server"}}, {},
                 [] {});
        return;
    }
    ASSERT_TRUE(QMediaDevices::audioOutputs().isEmpty());
    ASSERT_TRUE(load(qEnvironmentVariable(clipFile)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
    ASSERT_EQ(status(), QMediaPlayer::LoadedMedia);
    EXPECT_TRUE(player()->property("hasAudio").toBool());
    QMetaObject::invokeMethod(player(), "play");
    const QObject* frame = item->findChild<QObject*>("mediaVideoFrame");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->property("hasFrame").toBool(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == QMediaPlayer::EndOfMedia; }, 30000));
    EXPECT_EQ(player()->property("error").toInt(), QMediaPlayer::NoError);
}

// Where the computer has no sound output, a file with nothing but sound has
// nothing to pace the player's clock: the view says so plainly and ▶ is not
// offered, and a request to play all the same (a key, a script) leaves the
// player standing instead of claiming to play at 0:00. A clip's sound-only
// MP4 is told by its tracks, the songs by their kind. In a process of its own,
// where the sound server's address leads nowhere.
TEST_F(MediaPreview, SoundWithoutASoundOutputSaysSoAndDoesNotPretendToPlay)
{
    const QStringList names{"tone.wav", "tone.flac", "tone.mp3", "tone-only.mp4"};
    if (!qEnvironmentVariableIsSet(childMark)) {
        for (const QString& name : names)
            ASSERT_TRUE(kvtest::writeSound(home.path() + "/" + name, 1.0)) << name.toStdString();
        runChild({{childMark, "1"}, {clipFile, home.path()}, {"PULSE_SERVER", "unix:" + home.path() + "/no-sound-server"}},
                 {}, [] {});
        return;
    }
    ASSERT_TRUE(QMediaDevices::audioOutputs().isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(load(qEnvironmentVariable(clipFile) + "/" + name));
        const QObject* source = item->property("source").value<QObject*>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
        ASSERT_EQ(status(), QMediaPlayer::LoadedMedia);
        EXPECT_FALSE(source->property("unplayable").toBool());
        EXPECT_GT(player()->property("duration").toLongLong(), 500);
        ASSERT_TRUE(QTest::qWaitFor([&] { return source->property("noSoundOutput").toBool(); }, 30000));
        const QQuickItem* said = item->findChild<QQuickItem*>("mediaNoSoundOutput");
        ASSERT_TRUE(said);
        EXPECT_TRUE(said->isVisible());
        EXPECT_EQ(said->property("text").toString(), "This computer has no sound output.");
        EXPECT_FALSE(item->findChild<QQuickItem*>("mediaPlayButton")->isEnabled());
        EXPECT_FALSE(item->findChild<QQuickItem*>("mediaError")->isVisible());

        QMetaObject::invokeMethod(player(), "play");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return player()->property("playbackState").toInt() != QMediaPlayer::PlayingState; }, 30000));
        EXPECT_EQ(player()->property("error").toInt(), QMediaPlayer::NoError);
        item.reset();
    }
}

// The swipe review's Peek (like the lists' Space) opens the quick preview
// window: there a video plays and a song says plainly that it cannot, by the
// same player and rules as the finder's previews, on a computer with no
// sound output. In a process of its own, where the sound server's address
// leads nowhere.
TEST_F(MediaPreview, QuickPreviewWindowPlaysByTheSameRules)
{
    if (!qEnvironmentVariableIsSet(childMark)) {
        ASSERT_TRUE(kvtest::writeVideo(home.path() + "/clip.mp4", 64, 48, 50, 25, [](int) { return QColor(220, 30, 30); },
                                       true, 440));
        ASSERT_TRUE(kvtest::writeSound(home.path() + "/song.mp3", 1.0));
        runChild({{childMark, "1"}, {clipFile, home.path()}, {"PULSE_SERVER", "unix:" + home.path() + "/no-sound-server"}},
                 {}, [] {});
        return;
    }
    ASSERT_TRUE(QMediaDevices::audioOutputs().isEmpty());
    QQmlComponent comp(&engine);
    comp.setData("import QtQuick\nimport Kestrelvault\nQuickLookWindow {}\n", QUrl());
    std::unique_ptr<QObject> panel(comp.create());
    ASSERT_TRUE(panel) << comp.errorString().toStdString();
    kv::QuickLookPreview& peek = kv::QuickLookPreview::shared();
    const QString folder = qEnvironmentVariable(clipFile);
    auto viewFor = [&](const QString& path) -> QObject* {
        QObject* view = kvtest::findByName(panel.get(), "mediaPreviewView");
        const QObject* source = view ? view->property("source").value<QObject*>() : nullptr;
        return source && source->property("path").toString() == path ? view : nullptr;
    };
    auto settledIn = [](const QObject* view) {
        const QObject* source = view->property("source").value<QObject*>();
        const QObject* player = view->property("player").value<QObject*>();
        return !source->property("checking").toBool() &&
               player->property("mediaStatus").value<QMediaPlayer::MediaStatus>() == QMediaPlayer::LoadedMedia;
    };

    peek.showFile(folder + "/clip.mp4");
    QObject* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = viewFor(folder + "/clip.mp4")) && settledIn(view); }, 30000));
    QObject* player = view->property("player").value<QObject*>();
    QMetaObject::invokeMethod(player, "play");
    // The clock runs past the first frame and a frame is drawn.
    const QObject* frame = kvtest::findByName(view, "mediaVideoFrame");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return player->property("position").toLongLong() > 200 && frame->property("hasFrame").toBool(); }, 30000));
    EXPECT_EQ(player->property("error").toInt(), QMediaPlayer::NoError);

    peek.showFile(folder + "/song.mp3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = viewFor(folder + "/song.mp3")) && settledIn(view); }, 30000));
    const QObject* source = view->property("source").value<QObject*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->property("noSoundOutput").toBool(); }, 30000));
    const auto* said = qobject_cast<const QQuickItem*>(kvtest::findByName(view, "mediaNoSoundOutput"));
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->isVisible());
    EXPECT_EQ(said->property("text").toString(), "This computer has no sound output.");
    EXPECT_FALSE(qobject_cast<const QQuickItem*>(kvtest::findByName(view, "mediaPlayButton"))->isEnabled());
    peek.closePreview();
}

namespace {

// Lets a reader waiting in open() on a named pipe go, and counts it: a
// writer opens without waiting only while a reader waits. On a thread of its
// own, as the reader may be the test's own thread. It only keeps the test
// from hanging; the verdict is the kernel's own record of opens
// (`OpenWatch::watchFile`), which also sees a reader that did not wait.
class PipeOpens {
public:
    explicit PipeOpens(const QString& fifo)
        : m_thread([this, native = QFile::encodeName(fifo)](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      ++m_opens;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    // Every open so far, once the watch has ended.
    int end()
    {
        m_thread.request_stop();
        m_thread.join();
        return m_opens;
    }

private:
    std::atomic<int> m_opens{0};
    std::jthread m_thread;
};

void rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// A file rewritten in place right after our reader judged it, before the
// player is handed it: a clip that turns into a concatenation list naming a
// named pipe, and the other way round, selected again and again. The player
// gets the bytes our reader judged: the clip plays whole, the list is
// refused, and the pipe is never opened, so the window's thread never waits
// on it.
TEST_F(MediaPreview, FileRewrittenAfterTheCheckPlaysAsItWasJudged)
{
    const QString clip = home.path() + "/source.mp4";
    ASSERT_TRUE(writeClip(clip, 10));
    QFile clipFile(clip);
    ASSERT_TRUE(clipFile.open(QIODevice::ReadOnly));
    const QByteArray clipBytes = clipFile.readAll();
    const QString fifo = home.path() + "/pipe";
    ASSERT_TRUE(kvtest::makeFifo(fifo));
    // A name relative to the root passes the list reader's own safe-name rule.
    const QByteArray fromRoot = QFile::encodeName(fifo).mid(1);
    ASSERT_TRUE(QRegularExpression("^([A-Za-z0-9_-][A-Za-z0-9._-]*/)*[A-Za-z0-9_-][A-Za-z0-9._-]*$")
                    .match(QString::fromLatin1(fromRoot))
                    .hasMatch())
        << fromRoot.toStdString();
    const QByteArray list = "ffconcat version 1.0\nfile " + fromRoot + "\n";
    const QString path = home.path() + "/flip.mp4";
    kvtest::OpenWatch watch;
    watch.watchFile(fifo);
    PipeOpens opens(fifo);

    for (int round = 0; round < 6; ++round) {
        const bool judgedAClip = round % 2 == 0;
        SCOPED_TRACE(judgedAClip ? "a clip, then a list" : "a list, then a clip");
        rewriteInPlace(path, judgedAClip ? clipBytes : list);
        ASSERT_TRUE(load(path));
        auto* source = qobject_cast<kv::MediaPreviewSource*>(item->property("source").value<QObject*>());
        ASSERT_TRUE(source);
        bool rewritten = false;
        const auto onChecked = [&] {
            if (!rewritten && !source->property("checking").toBool()) {
                rewritten = true;
                rewriteInPlace(path, judgedAClip ? list : clipBytes);
            }
        };
        const auto hook = QObject::connect(source, &kv::MediaPreviewSource::checkingChanged, onChecked);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rewritten && settled(); }, 30000));
        QObject::disconnect(hook);
        const bool unplayable = source->property("unplayable").toBool();
        EXPECT_EQ(unplayable, !judgedAClip);
        if (judgedAClip) {
            ASSERT_EQ(status(), QMediaPlayer::LoadedMedia);
            QMetaObject::invokeMethod(player(), "play");
            EXPECT_TRUE(QTest::qWaitFor([&] { return status() == QMediaPlayer::EndOfMedia; }, 30000));
        } else {
            EXPECT_EQ(status(), QMediaPlayer::NoMedia);
        }
        item.reset();
    }
    EXPECT_EQ(opens.end(), 0) << "the named pipe was opened";
    watch.poll();
    EXPECT_TRUE(watch.opened().isEmpty()) << "the named pipe was opened";
}

// Before ▶ a video shows its first picture, not a black box: the middle of
// the view is the clip's red while the player has drawn nothing.
TEST_F(MediaPreview, VideoShowsItsPictureBeforePlay)
{
    if (!qEnvironmentVariableIsSet(childMark)) {
        const QString clip = home.path() + "/red.mp4";
        ASSERT_TRUE(writeClip(clip));
        runChild({{childMark, "1"}, {clipFile, clip}, {"QT_QUICK_BACKEND", "software"}}, {}, [] {});
        return;
    }
    ASSERT_TRUE(load(qEnvironmentVariable(clipFile)));
    const QObject* poster = item->findChild<QObject*>("mediaPoster");
    ASSERT_TRUE(poster);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && poster->property("visible").toBool(); }, 30000));
    EXPECT_EQ(player()->property("playbackState").toInt(), QMediaPlayer::StoppedState);
    const QImage shown = window.grabWindow();
    const QColor middle = shown.pixelColor(shown.width() / 2, (shown.height() - 40) / 2);
    EXPECT_GT(middle.red(), 150) << middle.name().toStdString();
    EXPECT_LT(middle.green(), 90) << middle.name().toStdString();
}
