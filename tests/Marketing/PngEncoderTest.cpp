/*
 * Tests that PNG bytes from PngEncoder are well formed and decode to the source pixels, and that
 * the kit's image scaling agrees with a plain QPainter drawing. Repeatable synthetic pictures from
 * picture() go through the encoder; structureFault() then walks the raw bytes with zlib alone,
 * while Qt's reader decodes them for the pixel comparison, so an error must get past two
 * independent readers. The scaling tests at the end feed the same kind of pictures to
 * MarketingImages::fitInto and take drawnWhole() as the expected result.
 */
#include "Marketing/MarketingImages.h"
#include "Marketing/PngEncoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstring>
#include <zlib.h>

using namespace kv;

namespace {

// PNG stores its integers big-endian. Each high byte is widened before its shift, so a first byte
// of 0x80 or more cannot land in the sign bit of an int. Bytes 00 00 01 4D give 333.
quint32 be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

// What a strict reader checks: the signature, every chunk's CRC, IHDR first
// and IEND last, and one zlib stream across the IDATs that inflates, check
// value included, to exactly the filtered rows. Empty on success.
std::string structureFault(const QByteArray& png, int w, int h, int bpp)
{
    const auto* d = reinterpret_cast<const uchar*>(png.constData());
    const qsizetype n = png.size();
    if (n < 8 || std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) != 0)
        return "bad signature";
    // One zlib stream may be split between IDAT chunks at any byte, so the payloads are joined
    // first and inflated as one.
    QByteArray idat;
    QList<QByteArray> types;
    for (qsizetype at = 8; at < n;) {
        // Twelve bytes is the smallest chunk: length, type and CRC of four bytes each around an
        // empty payload. Without this check the length itself could be read past the end.
        if (at + 12 > n)
            return "truncated chunk";
        const quint32 len = be32(d + at);
        if (at + 12 + qsizetype(len) > n)
            return "chunk overruns the file";
        const QByteArray type(reinterpret_cast<const char*>(d + at + 4), 4);
        // The CRC covers type and payload but not the length field, hence the start at offset 4
        // and the count len + 4. The stored value follows the payload.
        if (crc32(crc32(0, nullptr, 0), d + at + 4, len + 4) != be32(d + at + 8 + len))
            return "bad CRC in " + type.toStdString();
        if (type == "IHDR" && (be32(d + at + 8) != quint32(w) || be32(d + at + 12) != quint32(h)))
            return "wrong size in IHDR";
        if (type == "IDAT")
            idat.append(reinterpret_cast<const char*>(d + at + 8), len);
        types << type;
        at += 12 + len;
    }
    if (types.isEmpty() || types.first() != "IHDR" || types.last() != "IEND")
        return "IHDR or IEND out of place";
    // Every row carries one filter byte before its pixels: 333 by 41 at 3 bytes per pixel is 41 *
    // (1 + 999) = 41000.
    const qsizetype expected = qsizetype(h) * (1 + qsizetype(w) * bpp);
    // The 16 spare bytes let a slightly overlong stream finish and be reported by its real size. A
    // longer one runs out of room and fails the Z_STREAM_END check instead.
    QByteArray raw(expected + 16, '\0');
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(idat.data());
    zs.avail_in = uInt(idat.size());
    zs.next_out = reinterpret_cast<Bytef*>(raw.data());
    zs.avail_out = uInt(raw.size());
    // Input and output are both complete buffers, so one call suffices. Z_STREAM_END comes back
    // only once the Adler-32 check value has matched too.
    const int rc = inflate(&zs, Z_FINISH);
    const qsizetype got = qsizetype(zs.total_out);
    const bool rest = zs.avail_in != 0;
    // Released before the results are judged, so none of the early returns below leaks the inflate
    // state.
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return "zlib stream does not end cleanly (" + std::to_string(rc) + ")";
    if (rest)
        return "data after the zlib stream";
    if (got != expected)
        return "inflated to " + std::to_string(got) + " bytes, expected " + std::to_string(expected);
    return {};
}

// Noise, flat areas and a gradient, so every filter has something to do;
// `alphaKind` 0 opaque, 1 holes of full transparency, 2 every alpha level.
QImage picture(int w, int h, int alphaKind)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // Seeded from the size alone, so a failing case shows the same picture on each run.
    quint32 seed = 12345u + quint32(w) * 31u + quint32(h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The top byte is used because the low bits of such a generator repeat after short
            // periods. For a 1 by 1 picture the seed 12377 leads to noise 12, so alphaKind 2 gives
            // alpha 12 and the single pixel really is translucent.
            const int noise = int(seed >> 24);
            // Integer division makes blocks 7 wide and 5 high, of which every third along a row is
            // flat: x 0 to 6 in the top rows is flat, x 7 to 20 is not.
            const bool flat = (x / 7 + y / 5) % 3 == 0;
            int a = 255;
            if (alphaKind == 1)
                a = (x + y) % 4 == 0 ? 0 : 255;
            else if (alphaKind == 2)
                a = (x * 17 + y * 29 + noise) % 256;
            // The max keeps a one-column picture from dividing by zero. At width 333 green climbs
            // from 0 at x 0 to 255 at x 332.
            img.setPixel(x, y, flat ? qRgba(30, 30, 30, a) : qRgba(noise, (x * 255) / std::max(1, w - 1), (y * 7) % 256, a));
        }
    }
    return img;
}

struct Shape
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    int w, h, strips, alphaKind;
    QImage::Format format;
};

class PngRoundTrip : public ::testing::TestWithParam<Shape> {};

TEST_P(PngRoundTrip, DecodesToTheSourcePixelsAndIsWellFormed)
{
    const Shape s = GetParam();
    // Converting to a premultiplied format rounds colours and loses those under alpha 0, so the
    // expected pixels are later taken from this image and not from what picture() returned.
    const QImage source = picture(s.w, s.h, s.alphaKind).convertToFormat(s.format);
    // Depends on the pixels, not just the format: an opaque picture in a format with an alpha
    // channel must still come out as 3 bytes per pixel.
    const bool translucent = s.alphaKind != 0 && s.format != QImage::Format_RGB32;
    for (PngEncoder::Filter f : {PngEncoder::Filter::None, PngEncoder::Filter::Sub, PngEncoder::Filter::Up,
                                 PngEncoder::Filter::Paeth, PngEncoder::Filter::Adaptive}) {
        SCOPED_TRACE(int(f));
        PngEncoder::Options o;
        o.filter = f;
        o.strips = s.strips;
        auto png = PngEncoder::encode(source, o);
        ASSERT_TRUE(png.ok()) << png.error().toStdString();
        EXPECT_EQ(structureFault(png.value(), s.w, s.h, translucent ? 4 : 3), "");

        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(png.value(), "PNG"));
        ASSERT_EQ(decoded.size(), source.size());
        EXPECT_EQ(decoded.hasAlphaChannel(), translucent);
        // Qt's own un-premultiplied form is the reference for every pixel.
        const QImage want = source.convertToFormat(QImage::Format_ARGB32);
        const QImage got = decoded.convertToFormat(QImage::Format_ARGB32);
        // Reporting stops after five wrong pixels per filter, so a broken filter does not flood
        // the log.
        int wrong = 0;
        for (int y = 0; y < s.h && wrong < 5; ++y)
            for (int x = 0; x < s.w && wrong < 5; ++x)
                if (want.pixel(x, y) != got.pixel(x, y)) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got.pixel(x, y)
                                  << " instead of " << want.pixel(x, y);
                    ++wrong;
                }
    }
}

// The strip counts include awkward divisions: 16 strips asked of 3 rows, 150 of 301 rows, 5 of 97,
// and exactly one row each for 40 of 40.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PngRoundTrip,
    ::testing::Values(Shape{"OnePixel", 1, 1, 0, 0, QImage::Format_RGB32},
                      Shape{"OnePixelTranslucent", 1, 1, 0, 2, QImage::Format_ARGB32_Premultiplied},
                      Shape{"OddWidth", 333, 41, 0, 0, QImage::Format_RGB32},
                      Shape{"OneColumn", 1, 97, 5, 0, QImage::Format_RGB32},
                      Shape{"FewerRowsThanStrips", 29, 3, 16, 0, QImage::Format_RGB32},
                      Shape{"ManyStrips", 257, 301, 150, 0, QImage::Format_RGB32},
                      Shape{"OneRowPerStrip", 63, 40, 40, 2, QImage::Format_ARGB32},
                      Shape{"LargeDefaultStrips", 1999, 1201, 0, 0, QImage::Format_RGB32},
                      Shape{"HolesPremultiplied", 101, 77, 0, 1, QImage::Format_ARGB32_Premultiplied},
                      Shape{"SemiTransparentPremultiplied", 211, 123, 7, 2, QImage::Format_ARGB32_Premultiplied},
                      Shape{"SemiTransparentStraight", 211, 123, 0, 2, QImage::Format_ARGB32},
                      Shape{"OpaqueWithAlphaChannel", 64, 64, 0, 0, QImage::Format_ARGB32_Premultiplied},
                      Shape{"OtherLayoutRgb888", 77, 33, 0, 0, QImage::Format_RGB888},
                      Shape{"OtherLayoutRgba8888", 77, 33, 3, 2, QImage::Format_RGBA8888}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

TEST(PngEncoder, EveryLevelGivesTheSamePixels)
{
    const QImage source = picture(120, 90, 0).convertToFormat(QImage::Format_RGB32);
    // The level may change the size of the file but never a pixel, since PNG compression is
    // lossless.
    for (int level : {0, 1, 6, 9}) {
        PngEncoder::Options o;
        o.level = level;
        auto png = PngEncoder::encode(source, o);
        ASSERT_TRUE(png.ok());
        EXPECT_EQ(structureFault(png.value(), 120, 90, 3), "") << "level " << level;
        EXPECT_EQ(QImage::fromData(png.value(), "PNG").convertToFormat(QImage::Format_RGB32), source) << "level " << level;
    }
}

TEST(PngEncoder, NullImageFails)
{
    EXPECT_FALSE(PngEncoder::encode(QImage()).ok());
}

// The run's own picture, through the marketing kit's encode path.
TEST(PngEncoder, RunImageThroughTheKitsEncoder)
{
    QImage grab(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    grab.fill(QColor(0x1E, 0x1E, 0x1E));
    QPainter p(&grab);
    p.setPen(Qt::white);
    p.drawText(100, 100, QStringLiteral("Startup Disk"));
    p.fillRect(QRect(300, 400, 700, 60), QColor(10, 132, 255));
    p.end();
    const QImage run = MarketingImages::runImage(grab, true, QColor(10, 132, 255));
    auto png = MarketingImages::encode(run, "png");
    ASSERT_TRUE(png.ok());
    // The 1920 by 1080 grab comes out three times as large each way. Three bytes per pixel are
    // expected although the grab's own format has an alpha channel.
    EXPECT_EQ(structureFault(png.value(), 5760, 3240, 3), "");
    // QBuffer keeps a pointer to this array and does not copy it, so the array must outlive the
    // reader.
    QByteArray bytes = png.value();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "png");
    const QImage back = reader.read();
    ASSERT_EQ(back.size(), QSize(5760, 3240));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), run.convertToFormat(QImage::Format_RGB32));
}

} // namespace

namespace {

// The straightforward drawing that the banded scale must match.
QImage drawnWhole(const QImage& source, QSize size)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    // The smaller ratio fits the whole source in: 1280 by 800 into 1920 by 1080 takes 1.35, not
    // 1.5, giving 1728 by 1080 with black bars of 96 pixels on either side.
    const double s = std::min(double(size.width()) / source.width(), double(size.height()) / source.height());
    const QSizeF scaled(source.width() * s, source.height() * s);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF((size.width() - scaled.width()) / 2.0, (size.height() - scaled.height()) / 2.0,
                       scaled.width(), scaled.height()),
                source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return out;
}

TEST(RunImageScale, BandsGiveTheSamePixelsAsOnePainter)
{
    struct Case
    {
        QSize source, size;
    } cases[] = {{{1280, 800}, {1920, 1080}},  // letterboxed left and right
                 {{333, 77}, {1000, 1000}},    // letterboxed above and below, odd factor
                 {{3840, 2160}, {1920, 1080}}}; // scaled down
    for (const Case& c : cases) {
        // Alpha kind 1 punches fully transparent holes, so the black behind the picture is
        // compared as well as the bars.
        const QImage source = picture(c.source.width(), c.source.height(), 1);
        const QImage got = MarketingImages::fitInto(source, c.size, Qt::black);
        const QImage want = drawnWhole(source, c.size);
        ASSERT_EQ(got.size(), c.size);
        EXPECT_TRUE(got.convertToFormat(QImage::Format_RGB32) == want)
            << c.source.width() << "x" << c.source.height() << " into " << c.size.width() << "x" << c.size.height();
    }
}

// The run's enlargement by a whole factor: each source pixel's centre keeps
// its exact value, the samples between stay within a few levels of the
// painter's smooth scale, and translucent pixels are seen over black.
TEST(RunImageScale, WholeFactorEnlargementMatchesASmoothScale)
{
    for (int alphaKind : {0, 2}) {
        for (int k : {2, 3}) {
            const QImage source = picture(161, 90, alphaKind).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // An exact multiple of the source leaves no bars, so each source pixel maps to a k by
            // k block.
            const QSize size(161 * k, 90 * k);
            const QImage got = MarketingImages::fitInto(source, size, Qt::black);
            const QImage want = drawnWhole(source, size);
            ASSERT_EQ(got.size(), size);
            // Gathers the largest difference of any channel over the whole image, for one verdict
            // instead of a failure per pixel.
            int worst = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb g = got.pixel(x, y);
                    const QRgb w = want.pixel(x, y);
                    ASSERT_EQ(qAlpha(g), 255);
                    worst = std::max({worst, std::abs(qRed(g) - qRed(w)), std::abs(qGreen(g) - qGreen(w)),
                                      std::abs(qBlue(g) - qBlue(w))});
                }
            EXPECT_LE(worst, 8) << "factor " << k << " alpha " << alphaKind;
            // Only an odd factor has an output pixel right on the source pixel's centre: source x
            // 5 covers 15 to 17, with 16 = 3 * 5 + 1 in the middle. At factor 2 the centre falls
            // between two pixels.
            if (k == 3) {
                for (int y = 0; y < 90; ++y)
                    for (int x = 0; x < 161; ++x) {
                        const QRgb pm = source.pixel(x, y); // premultiplied: itself over black
                        ASSERT_EQ(got.pixel(3 * x + 1, 3 * y + 1), qRgb(qRed(pm), qGreen(pm), qBlue(pm))) << x << "," << y;
                    }
            }
        }
    }
}

} // namespace
