/*
 * Turns the kernel's block-device counters into per-disk rates, and describes the disks that lie
 * behind the given volumes. One reading goes through parse(), two readings with the seconds
 * between them go into ratesBetween(), and iostatText() prints the result. diskListing() works
 * apart from this: it walks the sysfs tree and matches disks, partitions and the devices mapped on
 * them to volumes. The names from Listing::disks() have the form ratesBetween() looks up. Nothing
 * is kept between calls, so the caller holds the earlier reading and measures the interval.
 */
#include "Platform/DiskStats.h"

#include "Platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <optional>

#include <algorithm>

namespace kv::DiskStats {

namespace {

// Returns up to 4096 bytes, trimmed. A file that cannot be opened gives the same empty string as
// an empty one, which the callers treat as no size or no name.
QString readLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// The empty case needs its own test because all_of is true for an empty range; without it
// "nvme0n1p" would pass as a partition of "nvme0n1".
bool allDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QList<Counters> parse(const QByteArray& text)
{
    QList<Counters> out;
    for (const QByteArray& line : text.split('\n')) {
        // simplified() collapses the column padding, so the fields sit at fixed indices. A blank
        // line, such as the one after the last newline, gives a single field and is skipped below.
        const QList<QByteArray> f = line.simplified().split(' ');
        // major minor name, then reads, reads merged, sectors read, ms reading,
        // writes, writes merged, sectors written, …
        if (f.size() < 10)
            continue;
        bool ok[4] = {};
        const quint64 reads = f[3].toULongLong(&ok[0]);
        const quint64 sectorsRead = f[5].toULongLong(&ok[1]);
        const quint64 writes = f[7].toULongLong(&ok[2]);
        const quint64 sectorsWritten = f[9].toULongLong(&ok[3]);
        // One unreadable number drops the whole line; counted as 0 it would look like a counter
        // that went backwards.
        if (!(ok[0] && ok[1] && ok[2] && ok[3]))
            continue;
        // A line "8 0 sda 100 5 2000 30 50 2 1000" gives 150 transfers and 3000 sectors.
        out << Counters{QString::fromUtf8(f[2]), reads + writes, sectorsRead + sectorsWritten};
    }
    return out;
}

bool isPartitionOf(const QString& part, const QString& disk)
{
    if (disk.isEmpty() || !part.startsWith(disk) || part.size() <= disk.size())
        return false;
    QStringView rest = QStringView(part).mid(disk.size());
    // The separator is what tells "nvme0n1p1" from "nvme0n10", a disk of its own whose remainder
    // is just "0".
    if (disk.back().isDigit()) {
        if (rest.startsWith(QLatin1Char('p')) || rest.startsWith(QLatin1Char('s')))
            return allDigits(rest.mid(1));
        return false;
    }
    // For "sdab" against "sda" the remainder is "b", so the longer disk name is not taken for a
    // partition.
    return allDigits(rest);
}

QStringList wholeDisks(const QString& sysBlock)
{
    QStringList out;
    const QStringList names = QDir(sysBlock).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& n : names) {
        if (n.startsWith(QLatin1String("ram")) || n.startsWith(QLatin1String("zram")))
            continue;
        bool ok = false;
        // A size of 0 marks a device with nothing in it, such as an unattached loop device. An
        // unreadable size also ends up here, since the conversion then yields 0.
        if (readLine(sysBlock + QLatin1Char('/') + n + QStringLiteral("/size")).toLongLong(&ok) <= 0 || !ok)
            continue;
        out << n;
    }
    return out;
}

QList<Rate> ratesBetween(const QList<Counters>& earlier, const QList<Counters>& later, double seconds,
                         const QStringList& disks)
{
    QHash<QString, Counters> before, after;
    for (const Counters& c : earlier)
        before.insert(c.name, c);
    for (const Counters& c : later)
        after.insert(c.name, c);
    QList<Rate> out;
    for (const QString& d : disks) {
        const auto b = before.constFind(d);
        const auto a = after.constFind(d);
        if (b == before.cend() || a == after.cend())
            continue;
        Rate r{d, 0, 0};
        // The counters are unsigned, so they are compared before subtracting: going from 10 to 4
        // would wrap to a huge number. When the test fails the disk still gets its row, with both
        // rates 0.
        if (seconds > 0 && a->sectors >= b->sectors && a->transfers >= b->transfers) {
            // 4096 more sectors in 2 seconds give 1048576 bytes per second.
            r.bytesPerSecond = double(a->sectors - b->sectors) * 512.0 / seconds;
            r.transfersPerSecond = double(a->transfers - b->transfers) / seconds;
        }
        out << r;
    }
    return out;
}

QByteArray iostatText(const QList<Rate>& rates)
{
    QByteArray names, titles, values;
    for (const Rate& r : rates) {
        names += QByteArray("              ") + r.name.toUtf8();
        titles += "    KB/t  tps  MB/s ";
        // An idle disk has no transfers to divide by and gets 0. 1048576 bytes per second in 8
        // transfers per second print as "128.00 8 1.000000".
        const double kbPerTransfer = r.transfersPerSecond > 0 ? r.bytesPerSecond / 1024.0 / r.transfersPerSecond : 0;
        // More places than the tool prints, so slow disks do not read as idle.
        values += QByteArray::number(kbPerTransfer, 'f', 2) + ' ' + QByteArray::number(r.transfersPerSecond, 'f', 0)
                  + ' ' + QByteArray::number(r.bytesPerSecond / 1048576.0, 'f', 6) + ' ';
    }
    return names + '\n' + titles + '\n' + values + '\n';
}

QStringList Listing::disks() const
{
    QStringList out;
    for (const QVariant& d : allDisksAndPartitions)
        out << d.toMap().value(QStringLiteral("DeviceIdentifier")).toString();
    return out;
}

Listing diskListing(const QList<MountedVolume>& volumes, const QString& startupName, const QString& sysBlock)
{
    Listing listing;
    // Block device name -> the volume mounted from it.
    QHash<QString, MountedVolume> mountedFrom;
    // The whole disks behind the volumes, as the volume list found them.
    QSet<QString> holding;
    for (const MountedVolume& v : volumes) {
        // Done before the device check below, so a volume whose device is not a /dev path still
        // keeps its disks in the listing.
        for (const QString& d : v.disks)
            holding.insert(d);
        if (!v.device.startsWith(QLatin1String("/dev/")))
            continue;
        // /dev/mapper names are links to the dm-N nodes, and sysfs knows only the latter. If the
        // path does not resolve, its last part is used as it stands.
        const QString canon = QFileInfo(v.device).canonicalFilePath();
        const QString name = QFileInfo(canon.isEmpty() ? v.device : canon).fileName();
        // A device mounted in several places keeps the first volume in the list, unless a later
        // one is the root.
        if (!mountedFrom.contains(name) || v.isRoot)
            mountedFrom.insert(name, v);
    }
    // The volume of a device mapped on top of this one (LUKS, then LVM on
    // it), a few levels up at most.
    const std::function<std::optional<MountedVolume>(const QString&, int)> holderVolume =
        [&](const QString& sysDir, int depth) -> std::optional<MountedVolume> {
        // The search starts at depth 0, so five levels of holders are looked at before it gives
        // up.
        if (depth > 4)
            return std::nullopt;
        const QStringList holders =
            QDir(sysDir + QStringLiteral("/holders")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
        for (const QString& h : holders)
            if (mountedFrom.contains(h))
                return mountedFrom.value(h);
        // Direct holders were tried first, so the nearest mounted device wins. For sda2 held by
        // dm-0, itself held by the mounted dm-1, the first call finds only dm-0 and the second
        // finds dm-1's volume.
        for (const QString& h : holders)
            if (const auto v = holderVolume(sysBlock + QLatin1Char('/') + h, depth + 1))
                return v;
        return std::nullopt;
    };
    // Builds the dictionary of one disk or partition. The sysfs folder is passed in because a
    // partition's lies inside its disk's. A device's own mount takes precedence over that of a
    // holder.
    auto entryFor = [&](const QString& name, const QString& sysDir) {
        QVariantMap e;
        e.insert(QStringLiteral("DeviceIdentifier"), name);
        std::optional<MountedVolume> v;
        if (mountedFrom.contains(name))
            v = mountedFrom.value(name);
        else
            v = holderVolume(sysDir, 0);
        QString volumeName;
        if (v) {
            volumeName = v->isRoot ? startupName : v->name;
            e.insert(QStringLiteral("MountPoint"), v->mountPoint);
        }
        if (name.startsWith(QLatin1String("dm-")) && volumeName.isEmpty())
            volumeName = readLine(sysDir + QStringLiteral("/dm/name"));
        // A bare "/" is no name to show, so the key is left out; the mount point stays.
        if (volumeName == QLatin1String("/"))
            volumeName.clear();
        if (!volumeName.isEmpty())
            e.insert(QStringLiteral("VolumeName"), volumeName);
        return e;
    };
    for (const QString& disk : wholeDisks(sysBlock)) {
        const QString sysDir = sysBlock + QLatin1Char('/') + disk;
        // Also returns folders such as "queue" and "holders", which isPartitionOf() rejects. The
        // order is by text: sda1, sda10, sda2.
        const QStringList subs = QDir(sysDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QVariantList partitions;
        bool holdsRoot = false;
        for (const QString& s : subs) {
            if (!isPartitionOf(s, disk))
                continue;
            const QVariantMap p = entryFor(s, sysDir + QLatin1Char('/') + s);
            // The mount point may come from a holder, so a disk with an encrypted root partition
            // counts as holding the root too.
            holdsRoot |= p.value(QStringLiteral("MountPoint")).toString() == QLatin1String("/");
            partitions << p;
        }
        QVariantMap d = entryFor(disk, sysDir);
        holdsRoot |= d.value(QStringLiteral("MountPoint")).toString() == QLatin1String("/");
        // Nothing of what the user sees lies on it; a device-mapper device
        // is left to the disks under it, which carry its traffic.
        if (!holding.contains(disk))
            continue;
        if (!partitions.isEmpty())
            d.insert(QStringLiteral("Partitions"), partitions);
        // If the root lies on several listed disks, the last one in name order is kept.
        if (holdsRoot)
            listing.startupDisk = disk;
        listing.allDisksAndPartitions << d;
    }
    return listing;
}

} // namespace kv::DiskStats
