#include "Platform/Volumes.h"

#include "Platform/MountVisibility.h"
#include "Platform/Paths.h"
#include "Platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAtomicInteger>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kv::Volumes {

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
QString unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

QString labelForDevice(const QString& device)
{
    QDir byLabel(QStringLiteral("/dev/disk/by-label"));
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    for (const QFileInfo& fi : byLabel.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (fi.canonicalFilePath() == target) {
            // Labels are escaped like \x20 for a blank.
            QString name = fi.fileName();
            QString out;
            for (int i = 0; i < name.size(); ++i) {
                if (name[i] == QLatin1Char('\\') && i + 3 < name.size() && name[i + 1] == QLatin1Char('x')) {
                    bool ok = false;
                    const int v = name.mid(i + 2, 2).toInt(&ok, 16);
                    if (ok) {
                        out += QChar(v);
                        i += 3;
                        continue;
                    }
                }
                out += name[i];
            }
            return out;
        }
    }
    return {};
}

bool blockDeviceRemovable(const QString& device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    if (!canonical.startsWith(QLatin1String("/dev/")))
        return false;
    QString dev = canonical.mid(5);
    // Partitions live inside their disk's folder in /sys/class/block.
    QString sysPath = QStringLiteral("/sys/class/block/") + dev;
    QString disk = QFileInfo(sysPath).canonicalFilePath();
    if (disk.isEmpty())
        return false;
    if (QFile::exists(disk + QStringLiteral("/partition")))
        disk = QFileInfo(disk).absolutePath();
    QFile removable(disk + QStringLiteral("/removable"));
    if (removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1")
        return true;
    return disk.contains(QLatin1String("/usb"));
}

} // namespace

bool isPseudoFileSystem(const QString& fsType, const QString& device)
{
    static const QSet<QString> pseudo = {
        QStringLiteral("proc"),       QStringLiteral("sysfs"),      QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("securityfs"), QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),    QStringLiteral("pstore"),     QStringLiteral("bpf"),
        QStringLiteral("debugfs"),    QStringLiteral("tracefs"),    QStringLiteral("configfs"),
        QStringLiteral("fusectl"),    QStringLiteral("mqueue"),     QStringLiteral("hugetlbfs"),
        QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"), QStringLiteral("rpc_pipefs"),
        QStringLiteral("nsfs"),       QStringLiteral("efivarfs"),   QStringLiteral("squashfs"),
        QStringLiteral("overlay"),    QStringLiteral("ramfs"),      QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.portal"), QStringLiteral("selinuxfs"), QStringLiteral("nfsd"),
    };
    Q_UNUSED(device);
    return pseudo.contains(fsType);
}

QList<MountRow> parseMountInfo(const QByteArray& text)
{
    QList<MountRow> rows;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const int dash = f.indexOf("-");
        if (f.size() < 10 || dash < 6 || dash + 2 >= f.size())
            continue;
        MountRow r;
        r.mountPoint = unescape(f[4]);
        r.fsType = unescape(f[dash + 1]);
        r.device = unescape(f[dash + 2]);
        r.deviceNumber = QString::fromLatin1(f[2]);
        r.mountId = QString::fromLatin1(f[0]);
        r.readOnly = f[5].split(',').contains("ro");
        r.noAccessTime = f[5].split(',').contains("noatime");
        rows << r;
    }
    return rows;
}

namespace {

QByteArray readAllFrom(int fd)
{
    QByteArray out;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return out;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

// The mount table as last read. An open mountinfo reports POLLPRI once for
// every mount, unmount or remount since it was last polled, so the table is
// read again only then; what is learnt about each mount from /sys and the
// labels is kept for as long as that mount stays. Screens ask for the drives often
// (every refresh of the dashboard, the sidebar, the pickers), and a quiet
// machine should cost them nothing.
class TableCache {
public:
    static TableCache& shared()
    {
        static TableCache cache;
        return cache;
    }

    QList<MountRow> rows()
    {
        QMutexLocker lock(&m_mutex);
        refresh();
        return m_rows;
    }

    // Facts about one mount, kept while it stays mounted.
    struct Facts {
        QSet<QString> disks;   // the whole disks behind it
        QString label;         // the file system's label, when a disk backs it
        bool removable = false;
    };
    template <typename Compute>
    Facts facts(const MountRow& row, Compute compute)
    {
        const QString key = keyOf(row);
        {
            // The rows asked for just before have polled the table.
            QMutexLocker lock(&m_mutex);
            if (const auto it = m_facts.constFind(key); it != m_facts.constEnd())
                return *it;
        }
        const Facts found = compute(row);
        QMutexLocker lock(&m_mutex);
        m_facts.insert(key, found);
        return found;
    }

    quint64 reads() const { return m_reads.loadRelaxed(); }

private:
    TableCache() = default;

    void refresh()
    {
        if (m_fd < 0) {
            m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (m_fd < 0) {
                // Without a table to watch, every question reads afresh.
                QFile f(QStringLiteral("/proc/self/mountinfo"));
                m_rows = f.open(QIODevice::ReadOnly) ? parseMountInfo(f.readAll()) : QList<MountRow>();
                m_facts.clear();
                m_reads.fetchAndAddRelaxed(1);
                return;
            }
            reread();
            return;
        }
        pollfd p{m_fd, POLLPRI, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR)))
            reread();
    }

    void reread()
    {
        m_rows = parseMountInfo(readAllFrom(m_fd));
        // Mounts still there keep what was learnt about them; only a new
        // mount is looked at again.
        QSet<QString> present;
        for (const MountRow& r : m_rows)
            present.insert(keyOf(r));
        m_facts.removeIf([&](const QHash<QString, Facts>::iterator& it) { return !present.contains(it.key()); });
        m_reads.fetchAndAddRelaxed(1);
    }

    static QString keyOf(const MountRow& row)
    {
        return row.mountId + QChar(0) + row.mountPoint + QChar(0) + row.device + QChar(0) + row.deviceNumber;
    }

    QMutex m_mutex;
    int m_fd = -1;
    QList<MountRow> m_rows;
    QHash<QString, Facts> m_facts;
    QAtomicInteger<quint64> m_reads;
};


bool isListed(const MountRow& row) { return isShownToUser(row.mountPoint); }

// Mounts that hold no user data at all, never listed as volumes.
bool isSystemInternalMount(const QString& mp)
{
    return mp != QLatin1String("/") &&
           (mp.startsWith(QLatin1String("/proc")) || mp.startsWith(QLatin1String("/sys")) ||
            mp.startsWith(QLatin1String("/dev")) || mp == QLatin1String("/run") ||
            mp.startsWith(QLatin1String("/run/user/")) || mp.startsWith(QLatin1String("/run/lock")) ||
            mp.startsWith(QLatin1String("/snap/")) || mp.startsWith(QLatin1String("/boot")) ||
            mp.startsWith(QLatin1String("/etc/")));
}

// The whole disks below a block device's /sys folder: a partition's disk,
// and the disks under a device-mapper (LVM, LUKS) or RAID device.
QSet<QString> wholeDisks(const QString& sysFolder, int depth = 0)
{
    QString folder = sysFolder;
    if (QFile::exists(folder + QStringLiteral("/partition")))
        folder = QFileInfo(folder).absolutePath();
    const QStringList slaves =
        QDir(folder + QStringLiteral("/slaves")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    if (slaves.isEmpty() || depth > 8)
        return {QFileInfo(folder).fileName()};
    QSet<QString> out;
    for (const QString& s : slaves)
        out.unite(wholeDisks(QFileInfo(folder + QStringLiteral("/slaves/") + s).canonicalFilePath(), depth + 1));
    return out;
}

// The disks behind a mounted file system; empty when no block device backs it.
QSet<QString> disksBehind(const MountRow& row)
{
    QString sysFolder;
    if (!row.deviceNumber.isEmpty() && !row.deviceNumber.startsWith(QLatin1String("0:")))
        sysFolder = QFileInfo(QStringLiteral("/sys/dev/block/") + row.deviceNumber).canonicalFilePath();
    // Btrfs and a few others number their mounts anonymously; the source names the device.
    struct stat st;
    if (sysFolder.isEmpty() && row.device.startsWith(QLatin1String("/dev/")) &&
        ::stat(QFile::encodeName(row.device).constData(), &st) == 0 && S_ISBLK(st.st_mode))
        sysFolder = QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)))
                        .canonicalFilePath();
    return sysFolder.isEmpty() ? QSet<QString>() : wholeDisks(sysFolder);
}

// The label the file system carries. A mounted ext4, btrfs or XFS answers
// for itself, without read access to the device; udev's by-label links
// cover the others (FAT, exFAT, NTFS).
QString fileSystemLabel(const QString& mountPoint, const QString& device)
{
    const UniqueFd fd(::open(QFile::encodeName(mountPoint).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        char buffer[FSLABEL_MAX + 1] = {};
        const bool ok = ::ioctl(fd.get(), FS_IOC_GETFSLABEL, buffer) == 0;
        if (ok && buffer[0] != 0)
            return QString::fromUtf8(buffer, qsizetype(::strnlen(buffer, FSLABEL_MAX)));
    }
    return device.startsWith(QLatin1String("/dev/")) ? labelForDevice(device) : QString();
}

TableCache::Facts factsOf(const MountRow& row)
{
    return TableCache::shared().facts(row, [](const MountRow& r) {
        TableCache::Facts f;
        f.disks = disksBehind(r);
        f.label = f.disks.isEmpty() ? QString() : fileSystemLabel(r.mountPoint, r.device);
        f.removable = r.mountPoint != QLatin1String("/") && blockDeviceRemovable(r.device);
        return f;
    });
}

// The row that holds `path`: the longest mount point containing it.
const MountRow* rowHolding(const QList<MountRow>& rows, const QString& path)
{
    const MountRow* best = nullptr;
    for (const MountRow& r : rows)
        if (Paths::isSameOrInside(path, r.mountPoint) && (!best || r.mountPoint.size() >= best->mountPoint.size()))
            best = &r;
    return best;
}

} // namespace

QList<MountRow> mountRows() { return TableCache::shared().rows(); }

double Space::usedPercent() const
{
    const qint64 usable = used + available;
    return usable > 0 ? double(used) / double(usable) * 100.0 : 0.0;
}

std::optional<Space> spaceOf(const QString& path)
{
    struct statvfs sv;
    if (::statvfs(QFile::encodeName(path).constData(), &sv) != 0)
        return std::nullopt;
    const qint64 unit = static_cast<qint64>(sv.f_frsize);
    return Space{static_cast<qint64>(sv.f_blocks) * unit, static_cast<qint64>(sv.f_blocks - sv.f_bfree) * unit,
                 static_cast<qint64>(sv.f_bavail) * unit};
}

bool isSystemMountPoint(const QString& mountPoint)
{
    const QString mp = QDir::cleanPath(mountPoint);
    static const QStringList trees = {
        QStringLiteral("/boot"), QStringLiteral("/efi"), QStringLiteral("/usr"), QStringLiteral("/var"),
        QStringLiteral("/etc"),  QStringLiteral("/snap"), QStringLiteral("/nix"), QStringLiteral("/gnu"),
        QStringLiteral("/proc"), QStringLiteral("/sys"),  QStringLiteral("/dev"),
    };
    static const QStringList tops = {
        QStringLiteral("/"),    QStringLiteral("/home"), QStringLiteral("/root"),
        QStringLiteral("/opt"), QStringLiteral("/srv"),  QStringLiteral("/tmp"),
    };
    if (tops.contains(mp))
        return true;
    for (const QString& t : trees)
        if (Paths::isSameOrInside(mp, t))
            return true;
    // /run holds runtime state, except the desktop's removable-media mounts.
    return Paths::isSameOrInside(mp, QStringLiteral("/run")) &&
           !Paths::isSameOrInside(mp, QStringLiteral("/run/media"));
}

bool isUnderDriveMountFolder(const QString& path)
{
    for (const char* folder : {"/media/", "/run/media/", "/mnt/"})
        if (path.startsWith(QLatin1String(folder)))
            return true;
    return false;
}

bool isAnotherAccountsDrive(const QString& mountPoint, uint self,
                            const std::function<std::optional<uint>(const QString&)>& uidOf)
{
    const QString mp = QDir::cleanPath(mountPoint);
    for (const QLatin1String top : {QLatin1String("/media/"), QLatin1String("/run/media/")}) {
        if (!mp.startsWith(top))
            continue;
        const QStringList below = mp.mid(top.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (below.size() < 2)
            return false;
        const std::optional<uint> owner = uidOf(below.first());
        return owner && *owner != self;
    }
    return false;
}

namespace {

// An account's user id from the account database; reentrant, as the
// listings are read on workers as well.
std::optional<uint> accountUid(const QString& name)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwnam_r(QFile::encodeName(name).constData(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return std::nullopt;
    return uint(found->pw_uid);
}

} // namespace

bool isAnotherAccountsDrive(const QString& mountPoint)
{
    // The user's own folder is the common case: it needs no lookup.
    static const QString self = [] {
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        return ::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found
                   ? QFile::decodeName(found->pw_name)
                   : QString();
    }();
    return isAnotherAccountsDrive(mountPoint, ::getuid(), [](const QString& name) {
        return name == self ? std::optional<uint>(::getuid()) : accountUid(name);
    });
}

bool isShownToUser(const QString& mountPoint)
{
    return MountVisibility::isVisible(mountPoint) && !isAnotherAccountsDrive(mountPoint);
}

bool isDriveAway(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!isUnderDriveMountFolder(clean + QLatin1Char('/')))
        return false;
    const std::optional<MountedVolume> holder = volumeFor(clean);
    return !holder || (!holder->isExternalDrive && !isUnderDriveMountFolder(holder->mountPoint));
}

bool countsAsExternalDrive(const MountRow& row, const QSet<QString>& disks, const QSet<QString>& startupDisks)
{
    return !disks.isEmpty() && !isPseudoFileSystem(row.fsType, row.device) && !isSystemMountPoint(row.mountPoint) &&
           !disks.intersects(startupDisks);
}

QStringList mountPoints()
{
    QStringList out;
    for (const MountRow& r : mountRows())
        if ((r.mountPoint == QLatin1String("/") || !isPseudoFileSystem(r.fsType, r.device)) && isListed(r))
            out << r.mountPoint;
    out.removeDuplicates();
    return out;
}

namespace {

// The volumes of the mount table; `listing` leaves out the mounts a listing
// may not show (see MountVisibility), while the startup disks always come
// from the whole table.
QList<MountedVolume> volumes(bool listing)
{
    const QList<MountRow> rows = mountRows();

    // The startup disks: those behind the root and the home folder.
    QSet<QString> startupDisks;
    QString home = QFileInfo(Paths::home()).canonicalFilePath();
    if (home.isEmpty())
        home = QDir::cleanPath(Paths::home());
    for (const QString& p : {QStringLiteral("/"), home})
        if (const MountRow* r = rowHolding(rows, p))
            startupDisks.unite(factsOf(*r).disks);

    QList<MountedVolume> out;
    QSet<QString> seen;
    QSet<QString> drivesSeen;   // one entry per drive, however often it is mounted
    for (const MountRow& r : rows) {
        // A container's root may be an overlay; it still holds the user's files.
        if (r.mountPoint != QLatin1String("/") && isPseudoFileSystem(r.fsType, r.device))
            continue;
        const QString& mp = r.mountPoint;
        if (isSystemInternalMount(mp) || seen.contains(mp) || (listing && !isListed(r)))
            continue;
        const std::optional<Space> space = spaceOf(mp);
        if (!space || space->total == 0)
            continue;
        seen.insert(mp);
        MountedVolume v;
        v.mountPoint = mp;
        v.device = r.device;
        v.fsType = r.fsType;
        v.isReadOnly = r.readOnly;
        v.isRoot = mp == QLatin1String("/");
        v.totalBytes = space->total;
        v.usedBytes = space->used;
        v.availableBytes = space->available;
        const TableCache::Facts facts = factsOf(r);
        const QSet<QString>& disks = facts.disks;
        v.disks = QStringList(disks.begin(), disks.end());
        v.disks.sort();
        v.name = !facts.label.isEmpty() ? facts.label : (v.isRoot ? QStringLiteral("/") : QFileInfo(mp).fileName());
        v.isRemovable = !v.isRoot && facts.removable;
        v.isExternalDrive = countsAsExternalDrive(r, disks, startupDisks) && !drivesSeen.contains(r.deviceNumber);
        if (v.isExternalDrive)
            drivesSeen.insert(r.deviceNumber);
        out << v;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const MountedVolume& a, const MountedVolume& b) { return a.isRoot && !b.isRoot; });
    return out;
}

} // namespace

QList<MountedVolume> mounted() { return volumes(true); }

quint64 mountTableReads() { return TableCache::shared().reads(); }

QList<MountedVolume> externalDrives()
{
    QList<MountedVolume> out;
    for (const MountedVolume& v : mounted())
        if (v.isExternalDrive)
            out << v;
    return out;
}

std::optional<MountedVolume> volumeFor(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::optional<MountedVolume> best;
    for (const MountedVolume& v : volumes(false)) {
        if (Paths::isSameOrInside(clean, v.mountPoint) &&
            (!best || v.mountPoint.size() > best->mountPoint.size()))
            best = v;
    }
    return best;
}

QString rootLabel()
{
    for (const MountedVolume& v : mounted())
        if (v.isRoot)
            return v.name == QLatin1String("/") ? QString() : v.name;
    return {};
}

bool recordsAccessTimes(const QString& path)
{
    const QString clean = QFileInfo(path).canonicalFilePath();
    if (clean.isEmpty())
        return false;
    std::optional<MountRow> best;
    for (const MountRow& r : mountRows())
        if (Paths::isSameOrInside(clean, r.mountPoint) && (!best || r.mountPoint.size() >= best->mountPoint.size()))
            best = r;
    return best && !best->noAccessTime;
}

namespace {

QString readSysText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(256)).simplified();
}

} // namespace

QString diskName(const QString& diskFolder)
{
    const QString device = diskFolder + QStringLiteral("/device/");
    const QString model = readSysText(device + QStringLiteral("model"));
    if (model.isEmpty())
        return {};
    const QString vendor = readSysText(device + QStringLiteral("vendor"));
    if (vendor.isEmpty() || vendor == QLatin1String("ATA") || model.startsWith(vendor, Qt::CaseInsensitive))
        return model;
    return vendor + QLatin1Char(' ') + model;
}

QString startupDiskName(const QString& label, const QString& diskFolder)
{
    if (!label.isEmpty())
        return label;
    const QString model = diskFolder.isEmpty() ? QString() : diskName(diskFolder);
    return model.isEmpty() ? startupDiskFallback : model;
}

QString startupDiskName()
{
    const QString label = rootLabel();
    if (!label.isEmpty())
        return label;
    for (const MountRow& r : mountRows()) {
        if (r.mountPoint != QLatin1String("/"))
            continue;
        // Several disks (RAID, LVM over two) have no one model to show.
        const QSet<QString> disks = factsOf(r).disks;
        return startupDiskName({}, disks.size() == 1 ? QStringLiteral("/sys/block/") + *disks.begin() : QString());
    }
    return startupDiskFallback;
}

} // namespace kv::Volumes
