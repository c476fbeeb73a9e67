// The affiliate toolkit's per-edit work and its background removal:
//   - the comparison page and the PNG of a 20-row table, rebuilt on each edit;
//   - background removal of a 12-megapixel photo;
//   - how well the removal's mask agrees with the drawn outline of a few
//     built-in hands placed on generated backgrounds (printed, not timed).
#include "Affiliate/ComparisonTable.h"
#include "Affiliate/ImageProcessingService.h"
#include "Affiliate/TableSnapshot.h"
#include "Hands/HandPackService.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

namespace {

// Times table and photo work in three benchmarks, after printing how well the removal's mask
// matches a known outline. The two table benchmarks use the same twenty rows, and the photo
// benchmark and the printed check both take their pictures from handPhoto. Inputs are built before
// each timed loop, so only the toolkit's own call is measured.
ComparisonTableData twentyRows()
{
    ComparisonTableData t;
    // Drops whatever rows a fresh table starts with, so the count is exactly 20.
    t.rows.clear();
    for (int i = 0; i < 20; ++i) {
        ComparisonRow r;
        r.feature = QStringLiteral("Feature number %1 with a longer label").arg(i);
        // Rows 4, 9, 14 and 19 carry text, so both kinds of cell are drawn.
        r.kestrelvaultValue = i % 5 == 4 ? RowValue::textValue(QStringLiteral("Lifetime")) : RowValue::check();
        r.competitorValue = i % 3 == 0 ? RowValue::check() : RowValue::cross();
        t.rows << r;
    }
    return t;
}

// A photo: the hand centred on a gradient with scattered blocks of colour,
// scaled to `size`; `truth` receives the hand's outline at the same size.
QImage handPhoto(const QString& id, QSize size, QImage* truth)
{
    // The lookup's result is dereferenced at once, so `id` must be a hand the pack service knows.
    const QImage hand = HandPackService::shared().getHandImage(*HandPackService::shared().getHand(id));
    QImage photo(size, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor(40, 90, 160));
    ground.setColorAt(0.5, QColor(200, 200, 190));
    ground.setColorAt(1, QColor(30, 140, 110));
    p.fillRect(photo.rect(), ground);
    // Fixed arithmetic instead of random numbers gives the same picture on each run. Block 1
    // starts at 0.97 of the width and is clipped at the edge.
    for (int i = 0; i < 60; ++i)
        p.fillRect(QRectF((i * 97 % 100) / 100.0 * size.width(), (i * 53 % 100) / 100.0 * size.height(),
                          size.width() / 16.0, size.height() / 24.0),
                   QColor(20 + (i * 37) % 200, 60 + (i * 23) % 150, 80 + (i * 11) % 170));
    // The hand fills 80% of the tighter side. A 1000x1000 hand on 960x1280 gets k = 0.8 * 0.96 =
    // 0.768, so it is 768 wide and starts at (96, 256).
    const double k = 0.8 * std::min(double(size.width()) / hand.width(), double(size.height()) / hand.height());
    const QRectF place((size.width() - hand.width() * k) / 2, (size.height() - hand.height() * k) / 2,
                       hand.width() * k, hand.height() * k);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(place, hand);
    p.end();
    if (truth) {
        // Only the hand is drawn here, at the same place, so this image's alpha is the outline.
        QImage alpha(size, QImage::Format_ARGB32_Premultiplied);
        alpha.fill(Qt::transparent);
        QPainter a(&alpha);
        a.drawImage(place, hand);
        a.end();
        *truth = alpha;
    }
    return photo;
}

void BM_ComparisonPage20Rows(benchmark::State& state)
{
    const ComparisonTableData t = twentyRows();
    for (auto _ : state)
        benchmark::DoNotOptimize(AffiliateAssetGenerator::generateComparisonTableHTML(t));
}
BENCHMARK(BM_ComparisonPage20Rows)->Unit(benchmark::kMillisecond);

void BM_ComparisonPng20Rows(benchmark::State& state)
{
    const ComparisonTableData t = twentyRows();
    for (auto _ : state)
        benchmark::DoNotOptimize(renderTableSnapshot(t, ExportSize::Auto, 2.0));
}
BENCHMARK(BM_ComparisonPng20Rows)->Unit(benchmark::kMillisecond);

void BM_RemoveBackground12MP(benchmark::State& state)
{
    const QImage photo = handPhoto(QStringLiteral("hand_woman"), QSize(3000, 4000), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageProcessingService::removeBackground(photo));
}
// A fixed count keeps the library from choosing its own number of runs for so large a photo.
BENCHMARK(BM_RemoveBackground12MP)->Unit(benchmark::kMillisecond)->Iterations(3);

void printMaskAgreement()
{
    std::printf("Mask agreement (intersection over union with the drawn hand, 960x1280 photos):\n");
    for (const char* id : {"hand_woman", "hand_man", "hand_bubba", "hand_cat", "hand_ai", "hand_skeleton"}) {
        QImage truth;
        const QImage photo = handPhoto(QString::fromLatin1(id), QSize(960, 1280), &truth);
        const auto cut = ImageProcessingService::removeBackground(photo);
        if (!cut) {
            std::printf("  %-14s failed\n", id);
            continue;
        }
        qint64 both = 0, either = 0;
        // Every second pixel each way is enough: 480 x 640 = 307,200 samples a hand.
        for (int y = 0; y < truth.height(); y += 2)
            for (int x = 0; x < truth.width(); x += 2) {
                const bool a = qAlpha(cut.value().pixel(x, y)) > 128;
                const bool b = qAlpha(truth.pixel(x, y)) > 128;
                both += a && b;
                either += a || b;
            }
        // With 90,000 samples in both masks and 100,000 in either, this prints 0.90. Two empty
        // masks count as full agreement instead of dividing by zero.
        std::printf("  %-14s %.2f\n", id, either ? double(both) / either : 1.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    printMaskAgreement();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
