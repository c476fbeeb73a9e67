// Hand-pack pictures: what the hand picker's thumbnails cost, and what an
// import of a pack of oversized pictures costs.
//   - twenty pictures of the largest allowed size (2048 x 2048), as PNG and
//     as JPEG, drawn as 100 x 100 thumbnails: decoded whole and then scaled
//     (the way they were drawn before), against decoding at the shown size;
//   - a 7 KB zip of twenty 5600 x 5600 PNG pictures, which the import now
//     refuses from the pictures' headers.
// Runs in a temporary home; nothing outside it is touched.
#include "BenchHome.h"
#include "Hands/HandModels.h"
#include "Hands/HandPackService.h"
#include "Platform/Paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace kv;

namespace {

// The manifest, the installed folders and the zip all count to this number, so every listed
// picture has its file.
constexpr int kPictures = 20;
const QSize kThumbnail(100, 100);

// The picture is one flat colour, which PNG packs very tightly; that is how a 5600 x 5600 picture
// ends up as a tiny file. The format must be named because a buffer has no file suffix to infer it
// from.
QByteArray encoded(QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 60));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

// Each file name is the hand's id plus the extension, so "huge" with ".png" gives huge_0.png to
// huge_19.png. installPack and oversizedZip build the same names on their own; change the pattern
// in all three places, and in handsOf, which selects by the "packId_" prefix.
QByteArray manifest(const QString& packId, const QString& extension)
{
    HandPack pack{packId, packId, QStringLiteral("1"), QStringLiteral("bench"), {}};
    for (int i = 0; i < kPictures; ++i) {
        const QString id = QStringLiteral("%1_%2").arg(packId).arg(i);
        pack.hands.append({id, id, id + extension, QStringLiteral("bench"), std::nullopt});
    }
    return HandFormats::encodePack(pack);
}

// A pack folder of twenty pictures, installed as an import would leave it.
void installPack(const QString& packId, const char* format, const QString& extension)
{
    const QString folder = Paths::join(HandPackService::handPacksDirectory(), packId);
    QDir().mkpath(folder);
    // Encoded once and written twenty times, as only the reading is measured.
    const QByteArray picture = encoded(QSize(HandPackService::maxPictureSide, HandPackService::maxPictureSide), format);
    for (int i = 0; i < kPictures; ++i) {
        QFile f(Paths::join(folder, QStringLiteral("%1_%2").arg(packId).arg(i) + extension));
        f.open(QIODevice::WriteOnly);
        f.write(picture);
    }
    QFile m(Paths::join(folder, QStringLiteral("manifest.json")));
    m.open(QIODevice::WriteOnly);
    m.write(manifest(packId, extension));
}

// Both paths are filled in by main's call of oversizedZip, before the benchmarks run: the zip
// itself, and a loose copy of one of its pictures.
QString g_oversized;
QString g_oversizedPicture;

// Returns the zip's path and, as a side effect, sets g_oversizedPicture.
QString oversizedZip(const QString& folder)
{
    const QString path = Paths::join(folder, QStringLiteral("huge.zip"));
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_open_filename(a.get(), QFile::encodeName(path).constData());
    // libarchive wants the entry's header before its data, and the header carries the size, so the
    // size is set first.
    const auto add = [&](const QString& name, const QByteArray& content) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, content.size());
        archive_write_header(a.get(), entry);
        archive_write_data(a.get(), content.constData(), size_t(content.size()));
        archive_entry_free(entry);
    };
    add(QStringLiteral("manifest.json"), manifest(QStringLiteral("huge"), QStringLiteral(".png")));
    const QByteArray picture = encoded(QSize(5600, 5600), "png");
    for (int i = 0; i < kPictures; ++i)
        add(QStringLiteral("huge_%1.png").arg(i), picture);
    // Closing writes the zip's central directory. It comes before the size is printed, which would
    // otherwise be short; the unique_ptr then only frees the handle.
    archive_write_close(a.get());
    g_oversizedPicture = Paths::join(folder, QStringLiteral("huge.png"));
    QFile f(g_oversizedPicture);
    f.open(QIODevice::WriteOnly);
    f.write(picture);
    std::printf("oversized pack: %lld bytes zipped, %lld bytes per picture\n",
                static_cast<long long>(QFileInfo(path).size()), static_cast<long long>(picture.size()));
    return path;
}

// The underscore ends the prefix, so a pack "png" would not pick up hands of a pack "png2". With
// no match the list is empty, and the thumbnail benchmarks report 0 MB.
QList<HandAsset> handsOf(const QString& packId)
{
    QList<HandAsset> out;
    for (const HandAsset& h : HandPackService::shared().installedHands())
        if (h.id.startsWith(packId + QLatin1Char('_')))
            out << h;
    return out;
}

// The earlier way: the whole picture decoded, then scaled for the thumbnail.
void thumbnailsDecodedWhole(benchmark::State& state, const QString& packId)
{
    // Looked up outside the timed loop, so that only decoding and scaling count.
    const QList<HandAsset> hands = handsOf(packId);
    qint64 peak = 0;
    for (auto _ : state) {
        for (const HandAsset& h : hands) {
            QImageReader reader(h.imagePath);
            const QImage whole = reader.read();
            // At four bytes a pixel, a 2048 x 2048 picture takes 16,777,216 bytes, shown as about
            // 16.8 MB.
            peak = std::max<qint64>(peak, whole.sizeInBytes());
            benchmark::DoNotOptimize(whole.scaled(kThumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    state.counters["decoded_MB_per_picture"] = double(peak) / 1e6;
}

void thumbnailsAtShownSize(benchmark::State& state, const QString& packId)
{
    const QList<HandAsset> hands = handsOf(packId);
    qint64 peak = 0;
    for (auto _ : state) {
        for (const HandAsset& h : hands) {
            const QImage shown = HandPackService::shared().getHandImage(h, kThumbnail);
            // This is the size of the picture handed back, not the memory used while decoding: 100
            // x 100 at four bytes a pixel would be 0.04 MB.
            peak = std::max<qint64>(peak, shown.sizeInBytes());
            benchmark::DoNotOptimize(shown);
        }
    }
    state.counters["returned_MB_per_picture"] = double(peak) / 1e6;
}

void BM_PngThumbnailsDecodedWhole(benchmark::State& s) { thumbnailsDecodedWhole(s, QStringLiteral("png")); }
void BM_PngThumbnailsAtShownSize(benchmark::State& s) { thumbnailsAtShownSize(s, QStringLiteral("png")); }
void BM_JpegThumbnailsDecodedWhole(benchmark::State& s) { thumbnailsDecodedWhole(s, QStringLiteral("jpeg")); }
void BM_JpegThumbnailsAtShownSize(benchmark::State& s) { thumbnailsAtShownSize(s, QStringLiteral("jpeg")); }
BENCHMARK(BM_PngThumbnailsDecodedWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngThumbnailsAtShownSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegThumbnailsDecodedWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegThumbnailsAtShownSize)->Unit(benchmark::kMillisecond);


// What the oversized pack cost before the import refused it: each picture
// decoded whole for its thumbnail.
void BM_OversizedThumbnailsDecodedWhole(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < kPictures; ++i) {
            QImageReader reader(g_oversizedPicture);
            // Zero lifts Qt's limit on one image's memory; each picture here needs 5600 x 5600 x 4
            // = 125,440,000 bytes.
            reader.setAllocationLimit(0);
            benchmark::DoNotOptimize(reader.read().scaled(kThumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
}
// The count is fixed because one iteration decodes twenty such pictures, about 2.5 GB of pixels.
BENCHMARK(BM_OversizedThumbnailsDecodedWhole)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportOfOversizedPackIsRefused(benchmark::State& state)
{
    bool refused = true;
    // Once an import succeeds, the flag stays false and the short circuit makes no further
    // imports.
    for (auto _ : state)
        refused = refused && !HandPackService::shared().importHandPack(g_oversized).ok();
    if (!refused)
        state.SkipWithError("the oversized pack was imported");
}
BENCHMARK(BM_ImportOfOversizedPackIsRefused)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // The home must be redirected before the packs are installed, since their folder is asked of
    // the service.
    pointHomeAt(home.path());
    // Qt reads the platform name when the application object is built, so it is set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    installPack(QStringLiteral("png"), "png", QStringLiteral(".png"));
    installPack(QStringLiteral("jpeg"), "jpeg", QStringLiteral(".jpg"));
    // Runs after both packs are on disk, so that handsOf can find their hands.
    HandPackService::shared().loadAllHands();
    g_oversized = oversizedZip(home.path());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
