// Copy throughput of the move-and-link copy against `cp -r` of the same tree,
// in one run:
//
//   build/bench/tree_copy_bench [destination-folder] [MB-of-big-files]
//
// Builds a tree (big files, mid-size files and many small ones) in a temporary
// folder, then copies it alternately with `cp -r` and with our copy (alone, and
// with the fingerprint, verification, flush and unchanged-source check a move
// adds), three rounds each, and prints
// the median time and throughput. The destination defaults to a temporary
// folder; pass a folder on another file system to measure a real drive.
#include "Files/TreeCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void writeFile(const QString& path, qint64 size, QRandomGenerator& g)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < chunk.size(); i += 4)
        *reinterpret_cast<quint32*>(chunk.data() + i) = g.generate();
    while (size > 0) {
        const qint64 n = std::min<qint64>(size, chunk.size());
        f.write(chunk.constData(), n);
        size -= n;
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir srcDir;
    const QString destBase = args.size() > 1 ? args.at(1) : QString();
    QTemporaryDir destTemp(destBase.isEmpty() ? QDir::tempPath() + "/kv-bench-dest-XXXXXX"
                                              : destBase + "/kv-bench-dest-XXXXXX");
    const qint64 bigMb = args.size() > 2 ? args.at(2).toLongLong() : 400;
    if (!srcDir.isValid() || !destTemp.isValid()) {
        std::fprintf(stderr, "cannot create the temporary folders\n");
        return 1;
    }
    const QString src = srcDir.path() + "/tree";
    QRandomGenerator g(42);
    qint64 total = 0, files = 0;
    QDir().mkpath(src + "/big");
    for (int i = 0; i < 4; ++i) {
        writeFile(QString("%1/big/video%2.mov").arg(src).arg(i), bigMb * 1'000'000 / 4, g);
        total += bigMb * 1'000'000 / 4;
        ++files;
    }
    for (int d = 0; d < 20; ++d) {
        const QString dir = QString("%1/photos/%2").arg(src).arg(d);
        QDir().mkpath(dir);
        for (int i = 0; i < 10; ++i) {
            writeFile(QString("%1/img%2.jpg").arg(dir).arg(i), 400'000, g);
            total += 400'000;
            ++files;
        }
        const QString small = QString("%1/project/src%2").arg(src).arg(d);
        QDir().mkpath(small);
        for (int i = 0; i < 100; ++i) {
            writeFile(QString("%1/file%2.txt").arg(small).arg(i), 2'000, g);
            total += 2'000;
            ++files;
        }
    }
    std::printf("tree: %lld files, %.1f MB; destination %s\n", static_cast<long long>(files), total / 1e6,
                qPrintable(destTemp.path()));

    std::vector<double> cpTimes, cpSyncTimes, copyTimes, moveTimes;
    for (int round = 0; round < 3; ++round) {
        const QString a = destTemp.path() + QString("/cp%1").arg(round);
        const QString b = destTemp.path() + QString("/kv%1").arg(round);
        const QString c = destTemp.path() + QString("/mv%1").arg(round);
        const QString d = destTemp.path() + QString("/cs%1").arg(round);
        QElapsedTimer t;
        t.start();
        QProcess::execute("cp", {"-r", src, a});
        cpTimes.push_back(t.nsecsElapsed() / 1e9);
        // The same copy made durable, as a move must be before the original goes.
        QProcess::execute("sync", {"-f", destTemp.path()});
        t.restart();
        QProcess::execute("cp", {"-r", src, d});
        QProcess::execute("sync", {"-f", d});
        cpSyncTimes.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        if (!kv::TreeCopy::copy(src, b).ok())
            return 1;
        copyTimes.push_back(t.nsecsElapsed() / 1e9);
        QProcess::execute("sync", {"-f", destTemp.path()});
        t.restart();
        kv::TreeCopy::SourceState seen;
        if (!kv::TreeCopy::copy(src, c, {}, nullptr, &seen).ok() || !kv::TreeCopy::verify(src, c).ok() ||
            !kv::TreeCopy::flush(c).ok() || !kv::TreeCopy::unchangedSince(src, seen))
            return 1;
        moveTimes.push_back(t.nsecsElapsed() / 1e9);
        kv::TreeCopy::removeTree(a);
        kv::TreeCopy::removeTree(b);
        kv::TreeCopy::removeTree(c);
        kv::TreeCopy::removeTree(d);
        QProcess::execute("sync", {"-f", destTemp.path()});
    }
    auto report = [total](const char* what, const std::vector<double>& times) {
        const double s = median(times);
        std::printf("%-40s %7.3f s  %8.1f MB/s\n", what, s, total / 1e6 / s);
    };
    report("cp -r", cpTimes);
    report("cp -r; sync -f", cpSyncTimes);
    report("TreeCopy::copy", copyTimes);
    report("copy + verify + flush + check (a move)", moveTimes);
    return 0;
}
