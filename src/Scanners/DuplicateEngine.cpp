#include "Scanners/DuplicateEngine.h"

#include "Platform/FileWalker.h"
#include "Platform/PackageFolders.h"
#include "Platform/Paths.h"
#include "Scanners/ScanRules.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <deque>
#include <memory>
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
constexpr qint64 kBufferBudget = 256 * 1024;
// Above this many files in one bucket, files are opened for each read
// instead of being held open, so that no worker runs out of descriptors.
constexpr size_t kMaxOpenPerBucket = 64;

// One file found by the walk, in 32 bytes: its folder, name and device are
// kept once in the tables of the worker that found it.
struct Found {
    qint64 size;
    quint64 inode;
    quint32 folder;    // index into the worker's folders
    quint32 name;      // block << 16 | offset in the worker's name blocks
    quint16 device;    // index into the worker's devices
    quint16 nameLength;
    bool linked;       // the file has other hard links
};

// What one walk worker found. Storage grows in small steps (a deque, name
// blocks) rather than by doubling, so a walk over many files holds little
// more than the files themselves.
class alignas(64) Finds {
public:
    static constexpr qsizetype kBlock = 65536;

    std::deque<Found> files;

    void add(const WalkEntry& e)
    {
        if (e.folder->constData() != m_lastFolder) {
            m_lastFolder = e.folder->constData();
            m_folders.push_back(*e.folder);   // shares the walker's bytes
        }
        quint16 device = 0;
        while (device < m_devices.size() && m_devices[device] != e.device)
            ++device;
        if (device == m_devices.size())
            m_devices.push_back(e.device);
        if (m_used + e.name.size() > kBlock) {
            m_blocks.push_back(std::make_unique<char[]>(size_t(kBlock)));
            m_used = 0;
        }
        const quint32 name = quint32(m_blocks.size() - 1) << 16 | quint32(m_used);
        std::memcpy(m_blocks.back().get() + m_used, e.name.data(), size_t(e.name.size()));
        m_used += e.name.size();
        files.push_back({e.logicalSize, e.inode, quint32(m_folders.size() - 1), name, device,
                         quint16(e.name.size()), e.linkCount > 1});
    }

    QByteArray path(const Found& f) const
    {
        QByteArray p = m_folders[f.folder];
        p.append(m_blocks[f.name >> 16].get() + (f.name & 0xffff), f.nameLength);
        return p;
    }
    quint64 device(const Found& f) const { return m_devices[f.device]; }

private:
    std::vector<QByteArray> m_folders;   // each ends with '/'
    std::vector<quint64> m_devices;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_used = kBlock;
    const char* m_lastFolder = nullptr;
};

struct FileRef {
    quint32 worker;
    quint32 index;
};

} // namespace

// Everything the walk found, and the list of files in size order.
struct Storage {
    std::vector<Finds> finds;
    std::vector<FileRef> order;
};

namespace {

// The files of one size, when at least two distinct files have it: a run of
// the list of every file in size order.
struct Bucket {
    qint64 size = 0;
    const FileRef* begin = nullptr;
    const FileRef* end = nullptr;
    qint64 count() const { return end - begin; }
};

QByteArray partialDigestRaw(int fd);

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
    FileRef ref{};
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
    Comparer(const Options& o, const std::vector<Finds>& f) : opt(o), finds(f) {}

    // Splits one bucket into groups of identical files.
    void run(const Bucket& bucket, Result& out)
    {
        std::vector<Member> members = membersOf(bucket);
        if (members.size() < 2)
            return;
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

    // The bucket's files in path order, links to one inode kept once (the
    // first of them in path order).
    std::vector<Member> membersOf(const Bucket& bucket) const
    {
        struct Entry {
            QByteArray path;
            quint64 device;
            quint64 inode;
            FileRef ref;
        };
        std::vector<Entry> entries;
        entries.reserve(size_t(bucket.count()));
        bool linked = false;
        for (const FileRef* r = bucket.begin; r != bucket.end; ++r) {
            const Finds& w = finds[r->worker];
            const Found& f = w.files[r->index];
            entries.push_back({w.path(f), w.device(f), f.inode, *r});
            linked = linked || f.linked;
        }
        if (linked) {
            std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
                return std::tie(a.device, a.inode, a.path) < std::tie(b.device, b.inode, b.path);
            });
            entries.erase(std::unique(entries.begin(), entries.end(),
                                      [](const Entry& a, const Entry& b) {
                                          return a.device == b.device && a.inode == b.inode;
                                      }),
                          entries.end());
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
        std::vector<Member> members(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            members[i].path = std::move(entries[i].path);
            members[i].ref = entries[i].ref;
        }
        return members;
    }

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
                     Result& out)
    {
        // Every copy holds the same bytes, so the first readable one gives
        // the group's digest.
        QByteArray digest;
        if (opt.digests || opt.leaveOut) {
            for (int i : cls) {
                Member& m = members[size_t(i)];
                if (!m.ensureOpen())
                    continue;
                digest = partialDigestRaw(m.fd);
                if (!keepOpen)
                    m.close();
                if (!digest.isEmpty())
                    break;
            }
            if (digest.isEmpty() || (opt.leaveOut && opt.leaveOut(digest.toHex())))
                return;
        }
        std::vector<Copy> copies;
        for (int i : cls) {
            const Member& m = members[size_t(i)];
            struct statx st;
            if (::statx(AT_FDCWD, m.path.constData(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_NLINK | STATX_SIZE, &st) != 0)
                continue;
            if (qint64(st.stx_size) != size)
                continue;   // changed while it was being read
            Copy c;
            c.worker = m.ref.worker;
            c.index = m.ref.index;
            c.modifiedNs = qint64(st.stx_mtime.tv_sec) * 1'000'000'000 + st.stx_mtime.tv_nsec;
            c.linkCount = std::max<qint64>(1, qint64(st.stx_nlink));
            copies.push_back(c);
        }
        if (copies.size() < 2)
            return;
        std::stable_sort(copies.begin(), copies.end(),
                         [](const Copy& a, const Copy& b) { return a.modifiedNs > b.modifiedNs; });
        Group g;
        g.size = size;
        if (!digest.isEmpty()) {
            std::memcpy(g.digest.data(), digest.constData(), g.digest.size());
            g.hasDigest = true;
        }
        g.first = quint32(out.copies.size());
        g.count = quint32(copies.size());
        out.copies.insert(out.copies.end(), copies.begin(), copies.end());
        out.groups.push_back(g);
    }

    const Options& opt;
    const std::vector<Finds>& finds;
    std::vector<char> buffer;
};

std::vector<Bucket> collect(const QString& root, const Options& opt, std::vector<Finds>& perWorker,
                            std::vector<FileRef>& order, qint64& filesFound)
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
    perWorker = std::vector<Finds>(size_t(FileWalker::threadCount(w)));
    w.visitConcurrent = [&](const WalkEntry& e, int worker) {
        if (!e.isRegular || e.depth == 0 || e.logicalSize < opt.minSize)
            return;
        if (!dev && (ScanRules::isDeveloperFolderName(e.name) || ScanRules::hasDeveloperExtension(e.name)))
            return;
        perWorker[size_t(worker)].add(e);
        const qint64 n = found.fetch_add(1, std::memory_order_relaxed) + 1;
        if (n % 100 == 0 && opt.filesFound)
            opt.filesFound(n);
    };
    FileWalker::walk(root, w);
    filesFound = found.load();

    // Every file in size order through a small index; one bucket for each
    // size that two or more distinct files share.
    order.reserve(size_t(filesFound));
    for (size_t wi = 0; wi < perWorker.size(); ++wi) {
        for (size_t i = 0; i < perWorker[wi].files.size(); ++i)
            order.push_back({quint32(wi), quint32(i)});
    }
    auto at = [&](const FileRef& r) -> const Found& { return perWorker[r.worker].files[r.index]; };
    std::sort(order.begin(), order.end(), [&](const FileRef& a, const FileRef& b) { return at(a).size < at(b).size; });
    std::vector<Bucket> buckets;
    for (size_t i = 0; i < order.size();) {
        size_t j = i + 1;
        while (j < order.size() && at(order[j]).size == at(order[i]).size)
            ++j;
        size_t distinct = j - i;
        if (distinct >= 2 && std::any_of(order.begin() + qsizetype(i), order.begin() + qsizetype(j),
                                         [&](const FileRef& r) { return at(r).linked; })) {
            std::vector<std::pair<quint64, quint64>> inodes;
            for (size_t k = i; k < j; ++k)
                inodes.emplace_back(perWorker[order[k].worker].device(at(order[k])), at(order[k]).inode);
            std::sort(inodes.begin(), inodes.end());
            distinct = size_t(std::unique(inodes.begin(), inodes.end()) - inodes.begin());
        }
        if (distinct >= 2)
            buckets.push_back({at(order[i]).size, order.data() + i, order.data() + j});
        i = j;
    }
    return buckets;
}

} // namespace

namespace {

QByteArray partialDigestRaw(int fd)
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
    return hash.result();
}

} // namespace

QByteArray partialDigest(int fd) { return partialDigestRaw(fd).toHex(); }

QByteArray partialDigest(const QString& path)
{
    const int fd = openForReading(Paths::toNative(path));
    if (fd < 0)
        return {};
    const QByteArray digest = partialDigest(fd);
    ::close(fd);
    return digest;
}

QByteArray Result::path(const Copy& copy) const
{
    const Finds& w = storage->finds[copy.worker];
    return w.path(w.files[copy.index]);
}

QByteArray Result::hex(const Group& group)
{
    if (!group.hasDigest)
        return {};
    return QByteArray::fromRawData(reinterpret_cast<const char*>(group.digest.data()), qsizetype(group.digest.size()))
        .toHex();
}

Result find(const QString& root, const Options& options)
{
    Result result;
    auto storage = std::make_shared<Storage>();
    std::vector<Bucket> buckets = collect(root, options, storage->finds, storage->order, result.filesFound);
    result.storage = storage;
    result.buckets = int(buckets.size());
    if (options.cancel && options.cancel->load()) {
        result.cancelled = true;
        return result;
    }
    if (options.comparing)
        options.comparing(result.buckets);

    // The biggest jobs first, so that no worker is left with one at the end.
    std::sort(buckets.begin(), buckets.end(),
              [](const Bucket& a, const Bucket& b) { return a.size * a.count() > b.size * b.count(); });
    WalkOptions w;
    w.threads = options.threads;
    const int threads = std::min<int>(FileWalker::threadCount(w), std::max<int>(1, result.buckets));
    std::atomic<size_t> next{0};
    std::atomic<int> done{0};
    std::vector<Result> perWorker(static_cast<size_t>(threads));
    auto work = [&](int worker) {
        Comparer comparer(options, storage->finds);
        for (;;) {
            if (options.cancel && options.cancel->load(std::memory_order_relaxed))
                return;
            const size_t i = next.fetch_add(1);
            if (i >= buckets.size())
                return;
            comparer.run(buckets[i], perWorker[size_t(worker)]);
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

    // One list of copies; the groups point into it.
    for (Result& part : perWorker) {
        for (Group g : part.groups) {
            const quint32 first = quint32(result.copies.size());
            result.copies.insert(result.copies.end(), part.copies.begin() + g.first,
                                 part.copies.begin() + g.first + g.count);
            g.first = first;
            result.groups.push_back(g);
        }
        part = {};
    }
    std::sort(result.groups.begin(), result.groups.end(), [&](const Group& a, const Group& b) {
        if (a.wasted() != b.wasted())
            return a.wasted() > b.wasted();
        if (a.size != b.size)
            return a.size > b.size;
        return result.path(result.copies[a.first]) < result.path(result.copies[b.first]);
    });
    return result;
}

} // namespace kv::DuplicateEngine
