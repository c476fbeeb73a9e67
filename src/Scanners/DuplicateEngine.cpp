#include "Scanners/DuplicateEngine.h"

#include "Platform/FileWalker.h"
#include "Platform/PackageFolders.h"
#include "Scanners/ScanRules.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <tuple>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace kv::DuplicateEngine {

namespace {

constexpr qint64 kDigestPart = 65536;
// Chunks start small, since most files of equal size differ in their first
// bytes, and grow to large sequential reads while the copies keep agreeing.
constexpr qint64 kFirstChunk = 16 * 1024;
constexpr qint64 kMinChunk = 4 * 1024;
constexpr qint64 kMaxChunk = 256 * 1024;
// What one worker holds in read buffers for the copies it compares.
constexpr qint64 kBufferBudget = 512 * 1024;
// Above this many files in one bucket, files are opened for each read
// instead of being held open, so that no worker runs out of descriptors.
constexpr size_t kMaxOpenPerBucket = 64;

// One file found by the walk, kept small: its name lives in the worker's
// name arena and its folder path is shared with its siblings.
struct Found {
    qint64 size;
    quint64 device;
    quint64 inode;
    quint64 linkCount;
    QByteArray folder;
    quint32 nameOffset;
    quint16 nameLength;
};

struct WorkerFinds {
    std::vector<Found> files;
    QByteArray names;
};

struct Bucket {
    qint64 size = 0;
    std::vector<QByteArray> paths;   // sorted, one per inode
};

ssize_t readFully(int fd, char* into, qint64 length, qint64 offset)
{
    qint64 got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, into + got, size_t(length - got), offset + got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return got > 0 ? got : -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

int openForReading(const QByteArray& path)
{
    // Reading for a scan should not touch the files' access times; O_NOATIME
    // is refused for files of other owners, which are then opened plainly.
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd;
}

// One copy being compared.
struct Member {
    QByteArray path;
    int fd = -1;
    bool probed = false;
    // The file was not in the page cache when the scan first read it: its
    // pages are dropped again once it is done with, so that a scan does not
    // push the user's working set out of memory.
    bool dropAfter = false;
    bool failed = false;

    bool ensureOpen()
    {
        if (fd >= 0)
            return true;
        fd = openForReading(path);
        if (fd < 0)
            return false;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return true;
    }

    void close()
    {
        if (fd < 0)
            return;
        if (dropAfter)
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
        fd = -1;
    }

    // Reads exactly `length` bytes at `offset`; false on any error or a file
    // that turned out shorter.
    bool readAt(qint64 offset, qint64 length, char* into, bool keepOpen)
    {
        if (!ensureOpen())
            return false;
        qint64 got = 0;
        if (!probed) {
            probed = true;
            // A read that may not wait for the disk tells whether the data
            // was already cached.
            struct iovec iov{into, size_t(length)};
            const ssize_t n = ::preadv2(fd, &iov, 1, offset, RWF_NOWAIT);
            if (n >= 0)
                got = n;
            if (n < length && !(n < 0 && errno == EOPNOTSUPP))
                dropAfter = true;
        }
        bool ok = true;
        if (got < length) {
            const ssize_t n = readFully(fd, into + got, length - got, offset + got);
            ok = n == length - got;
        }
        if (!keepOpen)
            close();
        return ok;
    }
};

class Comparer {
public:
    explicit Comparer(const Options& o) : opt(o) {}

    // Splits one bucket into groups of identical files.
    void run(const Bucket& bucket, std::vector<Group>& out)
    {
        std::vector<Member> members(bucket.paths.size());
        for (size_t i = 0; i < members.size(); ++i)
            members[i].path = bucket.paths[i];
        const bool keepOpen = members.size() <= kMaxOpenPerBucket;

        std::vector<int> all(members.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = int(i);
        std::vector<std::pair<std::vector<int>, qint64>> work{{std::move(all), 0}};
        std::vector<std::vector<int>> confirmed;
        while (!work.empty()) {
            if (cancelled())
                break;
            auto [cls, offset] = std::move(work.back());
            work.pop_back();
            if (offset >= bucket.size) {
                confirmed.push_back(std::move(cls));
                continue;
            }
            const qint64 k = qint64(cls.size());
            const qint64 perCopy = std::clamp(kBufferBudget / k, kMinChunk, kMaxChunk);
            const qint64 length = std::min({std::max(kFirstChunk, offset), perCopy, bucket.size - offset});
            if (buffer.size() < size_t(k * length))
                buffer.resize(size_t(k * length));
            std::vector<int> alive;
            alive.reserve(cls.size());
            for (size_t slot = 0; slot < cls.size(); ++slot) {
                Member& m = members[size_t(cls[slot])];
                char* at = buffer.data() + alive.size() * size_t(length);
                if (m.readAt(offset, length, at, keepOpen))
                    alive.push_back(cls[slot]);
                else
                    m.close();
            }
            for (std::vector<int>& part : partition(alive, length)) {
                if (part.size() >= 2) {
                    work.emplace_back(std::move(part), offset + length);
                } else {
                    for (int i : part)
                        members[size_t(i)].close();
                }
            }
        }
        for (std::vector<int>& cls : confirmed)
            finishGroup(bucket.size, members, cls, keepOpen, out);
        for (Member& m : members)
            m.close();
    }

private:
    bool cancelled() const { return opt.cancel && opt.cancel->load(std::memory_order_relaxed); }

    // Members in `alive` hold their chunk at their position in the buffer;
    // gives the classes of equal chunks, each in the order of `alive`.
    std::vector<std::vector<int>> partition(const std::vector<int>& alive, qint64 length)
    {
        std::vector<std::vector<int>> parts;
        std::vector<size_t> repSlot;
        auto chunk = [&](size_t slot) { return buffer.data() + slot * size_t(length); };
        std::unordered_multimap<size_t, size_t> byHash;   // hash -> part, for big classes only
        const bool hashed = alive.size() > 8;
        for (size_t slot = 0; slot < alive.size(); ++slot) {
            size_t found = parts.size();
            if (hashed) {
                const size_t h = qHashBits(chunk(slot), size_t(length));
                auto [it, end] = byHash.equal_range(h);
                for (; it != end; ++it) {
                    if (std::memcmp(chunk(repSlot[it->second]), chunk(slot), size_t(length)) == 0) {
                        found = it->second;
                        break;
                    }
                }
                if (found == parts.size())
                    byHash.emplace(h, parts.size());
            } else {
                for (size_t p = 0; p < parts.size(); ++p) {
                    if (std::memcmp(chunk(repSlot[p]), chunk(slot), size_t(length)) == 0) {
                        found = p;
                        break;
                    }
                }
            }
            if (found == parts.size()) {
                parts.emplace_back();
                repSlot.push_back(slot);
            }
            parts[found].push_back(alive[slot]);
        }
        return parts;
    }

    void finishGroup(qint64 size, std::vector<Member>& members, const std::vector<int>& cls, bool keepOpen,
                     std::vector<Group>& out)
    {
        // Every copy holds the same bytes, so the first readable one gives
        // the group's digest.
        QByteArray digest;
        for (int i : cls) {
            Member& m = members[size_t(i)];
            if (!m.ensureOpen())
                continue;
            digest = partialDigest(m.fd);
            if (!keepOpen)
                m.close();
            if (!digest.isEmpty())
                break;
        }
        if (digest.isEmpty() || (opt.leaveOut && opt.leaveOut(digest)))
            return;
        Group g;
        g.size = size;
        g.digest = digest;
        for (int i : cls) {
            const Member& m = members[size_t(i)];
            struct statx st;
            if (::statx(AT_FDCWD, m.path.constData(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_NLINK | STATX_SIZE, &st) != 0)
                continue;
            if (qint64(st.stx_size) != size)
                continue;   // changed while it was being read
            Copy c;
            c.path = m.path;
            c.modifiedNs = qint64(st.stx_mtime.tv_sec) * 1'000'000'000 + st.stx_mtime.tv_nsec;
            c.linkCount = std::max<qint64>(1, qint64(st.stx_nlink));
            g.copies.push_back(std::move(c));
        }
        if (g.copies.size() < 2)
            return;
        std::stable_sort(g.copies.begin(), g.copies.end(),
                         [](const Copy& a, const Copy& b) { return a.modifiedNs > b.modifiedNs; });
        out.push_back(std::move(g));
    }

    const Options& opt;
    std::vector<char> buffer;
};

std::vector<Bucket> collect(const QString& root, const Options& opt, qint64& filesFound)
{
    std::atomic<qint64> found{0};
    if (!opt.showDeveloperFiles && ScanRules::hasDeveloperFolderComponent(root))
        return {};
    WalkOptions w;
    w.skipHidden = true;
    w.entryPaths = false;
    w.cancel = opt.cancel;
    w.threads = opt.threads;
    const bool dev = opt.showDeveloperFiles;
    w.shouldDescend = [dev](const WalkEntry& e) {
        return !PackageFolders::isPackageName(e.name) && (dev || !ScanRules::isDeveloperFolderName(e.name));
    };
    std::vector<WorkerFinds> perWorker(size_t(FileWalker::threadCount(w)));
    w.visitConcurrent = [&](const WalkEntry& e, int worker) {
        if (!e.isRegular || e.depth == 0 || e.logicalSize < opt.minSize)
            return;
        if (!dev && (ScanRules::isDeveloperFolderName(e.name) || ScanRules::hasDeveloperExtension(e.name)))
            return;
        WorkerFinds& mine = perWorker[size_t(worker)];
        mine.files.push_back({e.logicalSize, e.device, e.inode, e.linkCount, *e.folder, quint32(mine.names.size()),
                              quint16(e.name.size())});
        mine.names.append(e.name);
        const qint64 n = found.fetch_add(1, std::memory_order_relaxed) + 1;
        if (n % 100 == 0 && opt.filesFound)
            opt.filesFound(n);
    };
    FileWalker::walk(root, w);
    filesFound = found.load();

    // Order every file by size through a small index, then make one bucket
    // of each size that two or more files share.
    struct Key {
        qint64 size;
        quint32 worker;
        quint32 index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(filesFound));
    for (size_t wi = 0; wi < perWorker.size(); ++wi) {
        for (size_t i = 0; i < perWorker[wi].files.size(); ++i)
            keys.push_back({perWorker[wi].files[i].size, quint32(wi), quint32(i)});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.size < b.size; });
    std::vector<Bucket> buckets;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        while (j < keys.size() && keys[j].size == keys[i].size)
            ++j;
        if (j - i >= 2) {
            struct Entry {
                QByteArray path;
                quint64 device;
                quint64 inode;
            };
            std::vector<Entry> entries;
            entries.reserve(j - i);
            bool linked = false;
            for (size_t k = i; k < j; ++k) {
                const WorkerFinds& wf = perWorker[keys[k].worker];
                const Found& f = wf.files[keys[k].index];
                QByteArray path = f.folder;
                path.append(wf.names.constData() + f.nameOffset, f.nameLength);
                entries.push_back({std::move(path), f.device, f.inode});
                linked = linked || f.linkCount > 1;
            }
            if (linked) {
                // Links to one inode are one file: keep the first path.
                std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
                    return std::tie(a.device, a.inode, a.path) < std::tie(b.device, b.inode, b.path);
                });
                entries.erase(std::unique(entries.begin(), entries.end(),
                                          [](const Entry& a, const Entry& b) {
                                              return a.device == b.device && a.inode == b.inode;
                                          }),
                              entries.end());
            }
            if (entries.size() >= 2) {
                Bucket b;
                b.size = keys[i].size;
                for (Entry& e : entries)
                    b.paths.push_back(std::move(e.path));
                std::sort(b.paths.begin(), b.paths.end());
                buckets.push_back(std::move(b));
            }
        }
        i = j;
    }
    return buckets;
}

} // namespace

QByteArray partialDigest(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(kDigestPart, Qt::Uninitialized);
    const ssize_t head = readFully(fd, buffer.data(), kDigestPart, 0);
    if (head > 0)
        hash.addData(QByteArrayView(buffer.constData(), head));
    const off_t length = ::lseek(fd, 0, SEEK_END);
    if (length > 2 * kDigestPart) {
        const ssize_t tail = readFully(fd, buffer.data(), kDigestPart, length - kDigestPart);
        if (tail > 0)
            hash.addData(QByteArrayView(buffer.constData(), tail));
    }
    return hash.result().toHex();
}

QByteArray partialDigest(const QString& path)
{
    const int fd = openForReading(QFile::encodeName(path));
    if (fd < 0)
        return {};
    const QByteArray digest = partialDigest(fd);
    ::close(fd);
    return digest;
}

Result find(const QString& root, const Options& options)
{
    Result result;
    std::vector<Bucket> buckets = collect(root, options, result.filesFound);
    result.buckets = int(buckets.size());
    if (options.cancel && options.cancel->load()) {
        result.cancelled = true;
        return result;
    }
    if (options.comparing)
        options.comparing(result.buckets);

    // The biggest jobs first, so that no worker is left with one at the end.
    std::sort(buckets.begin(), buckets.end(), [](const Bucket& a, const Bucket& b) {
        return a.size * qint64(a.paths.size()) > b.size * qint64(b.paths.size());
    });
    WalkOptions w;
    w.threads = options.threads;
    const int threads = std::min<int>(FileWalker::threadCount(w), std::max<int>(1, result.buckets));
    std::atomic<size_t> next{0};
    std::atomic<int> done{0};
    std::vector<std::vector<Group>> perWorker(static_cast<size_t>(threads));
    auto work = [&](int worker) {
        Comparer comparer(options);
        for (;;) {
            if (options.cancel && options.cancel->load(std::memory_order_relaxed))
                return;
            const size_t i = next.fetch_add(1);
            if (i >= buckets.size())
                return;
            comparer.run(buckets[i], perWorker[size_t(worker)]);
            buckets[i] = {};   // its paths are no longer needed
            const int n = done.fetch_add(1) + 1;
            if (options.bucketDone)
                options.bucketDone(n, result.buckets);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread& t : pool)
        t.join();
    result.cancelled = options.cancel && options.cancel->load();

    for (std::vector<Group>& part : perWorker) {
        for (Group& g : part)
            result.groups.push_back(std::move(g));
    }
    std::sort(result.groups.begin(), result.groups.end(), [](const Group& a, const Group& b) {
        if (a.wasted() != b.wasted())
            return a.wasted() > b.wasted();
        if (a.size != b.size)
            return a.size > b.size;
        return a.copies.front().path < b.copies.front().path;
    });
    return result;
}

} // namespace kv::DuplicateEngine
