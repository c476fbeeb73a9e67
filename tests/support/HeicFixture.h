#pragma once

// Real HEIC photos for the tests, made at test time by libheif's own encoder
// (heif-enc, from libheif-examples). A test that needs one skips when the
// tool is missing.

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace kvtest {

inline bool heicEncoderAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("heif-enc")).isEmpty(); }

// Writes `picture` as the HEIC file `path` (a PNG beside it is the encoder's
// input and is removed). False when it could not be made.
inline bool writeHeic(const QString& path, const QImage& picture)
{
    const QString source = path + QStringLiteral(".source.png");
    if (!picture.save(source, "PNG"))
        return false;
    QProcess encoder;
    encoder.start(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("90"), QStringLiteral("-o"), path, source});
    const bool ok = encoder.waitForFinished(120000) && encoder.exitStatus() == QProcess::NormalExit &&
                    encoder.exitCode() == 0;
    QFile::remove(source);
    return ok && QFile::exists(path);
}

// A 96 × 64 picture: red on the left half, blue on the right.
inline QImage halfRedHalfBlue()
{
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

} // namespace kvtest

#define REQUIRE_HEIC_ENCODER()                                                  \
    do {                                                                        \
        if (!kvtest::heicEncoderAvailable())                                    \
            GTEST_SKIP() << "heif-enc (libheif-examples) is not installed";     \
    } while (false)
