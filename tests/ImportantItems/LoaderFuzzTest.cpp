// Every loader meets truncated and random files: each must answer (an
// error, nothing, or what it could read) without crashing or hanging.
#include "ImportantItems/ArchiveListing.h"
#include "ImportantItems/ContentContext.h"
#include "ImportantItems/PdfPreviewModel.h"
#include "ImportantItems/TextPreview.h"
#include "Platform/Thumbnails.h"
#include "PreviewFixtures.h"
#include "support/TempHome.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QImage>
#include <QMediaPlayer>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Truncations at spread-out lengths plus random bytes behind the real header.
QList<QByteArray> mutations(const QByteArray& good, int count, quint32 seed)
{
    // The result holds count damaged inputs plus two fixed ones, an empty file and pure noise, so
    // a count of 60 gives 62 cases. The sample must not be empty, since the write offset below is
    // bounded by its last byte.
    QList<QByteArray> out;
    // The divisor is one more than the number of cuts, so no cut keeps the full length: with count
    // 60, a 3100-byte sample is cut at 100, 200 and so on up to 3000.
    for (int i = 1; i <= count / 2; ++i)
        out << kvtest::truncated(good, good.size() * i / (count / 2 + 1));
    for (int i = 0; i < count - count / 2; ++i) {
        QByteArray damaged = good;
        const QByteArray noise = kvtest::randomBytes(std::max<qsizetype>(1, good.size() / 8), seed + i);
        // Damage starts at byte 16 and moves 7 bytes per round, leaving the leading signature
        // intact in samples longer than that. Short samples are hit at their last byte.
        const qsizetype at = std::min<qsizetype>(16 + i * 7, good.size() - 1);
        // Only the replaced span is clipped, not the noise, so damage near the end also lengthens
        // the file: 12 noise bytes at offset 99 of 100 give 111 bytes.
        damaged.replace(at, std::min(noise.size(), damaged.size() - at), noise);
        out << damaged;
    }
    out << QByteArray() << kvtest::randomBytes(4096, seed);
    return out;
}

// GoogleTest builds a new fixture for each test, so each one works in its own home object.
class LoaderFuzz : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.path() + "/" + name;
        kvtest::writeBytes(path, bytes);
        return path;
    }
};

} // namespace

TEST_F(LoaderFuzz, Pdf)
{
    const QString good = home.path() + "/good.pdf";
    kvtest::writePdf(good, {{"tax page one"}, {"tax page two"}});
    int i = 0;
    for (const QByteArray& bytes : mutations(kvtest::readAll(good), 60, 11)) {
        const QString path = write(QStringLiteral("f%1.pdf").arg(i++), bytes);
        const PdfSearch::Document doc = PdfSearch::read(path, "tax");
        // The term stands once on each of the two pages, so damage may lose hits but must not
        // invent more.
        EXPECT_LE(doc.hits.size(), 2);
        (void)Thumbnails::renderPdfPage(path, 0, QSize(64, 64));
        (void)ContentContext::readTexts(path);
    }
}

TEST_F(LoaderFuzz, Images)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::green);
    for (const char* format : {"png", "jpg", "gif", "bmp"}) {
        const QString good = home.path() + "/good." + format;
        if (!image.save(good))
            continue;  // a format without a writer here
        int i = 0;
        for (const QByteArray& bytes : mutations(kvtest::readAll(good), 30, 23)) {
            const QImage thumb = Thumbnails::thumbnail(write(QStringLiteral("f%1.%2").arg(i++).arg(format), bytes), 128);
            // A null image measures 0 by 0, so a refused file passes too.
            EXPECT_LE(std::max(thumb.width(), thumb.height()), 128);
        }
    }
}

TEST_F(LoaderFuzz, Archives)
{
    QStringList names;
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("dir/file%1.txt").arg(i);
    for (const char* format : {"zip", "7z", "tar", "tar.gz"}) {
        const QString good = home.path() + "/good." + format;
        kvtest::writeArchive(good, format, names);
        int i = 0;
        for (const QByteArray& bytes : mutations(kvtest::readAll(good), 40, 37)) {
            const ArchiveListing::Listing l =
                ArchiveListing::list(write(QStringLiteral("f%1.%2").arg(i++).arg(format), bytes));
            // The cap on names is checked only for listings that report success.
            if (l.ok)
                EXPECT_LE(l.firstNames.size(), ArchiveListing::shownEntries);
        }
    }
}

TEST_F(LoaderFuzz, Text)
{
    // Multi-byte characters let a cut fall in the middle of a UTF-8 sequence.
    const QByteArray good = QString::fromUtf8("Passport № 123 — ünïcödé\n").repeated(50).toUtf8();
    int i = 0;
    for (const QByteArray& bytes : mutations(good, 60, 51)) {
        // The same plain text goes out under each suffix, so the docx case never gets a real
        // container.
        for (const char* ext : {"txt", "rtf", "docx"}) {
            const TextPreview::Result r = TextPreview::load(write(QStringLiteral("f%1.%2").arg(i).arg(ext), bytes));
            // Text and an error must not come together; both may be empty.
            EXPECT_TRUE(r.errorMsg.isEmpty() || r.content.isEmpty());
        }
        ++i;
    }
}

TEST_F(LoaderFuzz, MediaEndsInAnErrorOrLoads)
{
    // A short WAV: RIFF header and a second of silence.
    QByteArray wav;
    QBuffer buffer(&wav);
    buffer.open(QIODevice::WriteOnly);
    // One byte per mono sample makes 8000 bytes last one second.
    const quint32 rate = 8000, dataSize = rate;
    auto put32 = [&](quint32 v) { buffer.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](quint16 v) { buffer.write(reinterpret_cast<const char*>(&v), 2); };
    buffer.write("RIFF");
    // The RIFF size counts what follows it: 4 for WAVE, 24 for the fmt chunk and 8 for the data
    // header, plus the samples.
    put32(36 + dataSize);
    buffer.write("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate);
    put16(1);
    put16(8);
    buffer.write("data");
    put32(dataSize);
    // Unsigned 8-bit samples rest at 128, not at 0.
    buffer.write(QByteArray(dataSize, char(128)));
    buffer.close();

    const QList<QByteArray> cases{wav, kvtest::truncated(wav, 30), kvtest::randomBytes(2048, 5), QByteArray()};
    int i = 0;
    for (const QByteArray& bytes : cases) {
        for (const char* ext : {"wav", "mp4"}) {
            QMediaPlayer player;
            QAudioOutput audio;
            player.setAudioOutput(&audio);
            player.setSource(QUrl::fromLocalFile(write(QStringLiteral("m%1.%2").arg(i).arg(ext), bytes)));
            // Loading is asynchronous, so the wait keeps events running until either outcome
            // appears; only a stall of five seconds fails.
            const bool settled = QTest::qWaitFor(
                [&] {
                    const auto s = player.mediaStatus();
                    return player.error() != QMediaPlayer::NoError || s == QMediaPlayer::LoadedMedia ||
                           s == QMediaPlayer::InvalidMedia;
                },
                5000);
            EXPECT_TRUE(settled) << i << ext;
            player.stop();
        }
        ++i;
    }
}
