/*
 * Draws the brand logo in code, scales it to PNG and writes a folder of logo files with a README.
 * The export takes its two image sources as arguments and does not fetch them itself. It moves an
 * earlier folder away and creates the new one before anything is saved, then sends each file
 * through one local helper that logs, counts and records failures in the outcome. That outcome
 * comes back on every path, and message() turns its fields into the text for the user.
 */
#include "Affiliate/BrandKit.h"

#include "Format/ByteFormat.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Files/SafeFile.h"
#include "Files/Trash.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace kv::BrandKit {

namespace {

const QString kKitName = QStringLiteral("Kestrelvault_Branding_Kit");

// Encodes in memory, with the QBuffer writing into `data`. An empty array stands for a failed
// encode, which resize() turns into nullopt.
QByteArray pngBytes(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return data;
}

} // namespace

QImage brandLogo()
{
    QImage image(1000, 250, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the transparent fill has to come before any
    // drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The mark: a rounded square in the brand gradient with a "K".
    const QRectF mark(25, 25, 200, 200);
    // The gradient is set in image coordinates, from y = 25 down to y = 225, so it has to follow
    // the mark if that moves.
    QLinearGradient gradient(mark.topLeft(), mark.bottomLeft());
    gradient.setColorAt(0, QColor(0x00, 0x7A, 0xFF));
    gradient.setColorAt(1, QColor(0x30, 0xB0, 0xC7));
    QPainterPath square;
    square.addRoundedRect(mark, 54, 54);
    p.fillPath(square, gradient);
    QFont markFont(QStringLiteral("Inter"));
    // Font sizes are given in pixels, not points, so the drawing does not change with the DPI.
    markFont.setPixelSize(120);
    markFont.setWeight(QFont::Black);
    p.setFont(markFont);
    p.setPen(Qt::white);
    p.drawText(mark, Qt::AlignCenter, QStringLiteral("K"));
    // The word mark.
    QFont wordFont(QStringLiteral("Inter"));
    wordFont.setPixelSize(110);
    wordFont.setWeight(QFont::Bold);
    p.setFont(wordFont);
    p.setPen(QColor(0x8E, 0x8E, 0x93));
    // The text box starts 40 pixels right of the mark, which ends at x = 225, and reaches the
    // right edge of the image: 265 + 735 = 1000. A longer word or a larger font has to fit in that
    // box.
    p.drawText(QRectF(265, 0, 735, 250), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kestrelvault"));
    p.end();
    return image;
}

std::optional<QByteArray> masterLogoData()
{
    // The ":/" prefix reads from the Qt resources built into the application, so an absent master
    // shows up as a failed open and is returned as nullopt.
    QFile f(QStringLiteral(":/brand/brand_logo_master.png"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

std::optional<QByteArray> resize(const QImage& image, int width)
{
    // Besides refusing empty input, this keeps the division by the image width below from dividing
    // by zero.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || width <= 0)
        return std::nullopt;
    // Working in double keeps the fraction for rounding: the 1000 x 250 logo at 379 wide gives
    // 94.75, so 95 rows, and at 1137 wide 284.25, so 284. The lower bound of 1 matters for very
    // flat images, where a height of 0 would make a null QImage.
    const int height = std::max(1, qRound(double(width) * image.height() / image.width()));
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, width, height), image);
    // The painter is still in scope when the pixels are encoded, so painting has to be ended by
    // hand first.
    p.end();
    const QByteArray png = pngBytes(out);
    if (png.isEmpty())
        return std::nullopt;
    return png;
}

// The checks run from worst to mildest, and the order matters: a run that wrote nothing can also
// have failedFiles, and would otherwise be reported as merely incomplete. With 4 files written and
// 1 failed, the count reads "4 of 5".
QString ExportOutcome::message() const
{
    if (!failure.isEmpty())
        return QStringLiteral("Failed to export kit: ") + failure;
    if (filesWritten < 1)
        return QStringLiteral("\u26a0\ufe0f Export Failed.\n\nPlease check the folder for a README.txt or check console "
                              "logs.\n\nErrors:\n") +
               log.join(QLatin1Char('\n'));
    // A kit that misses files is never called complete: the alert names them.
    if (!failedFiles.isEmpty())
        return QStringLiteral("\u26a0\ufe0f Export Incomplete.\nFolder: ") + kitFolder + QStringLiteral("\nFiles: %1 of %2")
                   .arg(filesWritten).arg(filesWritten + failedFiles.size()) +
               QStringLiteral("\n\nNot written:\n") + failedFiles.join(QLatin1Char('\n'));
    return QStringLiteral("\u2705 Export Process Complete.\nFolder: ") + kitFolder + QStringLiteral("\nFiles: ") +
           QString::number(filesWritten);
}

ExportOutcome exportKit(const QString& destination, const std::optional<QByteArray>& master, const QImage& logo)
{
    ExportOutcome out;
    out.kitFolder = Paths::join(destination, kKitName);
    const QFileInfo existing(out.kitFolder);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to notice
    // such a link at this path.
    if (existing.exists() || existing.isSymLink()) {
        // An earlier kit may hold files the user added: it goes to the Trash.
        const auto trashed = Trash::moveToTrash(out.kitFolder);
        if (!trashed) {
            // Stopping here keeps new files from being mixed into a folder that could not be moved
            // away.
            out.failure = trashed.error();
            Console::line(QStringLiteral("Export process failed: ") + out.failure);
            return out;
        }
    }
    if (!QDir().mkpath(out.kitFolder)) {
        out.failure = QStringLiteral("The folder \u201c%1\u201d could not be created.").arg(out.kitFolder);
        Console::line(QStringLiteral("Export process failed: ") + out.failure);
        return out;
    }

    // A failed write does not end the export: it is noted in `out`, which is captured by
    // reference, and the remaining files are still tried.
    const auto save = [&](const QByteArray& bytes, const QString& name) {
        const auto written = SafeFile::replaceWhole(Paths::join(out.kitFolder, name), bytes);
        if (written) {
            out.log << QStringLiteral("\u2705 Saved %1 (%2)").arg(name, ByteFormat::file(bytes.size()));
            ++out.filesWritten;
        } else {
            out.log << QStringLiteral("\u274c Failed to save %1: %2").arg(name, written.error());
            out.failedFiles << name + QStringLiteral(": ") + written.error();
        }
    };

    const QString readme = QStringLiteral("Kestrelvault Branding Kit\nGenerated on ") +
                           QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) +
                           QStringLiteral("\n\nThis folder contains official logo assets.\nIf this folder is empty, "
                                          "please contact support.");
    save(readme.toUtf8(), QStringLiteral("README.txt"));

    QImage base;
    if (master) {
        // Bytes that do not decode leave `base` null, and the drawn logo then becomes the source
        // for the sizes.
        base = QImage::fromData(*master);
        out.log << QStringLiteral("Found Master in Bundle");
    }
    if (base.isNull()) {
        if (!logo.isNull()) {
            base = logo;
            out.log << QStringLiteral("Using Asset Catalog 'BrandLogo' (Size: (%1, %2))").arg(logo.width()).arg(logo.height());
            // Without master bytes the logo itself becomes the master file, redrawn at its own
            // width. With them, the save further down uses the same file name, so this one must
            // not run.
            if (!master) {
                const auto png = resize(logo, logo.width());
                if (png) {
                    save(*png, QStringLiteral("Kestrelvault_Logo_Master.png"));
                } else {
                    out.log << QStringLiteral("\u274c Failed to generate PNG from Master Image (Invalid Size/Res)");
                    out.failedFiles << QStringLiteral("Kestrelvault_Logo_Master.png: the logo could not be drawn");
                }
            }
        } else {
            out.log << QStringLiteral("\u274c Could not load 'BrandLogo' from Asset Catalog");
            if (!master)
                out.log << QStringLiteral("\u274c NO MASTER IMAGE FOUND");
        }
    }
    if (master)
        save(*master, QStringLiteral("Kestrelvault_Logo_Master.png"));
    if (!base.isNull()) {
        // The widths are 379 times 1, 2 and 3, in step with the suffixes. From the 1000-pixel
        // logo, 3x is an enlargement.
        const QList<QPair<QString, int>> widths{{QStringLiteral("1x"), 379}, {QStringLiteral("2x"), 758},
                                                {QStringLiteral("3x"), 1137}};
        for (const auto& [suffix, width] : widths) {
            if (base.width() <= 0) {
                out.log << QStringLiteral("\u274c Skipping %1 due to invalid base image size").arg(suffix);
                continue;
            }
            const auto png = resize(base, width);
            if (png) {
                save(*png, QStringLiteral("Kestrelvault_Logo_%1.png").arg(suffix));
            } else {
                out.log << QStringLiteral("\u274c Failed to resize for ") + suffix;
                out.failedFiles << QStringLiteral("Kestrelvault_Logo_%1.png: the logo could not be drawn").arg(suffix);
            }
        }
    }
    Console::line(QStringLiteral("--- Export Logs ---\n") + out.log.join(QLatin1Char('\n')));
    return out;
}

} // namespace kv::BrandKit
