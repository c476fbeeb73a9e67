#include "Platform/Volumes.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/statvfs.h>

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
        r.readOnly = f[5].split(',').contains("ro");
        r.noAccessTime = f[5].split(',').contains("noatime");
        rows << r;
    }
    return rows;
}

namespace {

QList<MountRow> readMountRows()
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseMountInfo(f.readAll());
}

} // namespace

QStringList mountPoints()
{
    QStringList out;
    for (const MountRow& r : readMountRows())
        if (r.mountPoint == QLatin1String("/") || !isPseudoFileSystem(r.fsType, r.device))
            out << r.mountPoint;
    out.removeDuplicates();
    return out;
}

QList<MountedVolume> mounted()
{
    const QList<MountRow> rows = readMountRows();
    QList<MountedVolume> out;
    QSet<QString> seen;
    for (const MountRow& r : rows) {
        // A container's root may be an overlay; it still holds the user's files.
        if (r.mountPoint != QLatin1String("/") && isPseudoFileSystem(r.fsType, r.device))
            continue;
        const QString& mp = r.mountPoint;
        // System-internal mounts that hold no user data.
        if (mp != QLatin1String("/") &&
            (mp.startsWith(QLatin1String("/proc")) || mp.startsWith(QLatin1String("/sys")) ||
             mp.startsWith(QLatin1String("/dev")) || mp == QLatin1String("/run") ||
             mp.startsWith(QLatin1String("/run/user/")) || mp.startsWith(QLatin1String("/run/lock")) ||
             mp.startsWith(QLatin1String("/snap/")) || mp.startsWith(QLatin1String("/boot")) ||
             mp.startsWith(QLatin1String("/etc/"))))
            continue;
        if (seen.contains(mp))
            continue;
        struct statvfs sv;
        if (::statvfs(QFile::encodeName(mp).constData(), &sv) != 0)
            continue;
        if (sv.f_blocks == 0)
            continue;
        seen.insert(mp);
        MountedVolume v;
        v.mountPoint = mp;
        v.device = r.device;
        v.fsType = r.fsType;
        v.isReadOnly = r.readOnly;
        v.isRoot = mp == QLatin1String("/");
        v.totalBytes = static_cast<qint64>(sv.f_blocks) * static_cast<qint64>(sv.f_frsize);
        v.availableBytes = static_cast<qint64>(sv.f_bavail) * static_cast<qint64>(sv.f_frsize);
        const QString label = r.device.startsWith(QLatin1String("/dev/")) ? labelForDevice(r.device) : QString();
        v.name = !label.isEmpty() ? label : (v.isRoot ? QStringLiteral("/") : QFileInfo(mp).fileName());
        v.isRemovable = !v.isRoot &&
                        (blockDeviceRemovable(r.device) || mp.startsWith(QLatin1String("/media/")) ||
                         mp.startsWith(QLatin1String("/run/media/")) || mp.startsWith(QLatin1String("/mnt/")) ||
                         mp == QLatin1String("/mnt"));
        out << v;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const MountedVolume& a, const MountedVolume& b) { return a.isRoot && !b.isRoot; });
    return out;
}

std::optional<MountedVolume> volumeFor(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::optional<MountedVolume> best;
    for (const MountedVolume& v : mounted()) {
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
    for (const MountRow& r : readMountRows())
        if (Paths::isSameOrInside(clean, r.mountPoint) && (!best || r.mountPoint.size() >= best->mountPoint.size()))
            best = r;
    return best && !best->noAccessTime;
}

} // namespace kv::Volumes
