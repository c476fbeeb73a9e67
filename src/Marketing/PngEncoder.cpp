#include "Marketing/PngEncoder.h"

#include "Platform/Background.h"
#include "Platform/PngChunks.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

namespace kv::PngEncoder {

namespace {

void putU32(unsigned char* p, quint32 v)
{
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}

using PngChunks::appendChunk;

// One source row as PNG samples: RGB, or RGBA with the alpha taken out of
// the colour (Qt keeps most pictures premultiplied).
void packRow(const QImage& image, int y, bool alpha, unsigned char* out)
{
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int w = image.width();
    if (!alpha) {
        for (int x = 0; x < w; ++x, out += 3) {
            const QRgb p = line[x];
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
        }
        return;
    }
    if (image.format() == QImage::Format_ARGB32_Premultiplied) {
        // Qt's own conversion, so the file holds what the picture converted
        // to straight alpha holds (its rounding differs from qUnpremultiply's
        // for faint pixels). Pieces stay under the size at which Qt would
        // hand the conversion to its global pool and wait on it.
        constexpr int kPiece = 16384;
        for (int x0 = 0; x0 < w; x0 += kPiece) {
            const int n = std::min(kPiece, w - x0);
            const QImage piece(reinterpret_cast<const uchar*>(line + x0), n, 1, n * 4,
                               QImage::Format_ARGB32_Premultiplied);
            const QImage straight = piece.convertToFormat(QImage::Format_RGBA8888);
            std::memcpy(out + size_t(x0) * 4, straight.constScanLine(0), size_t(n) * 4);
        }
        return;
    }
    for (int x = 0; x < w; ++x, out += 4) {
        const QRgb p = line[x];
        out[0] = uchar(qRed(p));
        out[1] = uchar(qGreen(p));
        out[2] = uchar(qBlue(p));
        out[3] = uchar(qAlpha(p));
    }
}

inline unsigned char paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// Writes the filter type byte and the filtered row into `out` (n + 1 bytes).
void filterRow(Filter f, const unsigned char* cur, const unsigned char* prev, int n, int bpp, unsigned char* out)
{
    unsigned char* o = out + 1;
    switch (f) {
    case Filter::None:
        out[0] = 0;
        std::memcpy(o, cur, size_t(n));
        return;
    case Filter::Sub:
        out[0] = 1;
        for (int i = 0; i < bpp; ++i)
            o[i] = cur[i];
        for (int i = bpp; i < n; ++i)
            o[i] = uchar(cur[i] - cur[i - bpp]);
        return;
    case Filter::Up:
        out[0] = 2;
        for (int i = 0; i < n; ++i)
            o[i] = uchar(cur[i] - prev[i]);
        return;
    case Filter::Paeth:
        out[0] = 4;
        for (int i = 0; i < bpp; ++i)
            o[i] = uchar(cur[i] - prev[i]);
        for (int i = bpp; i < n; ++i)
            o[i] = uchar(cur[i] - paeth(cur[i - bpp], prev[i], prev[i - bpp]));
        return;
    case Filter::Adaptive:
        break;
    }
}

quint64 cost(const unsigned char* row, int n)
{
    quint64 sum = 0;
    for (int i = 0; i < n; ++i)
        sum += uchar(std::abs(int(qint8(row[i]))));
    return sum;
}

struct Strip
{
    QByteArray chunk; // a whole IDAT chunk: length, type, data, CRC
    uLong adler = 1;
    uLong rawLength = 0;
    QString error;
};

// Memory a worker keeps from strip to strip: fresh megabytes for every strip
// cost more in page faults and clearing than the filtering itself.
struct Scratch
{
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;

    unsigned char* get(size_t n)
    {
        if (n > size) {
            data.reset(new unsigned char[n]);
            size = n;
        }
        return data.get();
    }
    // Grows to `n`, keeping the first `keep` bytes.
    unsigned char* grow(size_t n, size_t keep)
    {
        std::unique_ptr<unsigned char[]> bigger(new unsigned char[n]);
        std::memcpy(bigger.get(), data.get(), keep);
        data = std::move(bigger);
        size = n;
        return data.get();
    }
};

thread_local Scratch tRows, tTrial, tRaw, tOut;

} // namespace

Result<QByteArray, QString> encode(const QImage& input, const Options& options)
{
    using R = Result<QByteArray, QString>;
    if (input.isNull() || input.width() <= 0 || input.height() <= 0)
        return R::failure(QStringLiteral("There is no image to encode."));

    // The rows are read as 32-bit ARGB; other layouts are converted once.
    QImage image = input;
    const QImage::Format fmt = image.format();
    if (fmt != QImage::Format_RGB32 && fmt != QImage::Format_ARGB32 && fmt != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return R::failure(QStringLiteral("The image could not be converted for encoding."));

    const int w = image.width();
    const int h = image.height();
    const int threads = std::max(1, QThread::idealThreadCount());

    // An alpha channel is written only when some pixel uses it.
    bool alpha = false;
    if (image.hasAlphaChannel()) {
        std::atomic<bool> translucent{false};
        const int bands = std::min(h, threads);
        kv::parallelFor(bands, [&](int b) {
            const int y0 = int(qint64(h) * b / bands);
            const int y1 = int(qint64(h) * (b + 1) / bands);
            for (int y = y0; y < y1 && !translucent.load(std::memory_order_relaxed); ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                QRgb all = 0xFF000000u;
                for (int x = 0; x < w; ++x)
                    all &= line[x];
                if (qAlpha(all) != 255)
                    translucent = true;
            }
        });
        alpha = translucent;
    }
    const int bpp = alpha ? 4 : 3;
    const qint64 rowBytes = qint64(w) * bpp;
    if (rowBytes + 1 > qint64(64) * 1024 * 1024)
        return R::failure(QStringLiteral("The image is too wide to encode."));
    const int level = std::clamp(options.level, 0, 9);

    // About a megabyte of samples per strip, and enough strips to keep every
    // worker busy; each strip costs a few hundred bytes of lost context.
    int strips = options.strips;
    if (strips <= 0) {
        const qint64 bySize = (rowBytes * h + (1 << 20) - 1) >> 20;
        const qint64 byWorkers = std::min<qint64>(qint64(threads) * 3, (h + 15) / 16);
        strips = int(std::clamp<qint64>(std::max(bySize, byWorkers), 1, 4096));
    }
    // zlib counts a strip's bytes in 32 bits: no strip above a gigabyte.
    strips = int(std::max<qint64>(strips, (rowBytes + 1) * h / (qint64(1) << 30) + 1));
    strips = std::clamp(strips, 1, h);

    std::vector<Strip> parts(size_t(strips), Strip{});
    kv::parallelFor(strips, [&](int s) {
        Strip& part = parts[size_t(s)];
        const int y0 = int(qint64(h) * s / strips);
        const int y1 = int(qint64(h) * (s + 1) / strips);
        const size_t n = size_t(rowBytes);
        const size_t stride = n + 1;
        unsigned char* prev = tRows.get(2 * n);
        unsigned char* cur = prev + n;
        unsigned char* trial = options.filter == Filter::Adaptive ? tTrial.get(3 * stride) : nullptr;
        const size_t rawLength = stride * size_t(y1 - y0);
        unsigned char* raw = tRaw.get(rawLength);
        // The row above the picture is zeros for the filters.
        if (y0 > 0)
            packRow(image, y0 - 1, alpha, prev);
        else
            std::memset(prev, 0, n);
        for (int y = y0; y < y1; ++y) {
            packRow(image, y, alpha, cur);
            unsigned char* out = raw + stride * size_t(y - y0);
            if (options.filter != Filter::Adaptive) {
                filterRow(options.filter, cur, prev, int(n), bpp, out);
            } else {
                const Filter tried[3] = {Filter::Sub, Filter::Up, Filter::Paeth};
                int best = 0;
                quint64 bestCost = ~quint64(0);
                for (int t = 0; t < 3; ++t) {
                    filterRow(tried[t], cur, prev, int(n), bpp, trial + stride * size_t(t));
                    const quint64 c = cost(trial + stride * size_t(t) + 1, int(n));
                    if (c < bestCost) {
                        bestCost = c;
                        best = t;
                    }
                }
                std::memcpy(out, trial + stride * size_t(best), stride);
            }
            std::swap(prev, cur);
        }
        part.rawLength = uLong(rawLength);
        part.adler = adler32(1, raw, uInt(rawLength));

        z_stream zs{};
        if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            part.error = QStringLiteral("zlib could not start.");
            return;
        }
        // Chunk head (8), the zlib header in the first strip (2), the data,
        // the flush marker and the CRC.
        const size_t head = s == 0 ? 10 : 8;
        size_t room = head + deflateBound(&zs, uLong(rawLength)) + 64;
        unsigned char* chunk = tOut.get(room);
        room = tOut.size;
        zs.next_in = raw;
        zs.avail_in = uInt(rawLength);
        const bool last = s == strips - 1;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        size_t used = head;
        for (;;) {
            zs.next_out = chunk + used;
            const size_t space = room - used - 4;
            zs.avail_out = uInt(space);
            const int rc = deflate(&zs, flush);
            used += space - zs.avail_out;
            if (rc == Z_STREAM_ERROR) {
                part.error = QStringLiteral("zlib failed while compressing.");
                break;
            }
            if (last ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out > 0))
                break;
            room *= 2;
            chunk = tOut.grow(room, used);
        }
        deflateEnd(&zs);
        if (!part.error.isEmpty())
            return;
        if (s == 0) {
            // CMF: deflate with a 32 KB window; FLG: no dictionary, and a
            // check value that makes the pair a multiple of 31.
            const unsigned cmf = 0x78;
            const unsigned flevel = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
            unsigned flg = flevel << 6;
            flg += (31 - (cmf * 256 + flg) % 31) % 31;
            chunk[8] = uchar(cmf);
            chunk[9] = uchar(flg);
        }
        const quint32 length = quint32(used - 8);
        putU32(chunk, length);
        std::memcpy(chunk + 4, "IDAT", 4);
        putU32(chunk + used, quint32(crc32(0, chunk + 4, uInt(length + 4))));
        part.chunk = QByteArray(reinterpret_cast<const char*>(chunk), qsizetype(used + 4));
    });

    size_t total = 8 + 25 + 16 + 12;
    uLong adler = 1;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].error.isEmpty())
            return R::failure(parts[i].error);
        total += size_t(parts[i].chunk.size());
        adler = i == 0 ? parts[i].adler : adler32_combine(adler, parts[i].adler, z_off_t(parts[i].rawLength));
    }

    QByteArray out;
    out.reserve(qsizetype(total));
    out.append("\x89PNG\r\n\x1a\n", 8);
    unsigned char ihdr[13];
    putU32(ihdr, quint32(w));
    putU32(ihdr + 4, quint32(h));
    ihdr[8] = 8;                 // bits per sample
    ihdr[9] = alpha ? 6 : 2;     // RGBA or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0; // deflate, adaptive filtering, no interlace
    appendChunk(out, "IHDR", ihdr, 13);
    for (const Strip& part : parts)
        out.append(part.chunk);
    // The zlib stream's check value closes it, in an IDAT of its own.
    unsigned char check[4];
    putU32(check, quint32(adler));
    appendChunk(out, "IDAT", check, 4);
    appendChunk(out, "IEND", nullptr, 0);
    return R::success(out);
}

} // namespace kv::PngEncoder
