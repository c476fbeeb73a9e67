#include "Marketing/MarketingImages.h"

#include "Files/SafeFile.h"
#include "Platform/Background.h"
#include "Platform/SysError.h"
#include "Marketing/PngEncoder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::MarketingImages {

namespace {

struct Mapping
{
    void* address;
    size_t length;
};

void unmap(void* info)
{
    auto* m = static_cast<Mapping*>(info);
    ::munmap(m->address, m->length);
    delete m;
}

// A picture of the run's size is 75 MB: from the allocator that is a fresh
// mapping each time, touched page by page, and on a virtual machine those
// 18,000 page faults cost as much as the scaling itself. Asking for huge
// pages makes them a few dozen. Small pictures, and any failure, take
// QImage's own memory.
QImage largeImage(QSize size, QImage::Format format)
{
    const qsizetype bpl = qsizetype(size.width()) * 4;
    const size_t length = size_t(bpl) * size_t(std::max(0, size.height()));
    if (size.isEmpty() || length < (size_t(8) << 20) || QImage::toPixelFormat(format).bitsPerPixel() != 32)
        return QImage(size, format);
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return QImage(size, format);
#ifdef MADV_HUGEPAGE
    ::madvise(p, length, MADV_HUGEPAGE);
#endif
    auto* info = new Mapping{p, length};
    QImage out(static_cast<uchar*>(p), size.width(), size.height(), bpl, format, &unmap, info);
    if (out.isNull()) {
        unmap(info);
        return QImage(size, format);
    }
    return out;
}

// Two thirds of `a` and one third of `b`, rounded: the bilinear weights of
// an enlargement by three.
inline uchar third(uint a, uint b) { return uchar((2 * a + b + 1) / 3); }

// Smooth enlargement by exactly three, the run's 1920 × 1080 grab to
// 5760 × 3240: the bilinear samples a painter takes at pixel centres
// (each source pixel's centre keeps its value, the two samples beside it
// are 2/3 : 1/3 mixes with its neighbour, clamped at the edges), with
// exact weights rather than the painter's 4-bit steps. Separable: a row is
// enlarged across once, and the output rows are that row or a mix of two
// such rows, loops the compiler vectorises. `out` is three times `src`;
// both are 32-bit, premultiplied or opaque.
void enlargeByThree(const QImage& src, QImage& out)
{
    const int sw = src.width();
    const int sh = src.height();
    const size_t rowBytes = size_t(sw) * 3 * 4;
    uchar* bits = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    const bool opaque = out.format() == QImage::Format_RGB32 && src.format() != QImage::Format_RGB32;
    // Bands of whole source rows, each with the rows just outside it.
    const int bands = std::clamp(sh / 8, 1, 4 * std::max(1, QThread::idealThreadCount()));
    kv::parallelFor(bands, [&](int b) {
        const int j0 = int(qint64(sh) * b / bands);
        const int j1 = int(qint64(sh) * (b + 1) / bands);
        // Kept by the worker from band to band rather than cleared afresh.
        thread_local std::vector<uchar> buf;
        if (buf.size() < rowBytes * 3)
            buf.resize(rowBytes * 3);
        uchar* rows[3] = {buf.data(), buf.data() + rowBytes, buf.data() + 2 * rowBytes}; // j-1, j, j+1
        auto across = [&](int j, uchar* to) {
            const uchar* line = src.constScanLine(std::clamp(j, 0, sh - 1));
            for (int i = 0; i < sw; ++i) {
                const uchar* p = line + size_t(i) * 4;
                const uchar* l = line + size_t(std::max(i - 1, 0)) * 4;
                const uchar* r = line + size_t(std::min(i + 1, sw - 1)) * 4;
                uchar* o = to + size_t(i) * 12;
                for (int c = 0; c < 4; ++c) {
                    o[c] = third(p[c], l[c]);
                    o[4 + c] = p[c];
                    o[8 + c] = third(p[c], r[c]);
                }
            }
        };
        across(j0 - 1, rows[0]);
        across(j0, rows[1]);
        for (int j = j0; j < j1; ++j) {
            across(j + 1, rows[2]);
            uchar* top = bits + bpl * (3 * j);
            uchar* mid = top + bpl;
            uchar* bot = mid + bpl;
            const uchar* up = rows[0];
            const uchar* cur = rows[1];
            const uchar* down = rows[2];
            for (size_t i = 0; i < rowBytes; ++i) {
                top[i] = third(cur[i], up[i]);
                bot[i] = third(cur[i], down[i]);
            }
            std::memcpy(mid, cur, rowBytes);
            if (opaque) {
                // On an opaque canvas a premultiplied pixel is itself over black.
                for (uchar* row : {top, mid, bot}) {
                    QRgb* px = reinterpret_cast<QRgb*>(row);
                    for (int x = 0; x < sw * 3; ++x)
                        px[x] |= 0xFF000000u;
                }
            }
            std::rotate(rows, rows + 1, rows + 3);
        }
    });
}

} // namespace

QImage fitInto(const QImage& source, QSize size, const QColor& background)
{
    // An opaque canvas has no alpha channel to encode.
    QImage out = largeImage(size, background.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    const bool draw = !source.isNull() && source.width() > 0 && source.height() > 0;
    QRectF target;
    QImage src;
    if (draw) {
        const double s = std::min(double(size.width()) / source.width(), double(size.height()) / source.height());
        const QSizeF scaled(source.width() * s, source.height() * s);
        target = QRectF((size.width() - scaled.width()) / 2.0, (size.height() - scaled.height()) / 2.0,
                        scaled.width(), scaled.height());
        // The painter's fastest source layouts; converted once here rather
        // than by every band below.
        src = source;
        if (src.format() != QImage::Format_RGB32 && src.format() != QImage::Format_ARGB32_Premultiplied)
            src = src.convertToFormat(src.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    // The run's own case, an enlargement by three that fills the canvas. A
    // translucent source shows the background through it: black only.
    if (draw && (src.format() == QImage::Format_RGB32 || background == QColor(Qt::black))
        && size == source.size() * 3) {
        enlargeByThree(src, out);
        return out;
    }
    // Any other size: bands of rows painted on all cores. Each band's painter
    // maps the same target, so the samples are those of one painter.
    uchar* bits = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    const int h = size.height();
    const int bands = std::clamp(h / 64, 1, 4 * std::max(1, QThread::idealThreadCount()));
    kv::parallelFor(bands, [&](int b) {
        const int y0 = int(qint64(h) * b / bands);
        const int y1 = int(qint64(h) * (b + 1) / bands);
        QImage band(bits + bpl * y0, size.width(), y1 - y0, bpl, out.format());
        band.fill(background);
        if (!draw)
            return;
        QPainter p(&band);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(0, -y0);
        p.drawImage(target, src);
    });
    return out;
}

QImage runImage(const QImage& capture, bool border, const QColor& accent)
{
    QImage out = fitInto(capture, kRunSize, Qt::black);
    if (out.isNull() || !border)
        return out;
    QPainter p(&out);
    QPen pen(accent, kBorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double h = kBorderWidth / 2.0;
    p.drawRect(QRectF(h, h, kRunSize.width() - kBorderWidth, kRunSize.height() - kBorderWidth));
    return out;
}

QSize coverSize(QSize capture)
{
    if (capture.width() <= 0 || capture.height() <= 0)
        return kCoverSize;
    const double s = std::max(double(kCoverSize.width()) / capture.width(), double(kCoverSize.height()) / capture.height());
    return QSize(int(std::max(capture.width() * s, double(kCoverSize.width()))),
                 int(std::max(capture.height() * s, double(kCoverSize.height()))));
}

QImage coverImage(const QImage& capture)
{
    const QSize canvas = coverSize(capture.size());
    QImage out(canvas, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    out.fill(Qt::black);
    if (capture.isNull())
        return out;
    const double s = std::max(double(kCoverSize.width()) / capture.width(), double(kCoverSize.height()) / capture.height());
    const QSizeF scaled(capture.width() * s, capture.height() * s);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF((canvas.width() - scaled.width()) / 2.0, (canvas.height() - scaled.height()) / 2.0,
                       scaled.width(), scaled.height()),
                capture);
    return out;
}

QImage addCaptionBar(const QImage& image, const QString& caption)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(1.0);
    const double W = out.width();
    const double H = out.height();
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(22);
    font.setWeight(QFont::DemiBold);
    const QString text = QStringLiteral("\U0001F4FA ") + caption;
    const QFontMetricsF fm(font);
    const double tw = fm.horizontalAdvance(text);
    const double th = fm.height();
    // The pill sits 16 pixels above the bottom edge (y grows downward here).
    const QRectF pill((W - (tw + 40)) / 2.0, H - 16 - 48, tw + 40, 48);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(pill, 24, 24);
    p.fillPath(path, QColor::fromRgbF(0.1f, 0.1f, 0.15f, 0.92f));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.25f), 1.5));
    p.drawPath(path);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF((W - tw) / 2.0, pill.top() + (48 - th) / 2.0, tw, th), Qt::AlignCenter, text);
    return out;
}

QString safeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        out += (c == QLatin1Char('/') || c.category() == QChar::Other_Control || c == QChar(0)) ? QLatin1Char('_') : c;
    // "." and ".." are no names of their own.
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out.replace(QLatin1Char('.'), QLatin1Char('_'));
    return out;
}

bool canWrite(const QByteArray& format)
{
    return QImageWriter::supportedImageFormats().contains(format.toLower());
}

Result<QByteArray, QString> encode(const QImage& image, const QByteArray& format, int quality)
{
    if (image.isNull())
        return Result<QByteArray, QString>::failure(QStringLiteral("There is no image to encode."));
    // PNG is lossless whatever the quality: our strip encoder, on all cores.
    if (format.toLower() == "png")
        return PngEncoder::encode(image);
    if (!canWrite(format))
        return Result<QByteArray, QString>::failure(
            QStringLiteral("No encoder for %1 is installed.").arg(QString::fromLatin1(format).toUpper()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    // JPEG has no alpha channel: flatten on black rather than let the encoder guess.
    QImage source = image;
    if (format == "jpg" || format == "jpeg")
        source = image.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(source))
        return Result<QByteArray, QString>::failure(writer.errorString());
    return Result<QByteArray, QString>::success(bytes);
}

Result<void, QString> ensureFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return Result<void, QString>::success();
    QDir parent = QFileInfo(folder).dir();
    if (!parent.exists()) {
        auto up = ensureFolder(parent.absolutePath());
        if (!up)
            return up;
    }
    // The user's documents and their folders take the umask's modes, as
    // any program's.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && !(errno == EEXIST && QFileInfo(folder).isDir()))
        return Result<void, QString>::failure(
            QStringLiteral("Could not create %1: %2").arg(folder, sysError(errno)));
    return Result<void, QString>::success();
}

Result<void, QString> createNew(const QString& path, const QByteArray& bytes, int* errorNumber)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL refuses any name already there, a dangling link included.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            done += w;
        }
        if (!err && ::fsync(fd) != 0)
            err = errno;
        if (::close(fd) != 0 && !err)
            err = errno;
        if (err)
            ::unlink(native.constData());
    }
    if (errorNumber)
        *errorNumber = err;
    if (err)
        return Result<void, QString>::failure(
            QStringLiteral("Could not write %1: %2").arg(path, sysError(err)));
    return Result<void, QString>::success();
}

Result<QString, QString> writeNew(const QString& folder, const QString& base, const QString& ext,
                                  const QByteArray& bytes)
{
    const QString safeBase = safeFileName(base);
    if (safeBase.isEmpty())
        return Result<QString, QString>::failure(QStringLiteral("The file has no name."));
    for (int n = 1; n < 10000; ++n) {
        const QString name = (n == 1 ? safeBase : safeBase + QStringLiteral("_%1").arg(n)) + QLatin1Char('.') + ext;
        const QString path = QDir(folder).filePath(name);
        int err = 0;
        auto made = createNew(path, bytes, &err);
        if (made)
            return Result<QString, QString>::success(path);
        if (err != EEXIST)
            return Result<QString, QString>::failure(made.error());
    }
    return Result<QString, QString>::failure(QStringLiteral("No free name for %1 in %2").arg(safeBase, folder));
}

Result<QString, QString> writeReplacing(const QString& folder, const QString& base, const QString& ext,
                                        const QByteArray& bytes)
{
    const QString safeBase = safeFileName(base);
    if (safeBase.isEmpty())
        return Result<QString, QString>::failure(QStringLiteral("The file has no name."));
    const QString path = QDir(folder).filePath(safeBase + QLatin1Char('.') + ext);
    if (auto written = SafeFile::replaceWhole(path, bytes); !written)
        return Result<QString, QString>::failure(QStringLiteral("Could not write %1: %2").arg(path, written.error()));
    return Result<QString, QString>::success(path);
}

} // namespace kv::MarketingImages
