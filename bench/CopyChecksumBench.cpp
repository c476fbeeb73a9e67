// The content check of a drive migration: every file of a copied tree read
// again and its checksum (BLAKE2b-256) compared with its original's, the
// copy's cached pages dropped first. Its peers are sha256sum and b2sum over
// both trees, with the same pages dropped, in the same run. 32 files of 8 MB (256 MB a side) in a temporary
// folder.
//
//   build/bench/copy_checksum_bench
#include "Drives/CopyChecksum.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int fileCount = 32;
constexpr qint64 fileSize = 8 << 20;

QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

// The original tree and its copy.
const QPair<QString, QString>& trees()
{
    static const QPair<QString, QString> t = [] {
        const QString a = dir().filePath("a"), b = dir().filePath("b");
        QDir().mkpath(a);
        QDir().mkpath(b);
        QByteArray block(fileSize, Qt::Uninitialized);
        for (int i = 0; i < fileCount; ++i) {
            QRandomGenerator(quint32(i)).fillRange(reinterpret_cast<quint32*>(block.data()), int(fileSize / 4));
            for (const QString& root : {a, b}) {
                QFile f(QStringLiteral("%1/f%2.bin").arg(root).arg(i));
                f.open(QIODevice::WriteOnly);
                f.write(block);
            }
        }
        ::sync();
        return QPair<QString, QString>{a, b};
    }();
    return t;
}

QStringList filesOf(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

void dropCache(const QStringList& files)
{
    for (const QString& f : files) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void BM_CopyChecksumCompare(benchmark::State& state)
{
    const auto& [a, b] = trees();
    for (auto _ : state) {
        const auto r = kv::CopyChecksum::compare(a, b);
        if (!r.ok())
            state.SkipWithError(r.error().toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * 2 * fileCount * fileSize);
}
BENCHMARK(BM_CopyChecksumCompare)->Unit(benchmark::kMillisecond)->UseRealTime();

void peer(benchmark::State& state, const QString& tool)
{
    const auto& [a, b] = trees();
    const QStringList copy = filesOf(b);
    const QStringList all = filesOf(a) + copy;
    for (auto _ : state) {
        state.PauseTiming();
        dropCache(copy);
        state.ResumeTiming();
        QProcess p;
        p.start(tool, all);
        p.waitForFinished(-1);
    }
    state.SetBytesProcessed(state.iterations() * 2 * fileCount * fileSize);
}
void BM_Sha256sumBothTrees(benchmark::State& state) { peer(state, QStringLiteral("sha256sum")); }
void BM_B2sumBothTrees(benchmark::State& state) { peer(state, QStringLiteral("b2sum")); }
BENCHMARK(BM_Sha256sumBothTrees)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_B2sumBothTrees)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
