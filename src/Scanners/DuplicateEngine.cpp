#include "Scanners/DuplicateEngine.h"

#include "Files/FileWalker.h"
#include "Platform/Background.h"
#include "Platform/PackageFolders.h"
#include "Platform/Paths.h"
#include "Platform/ProtectedPaths.h"
#include "Platform/RegularFile.h"
#include "Scanners/ScanRules.h"
#include "Platform/UniqueFd.h"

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
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

namespace kv::DuplicateEngine {

namespace {

constexpr qint64 kDigestPart = 65536;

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

// The files of one size, when at least two paths have it: a run of the list
// of every file in size order.
struct Bucket {
    qint64 size = 0;
    const FileRef* begin = nullptr;
    const FileRef* end = nullptr;
    qint64 count() const { return end - begin; }
};

// One distinct file of a bucket (one device and inode), with every path
// that leads to it: hard links are read once and listed each.
struct Unit {
    quint32 first = 0;       // its paths: BucketFiles::refs[first, first + count), in path order
    quint32 count = 0;
    quint64 sample = 0;      // hash of its first bytes, in big buckets
    bool sampled = false;
    bool dropAfter = false;  // it was not in the page cache when first read
};

struct BucketFiles {
    qint64 size = 0;
    std::vector<FileRef> refs;
    std::vector<Unit> units;   // in path order of their first paths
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

// The first read of a file: a read that may not wait for the disk tells
// whether its data was already cached. Files that were not have their pages
// dropped again once done with, so that a scan does not push the user's
// working set out of memory.
bool firstRead(int fd, char* into, qint64 length, qint64 offset, bool& dropAfter)
{
    qint64 got = 0;
    if (length > 0) {
        struct iovec iov{into, size_t(length)};
        const ssize_t n = ::preadv2(fd, &iov, 1, offset, RWF_NOWAIT);
        if (n >= 0)
            got = n;
        if (n < length && !(n < 0 && errno == EOPNOTSUPP))
            dropAfter = true;
    }
    return got == length || readFully(fd, into + got, length - got, offset + got) == length - got;
}

// Without touching access times, and only a regular file: between the walk
// and the read a pipe may have taken a file's name.
UniqueFd openForReading(const QByteArray& path)
{
    return RegularFile::openForReading(Paths::fromNative(path), nullptr, O_NOFOLLOW);
}

// A quick 64-bit hash of a sample, to sort a big bucket's files into
// classes; the classes are then compared byte for byte, so a collision only
// costs a read.
quint64 sampleHash(const char* p, size_t n)
{
    quint64 h = 0x9E3779B97F4A7C15ULL ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 31;
    }
    for (; i < n; ++i)
        h = (h ^ quint8(p[i])) * 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 29);
}

// Lays out a bucket's files as units, in path order.
void buildUnits(const Bucket& b, const std::vector<Finds>& finds, BucketFiles& out)
{
    struct Entry {
        QByteArray path;
        quint64 device;
        quint64 inode;
        FileRef ref;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(b.count()));
    bool linked = false;
    for (const FileRef* r = b.begin; r != b.end; ++r) {
        const Finds& w = finds[r->worker];
        const Found& f = w.files[r->index];
        entries.push_back({w.path(f), w.device(f), f.inode, *r});
        linked = linked || f.linked;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    out.size = b.size;
    out.refs.reserve(entries.size());
    if (!linked) {
        out.units.reserve(entries.size());
        for (const Entry& e : entries) {
            out.units.push_back({quint32(out.refs.size()), 1});
            out.refs.push_back(e.ref);
        }
        return;
    }
    // Paths of one inode together, each run placed where its first path is.
    std::vector<quint32> idx(entries.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = quint32(i);
    std::sort(idx.begin(), idx.end(), [&](quint32 a, quint32 b) {
        return std::tie(entries[a].device, entries[a].inode, a) < std::tie(entries[b].device, entries[b].inode, b);
    });
    std::vector<std::pair<quint32, quint32>> runs;   // first position, start in idx
    for (size_t i = 0; i < idx.size(); ++i) {
        if (i == 0 || entries[idx[i]].device != entries[idx[i - 1]].device ||
            entries[idx[i]].inode != entries[idx[i - 1]].inode)
            runs.emplace_back(idx[i], quint32(i));
    }
    std::vector<quint32> runEnd(runs.size());
    for (size_t r = 0; r < runs.size(); ++r)
        runEnd[r] = r + 1 < runs.size() ? runs[r + 1].second : quint32(idx.size());
    std::vector<size_t> byPosition(runs.size());
    for (size_t r = 0; r < runs.size(); ++r)
        byPosition[r] = r;
    std::sort(byPosition.begin(), byPosition.end(), [&](size_t a, size_t b) { return runs[a].first < runs[b].first; });
    out.units.reserve(runs.size());
    for (size_t r : byPosition) {
        out.units.push_back({quint32(out.refs.size()), runEnd[r] - runs[r].second});
        for (quint32 i = runs[r].second; i < runEnd[r]; ++i)
            out.refs.push_back(entries[idx[i]].ref);
    }
}

// Files of one bucket that may be identical, as indexes into its units.
struct Task {
    quint32 bucket = 0;
    std::vector<quint32> units;
};

// Up to this many files are compared side by side, each held open with a
// chunk of its own; bigger classes are compared one file at a time against
// their first file, so that neither buffers nor open files grow with them.
constexpr size_t kSideBySide = 32;
// What one worker holds in read buffers when comparing side by side.
constexpr qint64 kBufferBudget = 512 * 1024;
// Chunks start small, since most files of equal size differ in their first
// bytes, and grow to large sequential reads while the copies keep agreeing.
constexpr qint64 kFirstChunk = 16 * 1024;
constexpr qint64 kMaxChunk = 256 * 1024;
// Buckets of more files are first split by a hash of each file's first bytes,
// read one file at a time on every worker.
constexpr qint64 kSampleBytes = 4096;

// One copy being compared.
struct Member {
    Unit* unit = nullptr;
    QByteArray path;
    UniqueFd file;
    bool probed = false;
    bool failed = false;

    bool ensureOpen()
    {
        if (file.get() >= 0)
            return true;
        file = openForReading(path);
        if (file.get() < 0)
            return false;
        ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        return true;
    }

    void close()
    {
        if (file.get() < 0)
            return;
        if (unit->dropAfter)
            ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
        file.reset();
    }

    // Reads exactly `length` bytes at `offset`; false on any error or a file
    // that turned out shorter.
    bool readAt(qint64 offset, qint64 length, char* into)
    {
        if (!ensureOpen())
            return false;
        if (!probed) {
            probed = true;
            return firstRead(file.get(), into, length, offset, unit->dropAfter);
        }
        return readFully(file.get(), into, length, offset) == length;
    }
};

class Comparer {
public:
    Comparer(const Options& o, const std::vector<Finds>& f, std::vector<BucketFiles>& b)
        : opt(o), finds(f), buckets(b)
    {
    }

    void run(const Task& task, Result& out)
    {
        BucketFiles& bucket = buckets[task.bucket];
        if (task.units.size() == 1)
            finishGroup(bucket, task.units, out);   // hard links to one file
        else if (task.units.size() <= kSideBySide)
            sideBySide(bucket, task.units, out);
        else
            againstFirst(bucket, task.units, out);
    }

private:
    bool cancelled() const { return opt.cancel && opt.cancel->load(std::memory_order_relaxed); }

    QByteArray pathOf(const FileRef& r) const
    {
        const Finds& w = finds[r.worker];
        return w.path(w.files[r.index]);
    }

    Member memberOf(BucketFiles& bucket, quint32 unit) const
    {
        Member m;
        m.unit = &bucket.units[unit];
        m.path = pathOf(bucket.refs[m.unit->first]);
        m.probed = m.unit->sampled;
        return m;
    }

    // Reads the files side by side in growing chunks, splitting them wherever
    // their bytes differ.
    void sideBySide(BucketFiles& bucket, const std::vector<quint32>& units, Result& out)
    {
        std::vector<Member> members;
        members.reserve(units.size());
        for (quint32 u : units)
            members.push_back(memberOf(bucket, u));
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
            const qint64 length =
                std::min({std::max(kFirstChunk, offset), kBufferBudget / k, kMaxChunk, bucket.size - offset});
            if (buffer.size() < size_t(k * length))
                buffer.resize(size_t(k * length));
            std::vector<int> alive;
            alive.reserve(cls.size());
            for (int i : cls) {
                Member& m = members[size_t(i)];
                char* at = buffer.data() + alive.size() * size_t(length);
                if (m.readAt(offset, length, at))
                    alive.push_back(i);
                else
                    m.close();
            }
            for (std::vector<int>& part : partition(alive, length)) {
                if (part.size() >= 2) {
                    work.emplace_back(std::move(part), offset + length);
                } else {
                    Member& m = members[size_t(part[0])];
                    m.close();
                    if (m.unit->count >= 2)
                        confirmed.push_back(std::move(part));   // still its own hard links
                }
            }
        }
        for (Member& m : members)
            m.close();
        for (std::vector<int>& cls : confirmed) {
            std::sort(cls.begin(), cls.end());
            std::vector<quint32> group;
            for (int i : cls)
                group.push_back(units[size_t(i)]);
            finishGroup(bucket, group, out);
        }
    }

    // Many files that agree in their first bytes: each is compared whole with
    // the first, one at a time; those that differ are compared among
    // themselves the same way.
    void againstFirst(BucketFiles& bucket, std::vector<quint32> units, Result& out)
    {
        const qint64 chunk = std::min<qint64>(kMaxChunk, std::max<qint64>(bucket.size, 1));
        if (buffer.size() < size_t(2 * chunk))
            buffer.resize(size_t(2 * chunk));
        char* mine = buffer.data();
        char* theirs = buffer.data() + chunk;
        while (units.size() > kSideBySide) {
            if (cancelled())
                return;
            Member first = memberOf(bucket, units[0]);
            if (!first.ensureOpen()) {
                units.erase(units.begin());
                continue;
            }
            std::vector<quint32> same{units[0]}, rest;
            // A file of one chunk is read once for all the others.
            const bool oneChunk = bucket.size <= chunk;
            bool firstFailed = oneChunk && !first.readAt(0, bucket.size, mine);
            if (firstFailed)
                rest.assign(units.begin() + 1, units.end());   // the others are compared among themselves
            for (size_t i = 1; i < units.size() && !firstFailed; ++i) {
                if (cancelled())
                    break;
                Member m = memberOf(bucket, units[i]);
                bool equal = m.ensureOpen();
                bool readable = equal;
                for (qint64 offset = 0; equal && offset < bucket.size; offset += chunk) {
                    const qint64 length = std::min(chunk, bucket.size - offset);
                    if (!oneChunk && !first.readAt(offset, length, mine)) {
                        firstFailed = true;
                        equal = false;
                        break;
                    }
                    if (!m.readAt(offset, length, theirs)) {
                        equal = readable = false;
                        break;
                    }
                    equal = std::memcmp(mine, theirs, size_t(length)) == 0;
                }
                m.close();
                if (firstFailed)
                    rest.insert(rest.end(), units.begin() + qsizetype(i), units.end());
                else if (equal)
                    same.push_back(units[i]);
                else if (readable)
                    rest.push_back(units[i]);
            }
            first.close();
            if (firstFailed)
                same.erase(same.begin());
            if (same.size() >= 2 || (same.size() == 1 && bucket.units[same[0]].count >= 2))
                finishGroup(bucket, same, out);
            units = std::move(rest);
        }
        if (units.size() >= 2)
            sideBySide(bucket, units, out);
        else if (units.size() == 1 && bucket.units[units[0]].count >= 2)
            finishGroup(bucket, units, out);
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

    // A group of identical units, every path of each listed.
    void finishGroup(BucketFiles& bucket, const std::vector<quint32>& units, Result& out)
    {
        // Every copy holds the same bytes, so the first readable one gives
        // the group's digest.
        QByteArray digest;
        if (opt.digests || opt.leaveOut) {
            for (quint32 u : units) {
                const UniqueFd fd(openForReading(pathOf(bucket.refs[bucket.units[u].first])));
                if (fd.get() < 0)
                    continue;
                digest = partialDigestRaw(fd.get());
                if (!digest.isEmpty())
                    break;
            }
            if (digest.isEmpty() || (opt.leaveOut && opt.leaveOut(digest.toHex())))
                return;
        }
        std::vector<std::pair<QByteArray, Copy>> copies;
        for (quint32 u : units) {
            const Unit& unit = bucket.units[u];
            for (quint32 i = unit.first; i < unit.first + unit.count; ++i) {
                const FileRef& r = bucket.refs[i];
                QByteArray path = pathOf(r);
                struct statx st;
                if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW,
                            STATX_MTIME | STATX_NLINK | STATX_SIZE | STATX_INO, &st) != 0)
                    continue;
                if (qint64(st.stx_size) != bucket.size)
                    continue;   // changed while it was being read
                Copy c;
                c.worker = r.worker;
                c.index = r.index;
                c.modifiedNs = qint64(st.stx_mtime.tv_sec) * 1'000'000'000 + st.stx_mtime.tv_nsec;
                c.linkCount = std::max<qint64>(1, qint64(st.stx_nlink));
                c.device = makedev(st.stx_dev_major, st.stx_dev_minor);
                c.inode = st.stx_ino;
                copies.emplace_back(std::move(path), c);
            }
        }
        if (copies.size() < 2)
            return;
        std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::stable_sort(copies.begin(), copies.end(),
                         [](const auto& a, const auto& b) { return a.second.modifiedNs > b.second.modifiedNs; });
        Group g;
        g.size = bucket.size;
        if (!digest.isEmpty()) {
            std::memcpy(g.digest.data(), digest.constData(), g.digest.size());
            g.hasDigest = true;
        }
        g.first = quint32(out.copies.size());
        g.count = quint32(copies.size());
        std::vector<std::pair<quint64, quint64>> files;
        for (const auto& [path, c] : copies) {
            out.copies.push_back(c);
            files.emplace_back(c.device, c.inode);
        }
        std::sort(files.begin(), files.end());
        g.distinct = quint32(std::unique(files.begin(), files.end()) - files.begin());
        out.groups.push_back(g);
    }

    const Options& opt;
    const std::vector<Finds>& finds;
    std::vector<BucketFiles>& buckets;
    std::vector<char> buffer;
};

std::vector<Bucket> collect(const QString& root, const Options& opt, std::vector<Finds>& perWorker,
                            std::vector<FileRef>& order, qint64& filesFound)
{
    std::atomic<qint64> found{0};
    if (!opt.showDeveloperFiles && ScanRules::hasDeveloperFolderComponent(root))
        return {};
    const ProtectedPaths protectedPaths = ProtectedPaths::current();
    WalkOptions w;
    w.skipHidden = true;
    w.entryPaths = false;
    w.cancel = opt.cancel;
    w.threads = opt.threads;
    const bool dev = opt.showDeveloperFiles;
    w.shouldDescend = [dev, &protectedPaths](const WalkEntry& e) {
        return !PackageFolders::isPackageName(e.name) && (dev || !ScanRules::isDeveloperFolderName(e.name)) &&
               !protectedPaths.covers(e.filePath());
    };
    perWorker = std::vector<Finds>(size_t(FileWalker::threadCount(w)));
    w.visitConcurrent = [&](const WalkEntry& e, int worker) {
        if (!e.isRegular || e.depth == 0 || e.logicalSize < opt.minSize)
            return;
        if (!dev && (ScanRules::isDeveloperFolderName(e.name) || ScanRules::hasDeveloperExtension(e.name)))
            return;
        // Protected folders are never entered; only "/" holds protected files (swap files).
        if (e.folder && *e.folder == "/" && protectedPaths.covers(e.filePath()))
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
        // Two paths of one size: copies, or hard links to one file, which
        // are listed as a group of their own.
        if (j - i >= 2)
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
    const UniqueFd fd(openForReading(Paths::toNative(path)));
    if (fd.get() < 0)
        return {};
    return partialDigest(fd.get());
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
    if (ProtectedPaths::current().covers(root)) {
        result.storage = storage;
        result.systemFolder = true;
        return result;
    }
    std::vector<Bucket> buckets = collect(root, options, storage->finds, storage->order, result.filesFound);
    result.storage = storage;
    result.buckets = int(buckets.size());
    const auto cancelled = [&] { return options.cancel && options.cancel->load(std::memory_order_relaxed); };
    if (cancelled()) {
        result.cancelled = true;
        return result;
    }
    if (options.comparing)
        options.comparing(result.buckets);

    WalkOptions w;
    w.threads = options.threads;
    const int threads = FileWalker::threadCount(w);
    // Runs f(i) for i in [0, n) on every worker, taking a few at a time.
    const auto parallel = [&](size_t n, size_t step, auto&& f) {
        std::atomic<size_t> next{0};
        auto work = [&](int worker) {
            for (;;) {
                if (cancelled())
                    return;
                const size_t from = next.fetch_add(step);
                if (from >= n)
                    return;
                for (size_t i = from; i < std::min(n, from + step); ++i)
                    f(i, worker);
            }
        };
        const int count = int(std::min<size_t>(size_t(threads), (n + step - 1) / step));
        forkJoin(count, work);
    };

    // Each bucket's distinct files, hard links to one file together.
    std::vector<BucketFiles> files(buckets.size());
    parallel(buckets.size(), 16, [&](size_t i, int) { buildUnits(buckets[i], storage->finds, files[i]); });

    // Big buckets: every file's first bytes, hashed, one file at a time on
    // each worker, in inode order, which on most file systems follows their
    // place on the disk.
    struct Sample {
        quint32 bucket;
        quint32 unit;
        quint64 inode;
    };
    std::vector<Sample> samples;
    for (size_t b = 0; b < files.size(); ++b) {
        if (files[b].units.size() <= kSideBySide)
            continue;
        for (size_t u = 0; u < files[b].units.size(); ++u) {
            const FileRef& r = files[b].refs[files[b].units[u].first];
            samples.push_back({quint32(b), quint32(u), storage->finds[r.worker].files[r.index].inode});
        }
    }
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.inode < b.inode; });
    std::vector<std::vector<char>> sampleBuffers(static_cast<size_t>(threads), std::vector<char>(size_t(kSampleBytes)));
    parallel(samples.size(), 32, [&](size_t i, int worker) {
        BucketFiles& bucket = files[samples[i].bucket];
        Unit& unit = bucket.units[samples[i].unit];
        const FileRef& r = bucket.refs[unit.first];
        const Finds& finds = storage->finds[r.worker];
        const UniqueFd fd(openForReading(finds.path(finds.files[r.index])));
        if (fd.get() < 0)
            return;
        const qint64 length = std::min(kSampleBytes, bucket.size);
        char* into = sampleBuffers[size_t(worker)].data();
        if (firstRead(fd.get(), into, length, 0, unit.dropAfter)) {
            unit.sample = sampleHash(into, size_t(length));
            unit.sampled = true;
        }
    });
    samples = {};
    sampleBuffers = {};
    if (cancelled()) {
        result.cancelled = true;
        return result;
    }

    // The comparisons to make: a small bucket whole, a big one by classes of
    // equal samples; a file alone in its class is done with, unless it has
    // hard links of its own.
    std::vector<Task> tasks;
    std::vector<std::atomic<int>> pending(files.size());
    std::atomic<int> done{0};
    const auto bucketFinished = [&](size_t b) {
        if (pending[b].fetch_sub(1) == 1 && options.bucketDone)
            options.bucketDone(done.fetch_add(1) + 1, result.buckets);
    };
    for (size_t b = 0; b < files.size(); ++b) {
        BucketFiles& bucket = files[b];
        const size_t before = tasks.size();
        if (bucket.units.size() <= kSideBySide) {
            Task t{quint32(b), {}};
            for (size_t u = 0; u < bucket.units.size(); ++u)
                t.units.push_back(quint32(u));
            tasks.push_back(std::move(t));
        } else {
            std::vector<quint32> order;
            for (size_t u = 0; u < bucket.units.size(); ++u)
                if (bucket.units[u].sampled)
                    order.push_back(quint32(u));
            std::sort(order.begin(), order.end(), [&](quint32 x, quint32 y) {
                return std::tie(bucket.units[x].sample, x) < std::tie(bucket.units[y].sample, y);
            });
            for (size_t i = 0; i < order.size();) {
                size_t j = i + 1;
                while (j < order.size() && bucket.units[order[j]].sample == bucket.units[order[i]].sample)
                    ++j;
                if (j - i >= 2 || bucket.units[order[i]].count >= 2)
                    tasks.push_back({quint32(b), std::vector<quint32>(order.begin() + qsizetype(i),
                                                                      order.begin() + qsizetype(j))});
                i = j;
            }
        }
        pending[b] = int(tasks.size() - before) + 1;
        bucketFinished(b);   // a bucket with nothing left to compare is done now
    }
    // The biggest jobs first, so that no worker is left with one at the end.
    std::stable_sort(tasks.begin(), tasks.end(), [&](const Task& a, const Task& b) {
        return files[a.bucket].size * qint64(a.units.size()) > files[b.bucket].size * qint64(b.units.size());
    });
    std::vector<Result> perWorker(static_cast<size_t>(threads));
    std::vector<std::unique_ptr<Comparer>> comparers(static_cast<size_t>(threads));
    parallel(tasks.size(), 1, [&](size_t i, int worker) {
        std::unique_ptr<Comparer>& c = comparers[size_t(worker)];
        if (!c)
            c = std::make_unique<Comparer>(options, storage->finds, files);
        c->run(tasks[i], perWorker[size_t(worker)]);
        tasks[i].units = {};
        bucketFinished(tasks[i].bucket);
    });
    comparers.clear();
    result.cancelled = cancelled();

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
