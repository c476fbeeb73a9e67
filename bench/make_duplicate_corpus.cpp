// Writes a corpus for duplicate finders: a fixed number of files of 100 bytes
// to 1 MB in nested folders, with a known set of duplicate groups, files that
// share a size but not their content, and near-copies that differ from an
// original in one byte in the middle (so that a comparison of the first and
// last 64 KiB alone would wrongly take them for copies). The groups that a
// correct finder must report are written, one path a line and a blank line
// after each group, to <root>.expected.
//
//   make_duplicate_corpus [--same-size] <root> [files] [seed]
//   make_duplicate_corpus --evict <root>    drops the corpus's pages from the page cache
//
// With --same-size the corpus has another shape: seven sizes only, so that
// each size is shared by thousands of files (groups of 2 to 10 copies, some
// with a near-copy that differs in its middle or last byte, and a few files
// alone).
//
// The same arguments always give the same corpus.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Rng {
    uint64_t s;
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
};

// One file to write: its content is the stream of `seed`, `size` bytes
// long, with the byte at `flip` inverted when flip >= 0.
struct Spec {
    std::string path;
    uint64_t seed;
    int64_t size;
    int64_t flip = -1;
};

int64_t randomSize(Rng& r)
{
    // Mostly small files, a share of large ones: about 130 kB on average.
    if (r.unit() < 0.05)
        return 100'000 + int64_t(r.unit() * 900'000);
    return int64_t(std::exp(std::log(100.0) + r.unit() * (std::log(1'000'000.0) - std::log(100.0))));
}

void writeSpec(const Spec& s, std::vector<char>& buf)
{
    buf.resize(size_t(s.size));
    Rng r{s.seed * 0x9E3779B97F4A7C15ULL + 1};
    for (int64_t i = 0; i < s.size; i += 8) {
        const uint64_t v = r.next();
        std::memcpy(buf.data() + i, &v, size_t(std::min<int64_t>(8, s.size - i)));
    }
    if (s.flip >= 0)
        buf[size_t(s.flip)] = char(~buf[size_t(s.flip)]);
    const int fd = ::open(s.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(s.path.c_str());
        std::exit(1);
    }
    for (int64_t done = 0; done < s.size;) {
        const ssize_t n = ::write(fd, buf.data() + done, size_t(s.size - done));
        if (n <= 0) {
            std::perror(s.path.c_str());
            std::exit(1);
        }
        done += n;
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--evict") == 0) {
        // Pages of every file are dropped (they are clean), so that the next
        // reader finds them on the disk; other programs' pages stay.
        for (const auto& e : std::filesystem::recursive_directory_iterator(argv[2])) {
            if (!e.is_regular_file())
                continue;
            const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close(fd);
            }
        }
        return 0;
    }
    const bool sameSize = argc > 1 && std::strcmp(argv[1], "--same-size") == 0;
    if (sameSize) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_duplicate_corpus [--same-size] <root> [files] [seed]\n");
        return 2;
    }
    const std::string root = argv[1];
    const int64_t total = argc > 2 ? std::atoll(argv[2]) : 100'000;
    Rng rng{argc > 3 ? uint64_t(std::atoll(argv[3])) : 20240601ULL};
    if (std::filesystem::exists(root)) {
        std::fprintf(stderr, "%s exists already\n", root.c_str());
        return 1;
    }

    int64_t folderCount = std::max<int64_t>(1, total / 100);
    uint64_t nextSeed = 1;
    int64_t made = 0;
    auto newPath = [&] {
        const int64_t f = int64_t(rng.next() % uint64_t(folderCount));
        return root + "/d" + std::to_string(f / 32) + "/f" + std::to_string(f) + "/file" + std::to_string(made++) +
               ".bin";
    };
    std::vector<Spec> specs;
    std::vector<std::vector<std::string>> expected;

    if (sameSize) {
        const int64_t sizes[] = {1'000, 4'096, 10'000, 30'000, 65'536, 100'000, 200'000};
        int64_t group = 0;
        while (int64_t(specs.size()) < total) {
            const int64_t size = sizes[group % 7];
            const uint64_t seed = nextSeed++;
            if (rng.unit() < 0.04) {   // alone, but of a shared size
                specs.push_back({newPath(), seed, size});
                ++group;
                continue;
            }
            const int copies = 2 + int(rng.next() % 9);
            std::vector<std::string> g;
            for (int c = 0; c < copies; ++c) {
                specs.push_back({newPath(), seed, size});
                g.push_back(specs.back().path);
            }
            if (group % 24 == 0)
                specs.push_back({newPath(), seed, size, group % 48 == 0 ? size / 2 : size - 1});
            expected.push_back(std::move(g));
            ++group;
        }
    }
    // Duplicate groups: an original and one to four exact copies; some also
    // have a near-copy beside them that must stay out of the group.
    const int64_t groups = sameSize ? 0 : total * 12 / 100;
    for (int64_t g = 0; g < groups; ++g) {
        const uint64_t seed = nextSeed++;
        const int64_t size = randomSize(rng);
        const double pick = rng.unit();
        const int copies = pick < 0.7 ? 1 : pick < 0.9 ? 2 : 3 + int(rng.next() % 2);
        std::vector<std::string> group;
        for (int c = 0; c <= copies; ++c) {
            specs.push_back({newPath(), seed, size});
            group.push_back(specs.back().path);
        }
        if (g % 24 == 0 && size > 2)
            specs.push_back({newPath(), seed, size, size / 2});
        expected.push_back(std::move(group));
    }
    // Pairs that agree everywhere but one byte in the middle: beyond the
    // first and last 64 KiB for large files, past the first 64 KiB for files
    // between 64 and 128 KiB.
    for (int64_t p = 0; p < (sameSize ? 0 : total / 100); ++p) {
        const uint64_t seed = nextSeed++;
        const int64_t size = p % 2 ? 140'000 + int64_t(rng.next() % 800'000) : 70'000 + int64_t(rng.next() % 60'000);
        const int64_t flip = p % 2 ? size / 2 : 66'000;
        specs.push_back({newPath(), seed, size});
        specs.push_back({newPath(), seed, size, flip});
    }
    // Files that share their size with another but not their content.
    for (int64_t p = 0; p < (sameSize ? 0 : total / 50) && int64_t(specs.size()) + 2 <= total; ++p) {
        const int64_t size = randomSize(rng);
        specs.push_back({newPath(), nextSeed++, size});
        specs.push_back({newPath(), nextSeed++, size});
    }
    while (int64_t(specs.size()) < total)
        specs.push_back({newPath(), nextSeed++, randomSize(rng)});

    // Sizes picked at random can meet by chance; such files differ in
    // content (distinct seeds), so they only add to the same-size buckets.
    for (const Spec& s : specs)
        std::filesystem::create_directories(std::filesystem::path(s.path).parent_path());
    std::atomic<size_t> next{0};
    std::atomic<int64_t> bytes{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(1u, std::min(8u, std::thread::hardware_concurrency())); ++t) {
        pool.emplace_back([&] {
            std::vector<char> buf;
            for (size_t i; (i = next.fetch_add(1)) < specs.size();) {
                writeSpec(specs[i], buf);
                bytes += specs[i].size;
            }
        });
    }
    for (std::thread& t : pool)
        t.join();

    FILE* out = std::fopen((root + ".expected").c_str(), "w");
    for (const auto& g : expected) {
        for (const std::string& p : g)
            std::fprintf(out, "%s\n", p.c_str());
        std::fprintf(out, "\n");
    }
    std::fclose(out);
    std::fprintf(stderr, "%zu files, %.2f GB, %zu duplicate groups\n", specs.size(), double(bytes.load()) / 1e9,
                 expected.size());
    return 0;
}
