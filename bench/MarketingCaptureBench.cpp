// The scripted marketing run's own cost per screen (grab at 1920 × 1080,
// scale to 5760 × 3240 with the border, PNG encode, write; the run's fixed
// waits left out) and the export of one 3840 × 2160 capture in every format.
//
// KV_BENCH_CAPTURES=<folder> runs the run's steps on real screens: the
// folder's 1920 × 1080 PNGs, or the 5760 × 3240 PNGs a scripted run wrote
// (every third pixel of those is the grab itself, as the scale is exactly 3).
#include "Marketing/MarketingImages.h"
#include "Marketing/PngEncoder.h"
#include "Marketing/ScreenshotService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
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

// The grabs the run's steps work on: real screens when given, else one
// screen-like picture.
const QList<QImage>& grabs()
{
    static const QList<QImage> list = [] {
        QList<QImage> out;
        const QString folder = qEnvironmentVariable("KV_BENCH_CAPTURES");
        if (!folder.isEmpty()) {
            for (const QFileInfo& fi : QDir(folder).entryInfoList({"*.png"}, QDir::Files, QDir::Name)) {
                QImage img(fi.absoluteFilePath());
                if (img.size() == QSize(5760, 3240)) {
                    QImage grab(1920, 1080, QImage::Format_RGB32);
                    for (int y = 0; y < 1080; ++y)
                        for (int x = 0; x < 1920; ++x)
                            grab.setPixel(x, y, img.pixel(3 * x + 1, 3 * y + 1));
                    out << grab;
                } else if (img.size() == QSize(1920, 1080)) {
                    out << img.convertToFormat(QImage::Format_RGB32);
                }
            }
        }
        if (out.isEmpty())
            out << screenLike({1920, 1080});
        return out;
    }();
    return list;
}

// The run's steps one at a time on the same pictures: the scale to
// 5760 × 3240 with the border, each PNG encoder on its result, and the write.
const QList<QImage>& runPictures()
{
    static const QList<QImage> list = [] {
        QList<QImage> out;
        for (const QImage& g : grabs())
            out << MarketingImages::runImage(g, true, ScreenshotService::accentColor);
        return out;
    }();
    return list;
}

void BM_RunScreenCost(benchmark::State& state)
{
    QTemporaryDir dir;
    QQuickWindow window;
    window.setColor(QColor(0x1E, 0x1E, 0x1E));
    window.resize(1280, 720);
    int n = 0;
    for (auto _ : state) {
        QImage grab;
        bool grabbed = false;
        ScreenshotService::shared().grabWindow(&window, {1920, 1080}, [&](const QImage& picture) {
            grab = picture;
            grabbed = true;
        });
        // The capture goes on from the window's signals: the benchmark turns
        // the event loop itself until it is done.
        while (!grabbed)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (grab.size() != QSize(1920, 1080))
            grab = screenLike({1920, 1080}); // a window system that cannot draw offscreen
        const QImage out = MarketingImages::runImage(grab, true, ScreenshotService::accentColor);
        auto bytes = MarketingImages::encode(out, "png");
        auto written = MarketingImages::writeNew(dir.path(), QString("screen_%1").arg(n++), "png", bytes.value());
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_RunScreenCost)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime()->MeasureProcessCPUTime();

// The same with the offscreen window's own (empty) scene replaced by the
// grabs above: the cost of scaling, encoding and writing alone.
void BM_RunScreenEncodeWrite(benchmark::State& state)
{
    runPictures(); // loaded before the clock starts
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const QImage& grab = grabs()[n % grabs().size()];
        const QImage out = MarketingImages::runImage(grab, true, ScreenshotService::accentColor);
        auto bytes = MarketingImages::encode(out, "png");
        auto written = MarketingImages::writeNew(dir.path(), QString("screen_%1").arg(n++), "png", bytes.value());
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_RunScreenEncodeWrite)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime()->MeasureProcessCPUTime();

// The same screen the way it was done before, for comparison: one painter
// scales, Qt's PNG writer encodes at zlib level 1, both on one thread.
void BM_RunScreenQtOneThread(benchmark::State& state)
{
    runPictures(); // loaded before the clock starts
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const QImage& grab = grabs()[n % grabs().size()];
        QImage out(MarketingImages::kRunSize, QImage::Format_RGB32);
        out.fill(Qt::black);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(MarketingImages::kRunSize)), grab);
        QPen pen(ScreenshotService::accentColor, MarketingImages::kBorderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.drawRect(QRectF(9, 9, 5760 - 18, 3240 - 18));
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(80);
        writer.write(out);
        benchmark::DoNotOptimize(MarketingImages::writeNew(dir.path(), QString("before_%1").arg(n++), "png", bytes));
    }
}
BENCHMARK(BM_RunScreenQtOneThread)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime()->MeasureProcessCPUTime();

void BM_RunStepScale(benchmark::State& state)
{
    runPictures(); // loaded before the clock starts
    size_t i = 0;
    for (auto _ : state) {
        const QImage& grab = grabs()[qsizetype(i++ % size_t(grabs().size()))];
        benchmark::DoNotOptimize(MarketingImages::runImage(grab, true, ScreenshotService::accentColor));
    }
}
BENCHMARK(BM_RunStepScale)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime()->MeasureProcessCPUTime();

// Qt's own PNG writer at zlib level 1, one thread: the encoder used before.
void BM_RunStepEncodeQtLevel1(benchmark::State& state)
{
    runPictures(); // loaded before the clock starts
    qint64 size = 0;
    size_t i = 0;
    for (auto _ : state) {
        const QImage& img = runPictures()[qsizetype(i++ % size_t(runPictures().size()))];
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(80);
        writer.write(img);
        size += bytes.size();
    }
    state.counters["MB"] = double(size) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_RunStepEncodeQtLevel1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime()->MeasureProcessCPUTime();

// The strip encoder by filter (0 None, 1 Sub, 2 Up, 3 Paeth, 4 Adaptive) and zlib level.
void BM_RunStepEncodeStrips(benchmark::State& state)
{
    runPictures(); // loaded before the clock starts
    PngEncoder::Options o;
    o.filter = PngEncoder::Filter(state.range(0));
    o.level = int(state.range(1));
    qint64 size = 0;
    size_t i = 0;
    for (auto _ : state) {
        const QImage& img = runPictures()[qsizetype(i++ % size_t(runPictures().size()))];
        auto bytes = PngEncoder::encode(img, o);
        size += bytes.value().size();
    }
    state.counters["MB"] = double(size) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_RunStepEncodeStrips)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1}})
    ->ArgsProduct({{2, 3}, {3, 4, 6}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_RunStepWrite(benchmark::State& state)
{
    runPictures(); // loaded before the clock starts
    QTemporaryDir dir;
    const QByteArray bytes = MarketingImages::encode(runPictures().first(), "png").value();
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(MarketingImages::writeNew(dir.path(), QString("w_%1").arg(n++), "png", bytes));
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_RunStepWrite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime()->MeasureProcessCPUTime();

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
BENCHMARK(BM_Export4kCapture)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->MeasureProcessCPUTime();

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
