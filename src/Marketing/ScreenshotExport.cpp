#include "Marketing/ScreenshotService.h"

#include "Marketing/MarketingImages.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/PictureInput.h"

#include <QDir>
#include <QFileInfo>

// The export of the captures in fixed sizes and formats.

namespace kv {

namespace {

struct FormatInfo {
    ScreenshotService::ExportFormat format;
    const char* raw;
    QSize size;
    const char* suffix;
    const char* ext;
};

const FormatInfo kFormats[] = {
    {ScreenshotService::ExportFormat::png, "PNG (1x)", {1920, 1080}, "-16x9-1080p", "png"},
    {ScreenshotService::ExportFormat::png2x, "PNG @2x", {3840, 2160}, "-16x9-4k", "png"},
    {ScreenshotService::ExportFormat::png3x, "PNG @3x", {5760, 3240}, "-16x9-6k", "png"},
    {ScreenshotService::ExportFormat::jpeg, "JPEG (1x)", {1920, 1080}, "-16x9-1080p", "jpg"},
    {ScreenshotService::ExportFormat::jpeg2x, "JPEG @2x", {3840, 2160}, "-16x9-4k", "jpg"},
    {ScreenshotService::ExportFormat::jpeg3x, "JPEG @3x", {5760, 3240}, "-16x9-6k", "jpg"},
    {ScreenshotService::ExportFormat::webp, "WebP (1x)", {1920, 1080}, "-16x9-1080p", "webp"},
    {ScreenshotService::ExportFormat::webp2x, "WebP @2x", {3840, 2160}, "-16x9-4k", "webp"},
    {ScreenshotService::ExportFormat::webp3x, "WebP @3x", {5760, 3240}, "-16x9-6k", "webp"},
};

const FormatInfo& info(ScreenshotService::ExportFormat f) { return kFormats[int(f)]; }

// Lossy formats at the quality 0.85 of the exports.
constexpr int kLossyQuality = 85;

} // namespace

QList<ScreenshotService::ExportFormat> ScreenshotService::allExportFormats()
{
    QList<ExportFormat> all;
    for (const FormatInfo& f : kFormats)
        all << f.format;
    return all;
}

QString ScreenshotService::rawValue(ExportFormat f) { return QString::fromLatin1(info(f).raw); }
QSize ScreenshotService::exportSize(ExportFormat f) { return info(f).size; }
QString ScreenshotService::exportSuffix(ExportFormat f) { return QString::fromLatin1(info(f).suffix); }
QString ScreenshotService::exportExtension(ExportFormat f) { return QString::fromLatin1(info(f).ext); }

std::optional<ScreenshotService::ExportFormat> ScreenshotService::exportFormat(const QString& raw)
{
    for (const FormatInfo& f : kFormats)
        if (raw == QLatin1String(f.raw))
            return f.format;
    return std::nullopt;
}

ScreenshotService::ExportCounts ScreenshotService::exportFiles(const QString& sourceFolder, const QString& destination,
                                                               const QList<ExportFormat>& formats,
                                                               const std::optional<QStringList>& allowedFilenames)
{
    ExportCounts counts;
    QDir dir(sourceFolder);
    if (!dir.exists())
        return counts;
    QStringList sources;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString name = fi.fileName();
        if (fi.suffix().toLower() != QLatin1String("png") || name.startsWith(QLatin1Char('.'))
            || name.contains(QLatin1String("-16x9-")))
            continue;
        const QString base = fi.completeBaseName();
        if (allowedFilenames ? !allowedFilenames->contains(base) : !(name.size() > 0 && name.at(0).isDigit()))
            continue;
        sources << fi.absoluteFilePath();
    }
    counts.found = int(sources.size());
    counts.expected = counts.found * int(formats.size());
    Console::line(QStringLiteral("LOG: Processing %1 source files from %2 to %3")
                      .arg(counts.found)
                      .arg(sourceFolder, destination));
    if (auto made = MarketingImages::ensureFolder(destination); !made) {
        counts.failures << made.error();
        return counts;
    }
    for (const QString& path : sources) {
        const QImage source = PictureFile(path).read();
        if (source.isNull()) {
            Console::line(QStringLiteral("❌ Failed to load image from: ") + path);
            counts.failures << QStringLiteral("Could not read %1").arg(QFileInfo(path).fileName());
            continue;
        }
        const QString base = QFileInfo(path).completeBaseName();
        for (ExportFormat f : formats) {
            const QString ext = exportExtension(f);
            const QString outName = base + exportSuffix(f);
            const QImage canvas = MarketingImages::fitInto(source, exportSize(f), Qt::black);
            const bool lossy = ext != QLatin1String("png");
            auto bytes = MarketingImages::encode(canvas, ext.toLatin1(), lossy ? kLossyQuality : -1);
            Result<QString, QString> written = bytes ? MarketingImages::writeReplacing(destination, outName, ext, bytes.value())
                                                     : Result<QString, QString>::failure(bytes.error());
            if (written) {
                ++counts.exported;
                Console::line(QStringLiteral("✅ Exported (%1): %2").arg(ext, QFileInfo(written.value()).fileName()));
            } else {
                Console::line(QStringLiteral("❌ Failed to export (%1): %2.%1 (%3)").arg(ext, outName, written.error()));
                counts.failures << written.error();
            }
        }
    }
    counts.failures.removeDuplicates();
    return counts;
}

void ScreenshotService::exportAllToFolder(const QString& destination, const QList<ExportFormat>& formats,
                                          const std::optional<QStringList>& allowedFilenames,
                                          std::function<void(const ExportCounts&)> completion)
{
    const QString source = marketingFolderPath();
    runInBackground(
        this, [=] { return exportFiles(source, destination, formats, allowedFilenames); },
        [completion](const ExportCounts& counts) {
            if (completion)
                completion(counts);
        });
}

} // namespace kv
