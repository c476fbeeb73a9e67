// The scripted marketing run's own cost per screen (grab at 1920 × 1080,
// scale to 5760 × 3240 with the border, PNG encode, write; the run's fixed
// waits left out) and the export of one 3840 × 2160 capture in every format.
#include "Marketing/MarketingImages.h"
#include "Marketing/ScreenshotService.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kv;

namespace {

QImage screenLike(QSize size)
{
    // Text, gradients and flat panels, like a screen of the application.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0x1E, 0x1E, 0x1E));
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(0xAF, 0x52, 0xDE));
    g.setColorAt(1, QColor(0x0A, 0x84, 0xFF));
    for (int i = 0; i < 12; ++i) {
        p.fillRect(QRect(40 + (i % 3) * size.width() / 3, 80 + (i / 3) * size.height() / 5, size.width() / 3 - 60, 40), g);
        p.setPen(Qt::white);
        p.setFont(QFont("Inter", size.height() / 60));
        p.drawText(60 + (i % 3) * size.width() / 3, 160 + (i / 3) * size.height() / 5, "Startup Disk: 32% Full — 69.62 GB free");
    }
    return img;
}

void BM_RunScreenCost(benchmark::State& state)
{
    QTemporaryDir dir;
    QQuickWindow window;
    window.setColor(QColor(0x1E, 0x1E, 0x1E));
    window.resize(1280, 720);
    int n = 0;
    for (auto _ : state) {
        QImage grab = ScreenshotService::grabWindow(&window, {1920, 1080});
        if (grab.size() != QSize(1920, 1080))
            grab = screenLike({1920, 1080}); // a window system that cannot draw offscreen
        const QImage out = MarketingImages::runImage(grab, true, ScreenshotService::accentColor);
        auto bytes = MarketingImages::encode(out, "png");
        auto written = MarketingImages::writeNew(dir.path(), QString("screen_%1").arg(n++), "png", bytes.value());
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_RunScreenCost)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same with the offscreen window's own (empty) scene replaced by a
// screen-like picture: the cost of scaling, encoding and writing alone.
void BM_RunScreenEncodeWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QImage grab = screenLike({1920, 1080});
    int n = 0;
    for (auto _ : state) {
        const QImage out = MarketingImages::runImage(grab, true, ScreenshotService::accentColor);
        auto bytes = MarketingImages::encode(out, "png");
        auto written = MarketingImages::writeNew(dir.path(), QString("screen_%1").arg(n++), "png", bytes.value());
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_RunScreenEncodeWrite)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Export4kCapture(benchmark::State& state)
{
    const auto format = ScreenshotService::ExportFormat(state.range(0));
    state.SetLabel(ScreenshotService::rawValue(format).toStdString());
    QTemporaryDir dir;
    const QImage source = screenLike({3840, 2160});
    const QString ext = ScreenshotService::exportExtension(format);
    int n = 0;
    for (auto _ : state) {
        const QImage canvas = MarketingImages::fitInto(source, ScreenshotService::exportSize(format), Qt::black);
        auto bytes = MarketingImages::encode(canvas, ext.toLatin1(), ext == "png" ? -1 : 85);
        if (!bytes) {
            state.SkipWithError(bytes.error().toStdString().c_str());
            break;
        }
        auto written = MarketingImages::writeNew(dir.path(), QString("out_%1").arg(n++), ext, bytes.value());
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_Export4kCapture)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
