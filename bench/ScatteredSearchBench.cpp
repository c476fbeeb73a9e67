// Times the query engine on a generated home-like tree; the peer tools are
// timed by scripts/bench-scattered-search.sh in the same run.
//
//   scattered_search_bench generate <dir>        lays out the tree
//   scattered_search_bench name <dir> <pattern>  filename query, kMDItemFSName LIKE[cd] pattern
//   scattered_search_bench content <dir> <kw>... content query over *.txt, CONTAINS[cd] each keyword
//
// The queries print the elapsed seconds on standard error and the found
// paths, sorted, on standard output.
#include "Search/MetadataQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>
#include <sys/resource.h>

namespace {

const char* const kWords[] = {"report", "meeting", "notes", "travel", "family", "garden", "project", "draft",
                              "summer", "winter", "photo", "music", "recipe", "letter", "plan", "review"};
const char* const kKinds[] = {"jpg", "png", "mp3", "js", "json", "log", "dat", "html", "css", "py"};
const char* const kKeywords[] = {"invoice", "passport", "mortgage", "budget"};

int generate(const QString& root)
{
    QRandomGenerator rng(42);
    int files = 0, docs = 0;
    // 20 top folders x 50 subfolders x 200 files = 200,000 files, 5,000 of them text documents.
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 50; ++b) {
            const QString dir = QStringLiteral("%1/area%2/folder%3").arg(root).arg(a).arg(b);
            QDir().mkpath(dir);
            for (int c = 0; c < 200; ++c) {
                const bool doc = c < 5;
                const QString word = QString::fromLatin1(kWords[rng.bounded(16)]);
                QString name = QStringLiteral("%1_%2_%3.").arg(word).arg(b).arg(c);
                // One name in a hundred carries a keyword.
                if (rng.bounded(100) == 0)
                    name = QString::fromLatin1(kKeywords[rng.bounded(4)]) + QLatin1Char('_') + name;
                name += doc ? QStringLiteral("txt") : QString::fromLatin1(kKinds[rng.bounded(10)]);
                QFile f(dir + QLatin1Char('/') + name);
                if (!f.open(QIODevice::WriteOnly))
                    return 1;
                if (doc) {
                    QByteArray text;
                    while (text.size() < 4000) {
                        text += kWords[rng.bounded(16)];
                        text += rng.bounded(12) == 0 ? "\n" : " ";
                    }
                    // One document in five mentions a keyword, in any letter case.
                    if (rng.bounded(5) == 0) {
                        QByteArray k = kKeywords[rng.bounded(4)];
                        if (rng.bounded(2))
                            k = k.toUpper();
                        text.insert(rng.bounded(int(text.size())), " " + k + " ");
                    }
                    f.write(text);
                    ++docs;
                } else {
                    f.write(QByteArray(int(rng.bounded(64, 512)), 'x'));
                }
                ++files;
            }
        }
    }
    std::fprintf(stderr, "%d files, %d text documents\n", files, docs);
    return 0;
}

// CPU time of every thread of the process: the work done, however busy the
// machine is.
double processCpuSecs()
{
    struct rusage ru;
    ::getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int run(const QString& root, const kv::MetadataPredicate& predicate)
{
    kv::MetadataQuery q;
    q.setPredicate(predicate);
    q.setSearchScopes({root});
    QElapsedTimer t;
    double cpuStart = 0;
    QObject::connect(&q, &kv::MetadataQuery::didFinishGathering, [&] {
        const double secs = t.nsecsElapsed() / 1e9;
        QStringList paths;
        for (const kv::MetadataItem& m : q.results())
            paths << m.path;
        paths.sort();
        for (const QString& p : paths)
            std::printf("%s\n", qPrintable(p));
        std::fprintf(stderr, "%.3f s (CPU %.3f s), %lld results, texts read %lld, from cache %lld\n", secs,
                     processCpuSecs() - cpuStart,
                     static_cast<long long>(paths.size()), static_cast<long long>(q.stats().textsRead),
                     static_cast<long long>(q.stats().textsFromCache));
        QCoreApplication::quit();
    });
    t.start();
    cpuStart = processCpuSecs();
    if (!q.startQuery())
        return 1;
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("generate"))
        return generate(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("name"))
        return run(args[2], kv::MetadataPredicate::nameLike(args[3]));
    if (args.size() >= 4 && args[1] == QLatin1String("content")) {
        QList<kv::MetadataPredicate> terms;
        for (int i = 3; i < args.size(); ++i)
            terms << kv::MetadataPredicate::textContains(args[i]);
        return run(args[2], kv::MetadataPredicate::andOf({kv::MetadataPredicate::orOf(terms),
                                                          kv::MetadataPredicate::nameLike(QStringLiteral("*.txt"))}));
    }
    std::fprintf(stderr, "usage: scattered_search_bench generate|name|content <dir> ...\n");
    return 2;
}
