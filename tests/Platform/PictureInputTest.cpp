#include "Affiliate/HandCreatorModel.h"
#include "Flickdeck/FlickdeckPreview.h"
#include "Platform/MediaInfo.h"
#include "Platform/PictureInput.h"
#include "Platform/Thumbnails.h"
#include "support/Fifo.h"
#include "support/OpenWatch.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <zlib.h>

using namespace kv;

namespace {

QByteArray gzip(const QByteArray& plain)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&z, uLong(plain.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return done ? out : QByteArray();
}

QByteArray png(QColor colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A white square of 40 pixels with `inside` drawn over it.
QByteArray svg(const QByteArray& inside, const QByteArray& prologue = {})
{
    return prologue + R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                      R"(width="40" height="40"><rect width="40" height="40" fill="white"/>)" +
           inside + "</svg>";
}

QByteArray image(const QByteArray& attribute, const QByteArray& value)
{
    return R"(<image x="0" y="0" width="40" height="40" )" + attribute + "=\"" + value + "\"/>";
}

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }

QRgb centre(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

// A JPEG stored 40 × 20 pixels, red on its left half and blue on its right,
// whose EXIF orientation (6) says to show it turned a quarter clockwise: as
// shown it is 20 × 40, red on top.
QByteArray sidewaysPhoto()
{
    QImage stored(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            stored.setPixel(x, y, x < 20 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    // APP1: "Exif", a big-endian TIFF header, one entry (Orientation, a
    // short, 6) and no next directory.
    const QByteArray exif = QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    const int length = int(exif.size()) + 2;
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + exif + jpeg.mid(2);
}

bool isUpright(const QImage& image)
{
    return !image.isNull() && isRed(image.pixel(image.width() / 2, image.height() / 4)) &&
           isBlue(image.pixel(image.width() / 2, image.height() * 3 / 4));
}

} // namespace

// SVG documents that name a picture, a style sheet or an entity elsewhere,
// in each spelling Qt's reader follows or might: every reader of the user's
// pictures opens the document alone (a named pipe there would hold it in
// open() for ever) and draws nothing from outside it.
TEST(PictureInput, AnSvgDocumentOpensNothingItNames)
{
    kvtest::TempHome home;
    const QString pipe = home.path() + "/pipe.png";
    ASSERT_TRUE(kvtest::makeFifo(pipe));
    const QString red = home.writeFile("red.png", png(Qt::red));
    const QString style = home.writeFile("style.css", "rect { fill: red; }");
    const QByteArray p = QFile::encodeName(pipe), r = QFile::encodeName(red), s = QFile::encodeName(style);
    const struct {
        const char* spelling;
        QByteArray document;
    } cases[] = {
        {"xlink:href", svg(image("xlink:href", p) + image("xlink:href", r))},
        {"href", svg(image("href", p) + image("href", r))},
        {"file: URL", svg(image("xlink:href", "file://" + p) + image("xlink:href", "file://" + r))},
        {"relative", svg(image("xlink:href", "pipe.png") + image("xlink:href", "./red.png"))},
        {"spaces around", svg(image("xlink:href", "  " + p + " ") + image("xlink:href", "\n" + r))},
        {"other prefix", svg(R"(<g xmlns:l="http://www.w3.org/1999/xlink">)" + image("l:href", p) +
                             image("l:href", r) + "</g>")},
        {"<use> of another document", svg(R"(<use xlink:href=")" + p + R"(#a"/><use xlink:href=")" + r + R"(#a"/>)")},
        {"external entity", svg("<text>&a;&b;</text>", "<!DOCTYPE svg [<!ENTITY a SYSTEM \"" + p +
                                                           "\"><!ENTITY b SYSTEM \"" + r + "\">]>")},
        {"style sheet", svg({}, "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/css\" href=\"" + s +
                                    "\"?><?xml-stylesheet type=\"text/css\" href=\"" + p + "\"?>")},
        {"CSS url() and @import, kept as written",
         svg("<style>@import url(" + s + "); @import \"" + p + "\"; rect { fill: url(" + r + ") }</style>"
             "<rect width=\"40\" height=\"40\" style=\"fill: url(" + p + "); stroke: url(file://" + r + ")\"/>")},
        {"picture held as data: an SVG naming more",
         svg(image("xlink:href", "data:image/svg+xml;base64," + svg(image("xlink:href", p) + image("xlink:href", r)).toBase64()))},
    };
    for (const auto& c : cases) {
        // The document as an .svg, compressed as an .svgz, and under a name
        // whose reader hands the bytes on to whichever reader they call for.
        for (const char* name : {"art.svg", "art.svgz", "art.heic"}) {
            SCOPED_TRACE(std::string(c.spelling) + " in " + name);
            const QString path = home.writeFile(QStringLiteral("%1-%2").arg(&c - cases).arg(QLatin1String(name)),
                                                QByteArray(name).endsWith("svgz") ? gzip(c.document) : c.document);
            kvtest::OpenWatch watch;
            watch.watchPipe(pipe);
            watch.watchFile(red);
            watch.watchFile(style);
            const QImage drawn = watch.run([&] {
                readMediaAttributes(path);
                HandCreatorModel().loadPhoto(path);
                return Thumbnails::thumbnail(path, 40);
            });
            EXPECT_TRUE(watch.opened().isEmpty()) << watch.opened().join(", ").toStdString();
            ASSERT_FALSE(drawn.isNull());
            EXPECT_FALSE(isRed(centre(drawn))) << std::hex << centre(drawn);
        }
    }
}

// What a document holds itself is still drawn: pictures held as data: URLs
// and references to its own parts.
TEST(PictureInput, WhatTheDocumentHoldsIsStillDrawn)
{
    kvtest::TempHome home;
    const QByteArray bluePicture = "data:image/png;base64," + png(Qt::blue).toBase64();
    const QByteArray blueSvg = "data:image/svg+xml;base64," + svg(R"(<rect width="40" height="40" fill="blue"/>)").toBase64();
    const QByteArray gradient = R"(<defs><linearGradient id="g"><stop offset="0" stop-color="blue"/></linearGradient>)"
                                R"x(<linearGradient id="h" xlink:href="#g"/><rect id="r" width="40" height="40" fill="url(#h)"/></defs>)x"
                                R"(<use xlink:href="#r"/>)";
    for (const QByteArray& inside : {image("xlink:href", bluePicture), image("xlink:href", blueSvg), gradient}) {
        QBuffer device;
        device.setData(svg(inside));
        device.open(QIODevice::ReadOnly);
        const QImage drawn = PictureInput(&device, "svg").reader().read();
        ASSERT_FALSE(drawn.isNull()) << inside.toStdString();
        EXPECT_TRUE(isBlue(centre(drawn))) << inside.toStdString() << " " << std::hex << centre(drawn);
    }
    // Other pictures are read as they are, whatever their name says.
    const QByteArray red = png(Qt::red);
    for (const char* format : {"png", ""}) {
        QBuffer device;
        device.setData(red);
        device.open(QIODevice::ReadOnly);
        EXPECT_TRUE(isRed(centre(PictureInput(&device, format).reader().read()))) << format;
    }
}

// Qt reads a data: URL it cannot decode as a picture as a file's name, and a
// document that is not well-formed may have been read in part: neither is
// handed on.
TEST(PictureInput, OnlyDecodablePicturesAndWellFormedDocumentsPass)
{
    for (const QByteArray& value : {QByteArray("data:,pipe.png"), QByteArray("data:image/png;base64,@@@"),
                                    QByteArray("data:text/plain;base64,") + QByteArray("not a picture").toBase64()}) {
        const QByteArray clean = Svg::withoutExternalReferences(svg(image("xlink:href", value)));
        ASSERT_FALSE(clean.isEmpty());
        EXPECT_FALSE(clean.contains("href")) << clean.toStdString();
    }
    for (const QByteArray& broken : {QByteArray("<svg><image xlink:href=\"/x.png\"/>"), QByteArray("<svg><a></b></svg>"),
                                     gzip("<svg>").left(5), QByteArray()})
        EXPECT_TRUE(Svg::withoutExternalReferences(broken).isEmpty()) << broken.toStdString();
}

// A photo stored on its side is shown turned upright, and every reader says
// so alike: the search's facts, the reader's size, the thumbnail (made and
// then from the cache), a card's picture and the picture fitted into a box.
TEST(PictureFile, ATurnedPhotoHasOneSizeAndWayUpEverywhere)
{
    kvtest::TempHome home;
    const QString path = home.writeFile("photo.jpg", sidewaysPhoto());

    const MediaAttributes facts = readMediaAttributes(path);
    EXPECT_EQ(facts.width, 20);
    EXPECT_EQ(facts.height, 40);
    EXPECT_EQ(PictureFile(path).size(), QSize(20, 40));
    for (int pass = 0; pass < 2; ++pass) {
        const QImage thumbnail = Thumbnails::thumbnail(path, 64);
        EXPECT_EQ(thumbnail.size(), QSize(20, 40)) << "pass " << pass;
        EXPECT_TRUE(isUpright(thumbnail)) << "pass " << pass;
    }

    FlickdeckPreviewModel card;
    card.setPath(path);
    card.load();
    const QString prefix = QStringLiteral("image://thumbnail/");
    ASSERT_TRUE(card.imageSource().startsWith(prefix)) << card.imageSource().toStdString();
    ThumbnailImageProvider provider;
    std::unique_ptr<QQuickImageResponse> response(
        provider.requestImageResponse(card.imageSource().mid(prefix.size()), QSize(200, 200)));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    const std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    const QImage shown = texture->image();
    EXPECT_EQ(shown.size(), QSize(20, 40));
    EXPECT_TRUE(isUpright(shown));

    // Fitted into a box as wide as the stored photo is tall.
    const QImage fitted = Thumbnails::picture(path, QSize(20, 10));
    EXPECT_EQ(fitted.size(), QSize(5, 10));
    EXPECT_TRUE(isUpright(fitted));
}
