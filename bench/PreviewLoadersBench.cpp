// The loaders behind the previews of found items, on generated files, with
// the peer tool where one exists:
//   - the text preview of a 64 MB log (read capped at 4 MB, cut at 100,000 characters);
//   - the listing of a .tar.gz of 20,000 entries against `tar -tzf` on the same file;
//   - the keyword snippets of a 4 MB text.
//
//   build/bench/preview_loaders_bench
#include "ImportantItems/ArchiveListing.h"
#include "ImportantItems/ContentContext.h"
#include "ImportantItems/TextPreview.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Built on first use and removed at exit. The two path builders below call this while their own
// statics initialise, so the folder is complete before them and outlives them.
QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

QString bigLog()
{
    // The library may call a benchmark function several times to settle its iteration count; the
    // static keeps the file from being written again.
    static const QString path = [] {
        const QString p = dir().filePath("big.log");
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        const QByteArray line = "2025-01-01 12:00:00 INFO request served in 12 ms, passport check ok\n";
        // The line is 68 bytes, so the division gives 986,895 whole lines, 67,108,860 bytes: just
        // under 64 MB, with no line cut short.
        for (int i = 0; i < 64 * 1024 * 1024 / line.size(); ++i)
            f.write(line);
        return p;
    }();
    return path;
}

QString bigTarGz()
{
    static const QString path = [] {
        const QString root = dir().filePath("tree");
        for (int d = 0; d < 200; ++d) {
            const QString folder = QStringLiteral("%1/d%2").arg(root).arg(d);
            QDir().mkpath(folder);
            for (int f = 0; f < 99; ++f) {
                QFile file(QStringLiteral("%1/f%2.txt").arg(folder).arg(f));
                file.open(QIODevice::WriteOnly);
                file.write(QByteArray(64 + f, 'x'));
            }
        }
        const QString p = dir().filePath("tree.tar.gz");
        // `-C` makes the entry names start at "tree" instead of the temporary folder's full path.
        // The archive lands beside that folder, so it never packs itself.
        QProcess::execute("tar", {"-czf", p, "-C", dir().path(), "tree"});
        return p;
    }();
    return path;
}

void BM_TextPreviewOfLargeLog(benchmark::State& state)
{
    const QString path = bigLog();
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::TextPreview::load(path));
}
BENCHMARK(BM_TextPreviewOfLargeLog)->Unit(benchmark::kMillisecond);

void BM_ArchiveListingTarGz(benchmark::State& state)
{
    const QString path = bigTarGz();
    for (auto _ : state) {
        const kv::ArchiveListing::Listing l = kv::ArchiveListing::list(path);
        // 200 folders of 99 files are 19,800, plus the 200 folders and "tree" itself: 20,001.
        // Change this with the loops in bigTarGz.
        if (l.count != 20001)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_ArchiveListingTarGz)->Unit(benchmark::kMillisecond);

void BM_TarTzf(benchmark::State& state)
{
    const QString path = bigTarGz();
    for (auto _ : state) {
        QProcess tar;
        tar.start("tar", {"-tzf", path});
        // -1 waits without a time limit, and QProcess gathers the output meanwhile, so tar can't
        // stall on a full pipe.
        tar.waitForFinished(-1);
        benchmark::DoNotOptimize(tar.readAllStandardOutput());
    }
}
BENCHMARK(BM_TarTzf)->Unit(benchmark::kMillisecond);

void BM_SnippetsOfFourMegabytes(benchmark::State& state)
{
    const QString path = bigLog();
    // Only "passport" occurs in the log, so both hits and misses are timed.
    const QStringList keywords{"passport", "iban", "seed phrase", "tax"};
    for (auto _ : state) {
        // Fresh each time, because the search adds to it text by text.
        kv::ContentContext::Snippets s;
        for (const QString& text : kv::ContentContext::readTexts(path))
            kv::ContentContext::searchInAllText(s, text, keywords);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_SnippetsOfFourMegabytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
