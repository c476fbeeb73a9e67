#include "Marketing/MarketingImages.h"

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
#include <sys/stat.h>
#include <unistd.h>

namespace kv::MarketingImages {

QImage fitInto(const QImage& source, QSize size, const QColor& background)
{
    // An opaque canvas has no alpha channel to encode.
    QImage out(size, background.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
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
    // Smooth scaling to the run's 19 megapixels is the run's largest cost
    // after encoding: bands of rows are painted on all cores. Each band's
    // painter maps the same target, so the samples are those of one painter.
    uchar* bits = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    const int h = size.height();
    const int bands = std::clamp(h / 64, 1, 4 * std::max(1, QThread::idealThreadCount()));
    PngEncoder::parallelFor(bands, [&](int b) {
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
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && !(errno == EEXIST && QFileInfo(folder).isDir()))
        return Result<void, QString>::failure(
            QStringLiteral("Could not create %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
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
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Result<QString, QString>::failure(
                QStringLiteral("Could not write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        qint64 done = 0;
        int err = 0;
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
        if (err) {
            ::unlink(native.constData());
            return Result<QString, QString>::failure(
                QStringLiteral("Could not write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
        }
        return Result<QString, QString>::success(path);
    }
    return Result<QString, QString>::failure(QStringLiteral("No free name for %1 in %2").arg(safeBase, folder));
}

} // namespace kv::MarketingImages
