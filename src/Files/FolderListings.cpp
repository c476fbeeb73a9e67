/*
 * Keeps folder listings in a hash keyed by folder path and carries them from one run to the next
 * in a single checksummed binary file. The constructor maps that file and fills the hash with
 * views into the mapping. During a walk, stampOf() gives a folder's present state, lookup()
 * answers when the stored stamp equals it, and remember() stores a fresh reading. Nothing reaches
 * the disk until save() is called; the destructor does not call it. A mutex guards the hash in the
 * calls made after construction.
 */
#include "Files/FolderListings.h"

#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Files/SafeFile.h"
#include "Platform/UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'F', 'L'};
// load() rejects a file with another number here, so raise it whenever the record layout or the
// checksum changes.
constexpr quint32 kVersion = 1;
constexpr qint64 kUnusedForSecs = 30 * 24 * 3600;

// Network and FUSE file systems take times from elsewhere, and FAT keeps them
// in steps of two seconds.
bool localFineTimes(const struct statfs& fs)
{
    // The field is signed; without the cast, a number with its top bit set, such as 0xca451a4e,
    // would not match its label where long has 32 bits.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 share it
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case 0x2fc12fc1:  // zfs
    case 0xca451a4e:  // bcachefs
        return true;
    // An unknown file system counts as unfit. That costs only speed: stampOf() then gives no stamp
    // for its folders.
    default:
        return false;
    }
}

} // namespace

bool keepsLocalFineTimes(int fd)
{
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && localFineTimes(fs);
}

bool keepsLocalFineTimes(const char* path)
{
    struct statfs fs;
    return ::statfs(path, &fs) == 0 && localFineTimes(fs);
}

namespace {

// A checksum that is the same in every process (Qt's qHashBits is seeded
// afresh per process): FNV-1a over 64-bit words in four interleaved lanes,
// so the multiplications need not wait on each other, then the tail bytes.
quint64 checksum(const char* data, qsizetype size)
{
    constexpr quint64 kPrime = 0x100000001b3ULL;
    quint64 lane[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9ce484222325cbf2ULL, 0x2325cbf29ce48422ULL};
    qsizetype i = 0;
    // Whole 32-byte blocks go through the lanes and the rest byte by byte: 70 bytes make two
    // blocks and a tail of 6.
    for (; i + 32 <= size; i += 32) {
        for (int k = 0; k < 4; ++k) {
            quint64 word;
            std::memcpy(&word, data + i + 8 * k, 8);
            lane[k] = (lane[k] ^ word) * kPrime;
            // Multiplication carries changes only towards higher bits; the shift brings them back
            // down, so that later rounds spread them over the whole word.
            lane[k] ^= lane[k] >> 29;
        }
    }
    // The different factors make the result depend on which lane holds which value.
    quint64 h = lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
    for (; i < size; ++i)
        h = (h ^ uchar(data[i])) * kPrime;
    return h;
}

qint64 nanos(const struct statx_timestamp& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Appends the value's bytes in the machine's own order, without padding. The width comes from T,
// so the casts in save() are part of the file format and must match the types load() reads.
template <typename T>
void put(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads fixed-size values and byte runs from a buffer, refusing to run past it.
class Reader {
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}
    template <typename T>
    bool get(T& value)
    {
        // Compares with what is left instead of adding to m_pos, so a huge length cannot overflow.
        // On failure neither the position nor the output changes.
        if (m_data.size() - m_pos < qsizetype(sizeof value))
            return false;
        std::memcpy(&value, m_data.data() + m_pos, sizeof value);
        m_pos += qsizetype(sizeof value);
        return true;
    }
    // The bytes stay where they are: `out` refers to the buffer read.
    bool bytes(quint32 n, QByteArray& out)
    {
        if (m_data.size() - m_pos < qsizetype(n))
            return false;
        out = QByteArray::fromRawData(m_data.data() + m_pos, qsizetype(n));
        m_pos += n;
        return true;
    }
    bool atEnd() const { return m_pos == m_data.size(); }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

} // namespace

QString FolderListings::defaultFilePath()
{
    return Paths::join(Paths::join(Paths::cacheHome(), QStringLiteral("Kestrelvault")),
                       QStringLiteral("folder-listings.bin"));
}

FolderListings::FolderListings(const QString& filePath, qint64 maxBytes, qint64 settleNs)
    : m_path(filePath), m_maxBytes(maxBytes), m_settleNs(settleNs), m_nowSecs(QDateTime::currentSecsSinceEpoch())
{
    // Runs without the mutex, as no other thread can know the object yet.
    load();
}

FolderListings::~FolderListings()
{
    // Loaded keys and names point into the mapping, so they have to go before it is unmapped.
    m_listings.clear();
    if (m_map)
        ::munmap(m_map, m_mapSize);
}

bool FolderListings::stampOf(int folderFd, FolderStamp& stamp)
{
    struct statx st;
    // The kernel reports in stx_mask which fields it really filled in; a stamp lacking one of them
    // could match wrongly. On failure `stamp` is left untouched.
    if (::statx(folderFd, "", AT_EMPTY_PATH, STATX_INO | STATX_MTIME | STATX_CTIME, &st) != 0 ||
        (st.stx_mask & (STATX_INO | STATX_MTIME | STATX_CTIME)) != (STATX_INO | STATX_MTIME | STATX_CTIME) ||
        !keepsLocalFineTimes(folderFd))
        return false;
    stamp.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    stamp.inode = st.stx_ino;
    stamp.modifiedNs = nanos(st.stx_mtime);
    stamp.changedNs = nanos(st.stx_ctime);
    return true;
}

std::optional<QByteArray> FolderListings::lookup(const QByteArray& folder, const FolderStamp& stamp)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_listings.find(folder);
    if (it == m_listings.end() || !(it->stamp == stamp))
        return std::nullopt;
    // This does not set m_changed, so a walk that finds everything unchanged causes no rewrite.
    it->usedAtSecs = m_nowSecs;
    // The bytes may lie in the mapped file, so the result must not be used after this object is
    // destroyed.
    return it->names;
}

void FolderListings::remember(const QByteArray& folder, const FolderStamp& stamp, qint64 readAtNs,
                              const QByteArray& listing)
{
    // With a reading at 10 s and a settle time of 2 s, both times must be below 8 s; exactly 8 s
    // is still too recent.
    const bool settled = std::max(stamp.modifiedNs, stamp.changedNs) < readAtNs - m_settleNs;
    QMutexLocker lock(&m_mutex);
    if (!settled) {
        // Read again next time, when the folder has had time to settle.
        if (m_listings.remove(folder))
            m_changed = true;
        return;
    }
    m_listings.insert(folder, Listing{stamp, m_nowSecs, listing});
    m_changed = true;
}

qsizetype FolderListings::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_listings.size();
}

void FolderListings::load()
{
    // Mapped rather than read, the listings used where they lie; the pages
    // are brought in at once, as the checksum reads them all anyway.
    {
        // The mapping outlives the descriptor.
        // Only from a folder the trust walk accepts.
        const UniqueFd fd(PrivateFiles::openForReading(m_path));
        // Without a readable file the cache starts empty and unchanged, so save() writes nothing
        // until a listing is remembered.
        if (fd.get() < 0)
            return;
        struct stat st;
        // mmap refuses a length of zero. An empty file or a failed mapping leaves m_map null and
        // is handled below like a damaged file.
        if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) {
            void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
            if (p != MAP_FAILED) {
                m_map = p;
                m_mapSize = size_t(st.st_size);
            }
        }
    }
    const QByteArrayView data(static_cast<const char*>(m_map), qsizetype(m_mapSize));
    // Negative for fewer than 8 bytes, which the next test catches. The smallest valid file has 24
    // bytes: magic 4, version 4, count 8 and checksum 8.
    const qsizetype body = data.size() - qsizetype(sizeof(quint64));
    bool ok = body >= qsizetype(sizeof kMagic + sizeof(quint32) + sizeof(quint64)) &&
              std::memcmp(data.constData(), kMagic, sizeof kMagic) == 0;
    if (ok) {
        quint64 stored = 0;
        std::memcpy(&stored, data.constData() + body, sizeof stored);
        ok = stored == checksum(data.constData(), body);
    }
    Reader r(ok ? data.sliced(sizeof kMagic, body - qsizetype(sizeof kMagic)) : QByteArrayView());
    quint32 version = 0;
    quint64 count = 0;
    ok = ok && r.get(version) && version == kVersion && r.get(count);
    for (quint64 i = 0; ok && i < count; ++i) {
        quint32 folderLen = 0, namesLen = 0;
        QByteArray folder;
        Listing l;
        // The closing NUL is required so that a search for the end of a name stops inside the
        // listing.
        ok = r.get(folderLen) && r.bytes(folderLen, folder) && r.get(l.stamp.device) && r.get(l.stamp.inode) &&
             r.get(l.stamp.modifiedNs) && r.get(l.stamp.changedNs) && r.get(l.usedAtSecs) && r.get(namesLen) &&
             r.bytes(namesLen, l.names) && (l.names.isEmpty() || std::as_const(l.names).back() == '\0');
        if (ok)
            m_listings.insert(folder, std::move(l));
    }
    // Bytes left over after the last record also reject the file. Records already inserted are
    // dropped with the rest.
    if (!ok || !r.atEnd()) {
        // Not a file we wrote whole: start afresh and replace it at the next save.
        m_listings.clear();
        m_changed = true;
    }
}

bool FolderListings::save()
{
    QMutexLocker lock(&m_mutex);
    if (!m_changed)
        return true;
    // Pointers into the hash avoid copying; they stay valid because the lock is held and nothing
    // is inserted or removed until the end.
    std::vector<std::pair<const QByteArray*, const Listing*>> kept;
    kept.reserve(size_t(m_listings.size()));
    for (auto it = m_listings.cbegin(); it != m_listings.cend(); ++it)
        if (it->usedAtSecs >= m_nowSecs - kUnusedForSecs)
            kept.emplace_back(&it.key(), &it.value());
    // Listings used in the same run share one time, m_nowSecs, so ties are common; the path
    // settles them and keeps the order independent of the hash.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a.second->usedAtSecs != b.second->usedAtSecs ? a.second->usedAtSecs > b.second->usedAtSecs
                                                            : *a.first < *b.first;
    });
    qint64 total = 0;
    size_t n = 0;
    for (; n < kept.size(); ++n) {
        // 48 is the fixed part of a record: two lengths of 4 bytes and five values of 8. The first
        // record that would pass the limit ends the selection, even if a smaller one further on
        // would fit.
        total += kept[n].first->size() + kept[n].second->names.size() + 48;
        if (total > m_maxBytes)
            break;
    }
    QByteArray out;
    out.reserve(qsizetype(std::min(total, m_maxBytes)) + 64);
    out.append(kMagic, sizeof kMagic);
    put(out, kVersion);
    put(out, quint64(n));
    // The order of fields must stay the same as in load().
    for (size_t i = 0; i < n; ++i) {
        const auto& [folder, l] = kept[i];
        put(out, quint32(folder->size()));
        out.append(*folder);
        put(out, l->stamp.device);
        put(out, l->stamp.inode);
        put(out, l->stamp.modifiedNs);
        put(out, l->stamp.changedNs);
        put(out, l->usedAtSecs);
        put(out, quint32(l->names.size()));
        out.append(l->names);
    }
    put(out, checksum(out.constData(), out.size()));
    PrivateFiles::ensureFolder(QFileInfo(m_path).absolutePath());
    // Loaded listings still point into the mapping of the old file, so it must be replaced by a
    // new one, not overwritten in place. On failure m_changed stays set and a later save() tries
    // again.
    if (!SafeFile::writeWhole(m_path, out))
        return false;
    m_changed = false;
    return true;
}

} // namespace kv
