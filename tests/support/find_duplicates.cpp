// Runs the duplicate finder's engine on a folder from the command line and
// prints its groups as fdupes-style text: one path a line, a blank line
// after each group. For benchmarks against other duplicate finders.
//
//   find_duplicates <folder> [--min-size BYTES] [--threads N] [--digests] [--show-developer-files]
//
// --digests gives every group its partial digest, as the screen's scans do
// while the ignore list or the skipped groups are not empty.
#include "Scanners/DuplicateEngine.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>
#include <cstdlib>

int main(int argc, char** argv)
{
    kv::DuplicateEngine::Options options;
    options.minSize = 1;   // empty files are left out, as other finders do by default
    const char* root = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--min-size") && i + 1 < argc)
            options.minSize = std::atoll(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            options.threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--digests"))
            options.digests = true;
        else if (!std::strcmp(argv[i], "--show-developer-files"))
            options.showDeveloperFiles = true;
        else
            root = argv[i];
    }
    if (!root) {
        std::fprintf(stderr, "usage: find_duplicates <folder> [--min-size BYTES] [--threads N] [--digests] "
                             "[--show-developer-files]\n");
        return 2;
    }
    const kv::DuplicateEngine::Result result = kv::DuplicateEngine::find(QString::fromLocal8Bit(root), options);
    for (const kv::DuplicateEngine::Group& g : result.groups) {
        for (quint32 i = g.first; i < g.first + g.count; ++i) {
            const QByteArray path = result.path(result.copies[i]);
            std::fwrite(path.constData(), 1, size_t(path.size()), stdout);
            std::fputc('\n', stdout);
        }
        std::fputc('\n', stdout);
    }
    std::fprintf(stderr, "%lld files, %d size buckets, %zu groups\n", result.filesFound, result.buckets,
                 result.groups.size());
    return 0;
}
