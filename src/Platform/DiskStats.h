#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

namespace kv {
struct MountedVolume;
}

// Block-device throughput from /proc/diskstats, per whole disk.
namespace kv::DiskStats {

struct Counters {
    QString name;
    quint64 transfers = 0;   // reads + writes completed
    quint64 sectors = 0;     // sectors read + written (always 512 bytes)
};
// Every line of /proc/diskstats text, whole disks and partitions alike.
QList<Counters> parse(const QByteArray& text);

// Whether `part` names a partition of `disk`: the disk's whole name followed
// by the partition number ("sda" + "1"), with a "p" between when the disk's
// name ends in a digit ("nvme0n1" + "p1"), or "s" for the other system's
// naming ("disk0" + "s1"). "sda10" is not a partition of "sda1".
bool isPartitionOf(const QString& part, const QString& disk);

// The whole disks below /sys/block worth showing: those with a size, leaving
// out RAM disks and zram swap (memory, not a disk).
QStringList wholeDisks(const QString& sysBlock = QStringLiteral("/sys/block"));

// Transfer rate of one disk over one interval.
struct Rate {
    QString name;
    double bytesPerSecond = 0;
    double transfersPerSecond = 0;
};
// Rates between two readings `seconds` apart for the disks in `disks`, in
// that order. A disk whose counters went backwards (the device was replaced,
// or a counter was reset) reports 0 for this interval; one missing from
// either reading is left out.
QList<Rate> ratesBetween(const QList<Counters>& earlier, const QList<Counters>& later, double seconds,
                         const QStringList& disks);

// The rates written as `iostat -d -k -w 1` writes one report: a line of disk
// names, the column titles, then the KB/t, tps and MB/s of each disk.
QByteArray iostatText(const QList<Rate>& rates);

// The disk listing in the form `diskutil list -plist` gives it (a list of
// dictionaries with "DeviceIdentifier", "VolumeName", "MountPoint" and
// "Partitions"), built from /sys/block and `volumes`, the volumes the
// application shows the user (Volumes::mounted()). Only the whole disks
// behind them (MountedVolume::disks) are listed: an unmounted device, a loop
// device nothing is mounted from, another account's drive and a
// device-mapper device (its disks carry its traffic) are not. A device that is not
// mounted but holds a mounted device-mapper device (LVM, LUKS) takes that
// device's volume; the root volume is named `startupName`, the name every
// screen gives the startup disk; a device-mapper device without a volume
// name by its own name.
struct Listing {
    QVariantList allDisksAndPartitions;
    QString startupDisk;   // the whole disk behind "/", empty when unknown
    // The "DeviceIdentifier" of every listed whole disk, in listing order.
    QStringList disks() const;
};
Listing diskListing(const QList<MountedVolume>& volumes, const QString& startupName,
                    const QString& sysBlock = QStringLiteral("/sys/block"));

} // namespace kv::DiskStats
