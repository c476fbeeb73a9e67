#include "Performance/DiskPerformanceService.h"
#include "Platform/DiskStats.h"
#include "Platform/Volumes.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kv;

TEST(DiskStats, WholeNamesDecidePartitions)
{
    const struct { const char* part; const char* disk; bool is; } cases[] = {
        {"sda1", "sda", true},     {"sda10", "sda", true},      {"sda10", "sda1", false},
        {"sdab1", "sda", false},   {"nvme0n1p1", "nvme0n1", true}, {"nvme0n10", "nvme0n1", false},
        {"nvme0n1", "nvme0n1", false}, {"mmcblk0p2", "mmcblk0", true}, {"disk0s1", "disk0", true},
        {"disk10s1", "disk1", false},  {"sda", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiskStats::isPartitionOf(QString::fromLatin1(c.part), QString::fromLatin1(c.disk)), c.is)
            << c.part << " of " << c.disk;
}

TEST(DiskStats, RatesPerWholeDiskAcrossACounterReset)
{
    const QByteArray first =
        " 259       0 nvme0n1 1000 0 80000 0 500 0 40000 0 0 0 0 0 0 0 0 0 0\n"
        " 259       1 nvme0n1p1 900 0 70000 0 400 0 30000 0 0 0 0 0 0 0 0 0 0\n"
        "   8       0 sda 10 0 100 0 0 0 0 0 0 0 0\n"
        " 253       0 dm-0 5 0 10 0 5 0 10 0 0 0 0\n"
        "garbage line\n";
    const QByteArray second =
        " 259       0 nvme0n1 1100 0 90000 0 600 0 50000 0 0 0 0 0 0 0 0 0 0\n"
        " 259       1 nvme0n1p1 1000 0 80000 0 500 0 40000 0 0 0 0 0 0 0 0 0 0\n"
        "   8       0 sda 2 0 16 0 0 0 0 0 0 0 0\n";   // sda re-attached: counters start again
    const QList<DiskStats::Counters> a = DiskStats::parse(first);
    ASSERT_EQ(a.size(), 4);
    EXPECT_EQ(a[0].sectors, 120000u);
    EXPECT_EQ(a[0].transfers, 1500u);
    const QList<DiskStats::Rate> r = DiskStats::ratesBetween(a, DiskStats::parse(second), 2.0, {"nvme0n1", "sda", "dm-0"});
    ASSERT_EQ(r.size(), 2);   // dm-0 went away: left out
    EXPECT_EQ(r[0].name, "nvme0n1");
    // 20000 sectors of 512 bytes in 2 s; partitions are not added again.
    EXPECT_DOUBLE_EQ(r[0].bytesPerSecond, 20000 * 512 / 2.0);
    EXPECT_DOUBLE_EQ(r[0].transfersPerSecond, 100);
    EXPECT_EQ(r[1].name, "sda");
    EXPECT_EQ(r[1].bytesPerSecond, 0);   // never a huge or negative figure
}

TEST(DiskPerformance, ReadsTheOtherSystemsReportAndNamesDisks)
{
    QStringList headers;
    QHash<QString, DiskMapEntry> map;
    map.insert("disk0s1", DiskMapEntry{"Macintosh HD", true});
    map.insert("disk10s1", DiskMapEntry{"Backup", false});
    const auto disks = DiskPerformanceService::parseIostatOutput(
        "              disk0               disk4\n    KB/t  tps  MB/s     KB/t  tps  MB/s\n   18.08   21  0.37     0.00    0  0.00\n",
        headers, map, QString());
    ASSERT_TRUE(disks);
    ASSERT_EQ(disks->size(), 2);
    EXPECT_EQ((*disks)[0].name, "Macintosh HD");   // by its partition
    EXPECT_TRUE((*disks)[0].isStartup);
    EXPECT_EQ((*disks)[0].bsdName, "disk0");
    EXPECT_DOUBLE_EQ((*disks)[0].readSpeed, 0.37 * 1048576);
    EXPECT_EQ((*disks)[1].name, "disk4");
    EXPECT_EQ((*disks)[1].readSpeed, 0);
    EXPECT_EQ((*disks)[1].writeSpeed, 0);

    // disk1 is not named after disk10's partition; with an empty map disk0 is the system disk.
    EXPECT_EQ(DiskPerformanceService::resolveName("disk1", map, QString()).name, "disk1");
    EXPECT_EQ(DiskPerformanceService::resolveName("disk0", {}, QString()).name, "System Disk");
    EXPECT_EQ(DiskPerformanceService::resolveName("nvme0n1", {}, "nvme0n1").name, "System Disk");

    // Too few values, a value that is no number, and a data line in a later chunk.
    EXPECT_FALSE(DiskPerformanceService::parseIostatOutput("1.0 2 3.0 4.0 5\n", headers, map, QString()));
    const auto bad = DiskPerformanceService::parseIostatOutput("1 2 x 1 2 0.5\n", headers, map, QString());
    ASSERT_TRUE(bad);
    EXPECT_EQ((*bad)[0].readSpeed, 0);
    EXPECT_DOUBLE_EQ((*bad)[1].readSpeed, 0.5 * 1048576);
    QStringList none;
    EXPECT_FALSE(DiskPerformanceService::parseIostatOutput("18.08 21 0.37\n", none, map, QString()));
}

TEST(DiskPerformance, LinuxProducerRoundTripsThroughTheReport)
{
    const QList<DiskStats::Rate> rates{{"nvme0n1", 250.0 * 1048576, 800}, {"sda", 1500, 3}};
    QStringList headers;
    QHash<QString, DiskMapEntry> map;
    map.insert("nvme0n1p2", DiskMapEntry{"Debian", true});
    const auto disks = DiskPerformanceService::parseIostatOutput(QString::fromUtf8(DiskStats::iostatText(rates)), headers,
                                                                 map, "nvme0n1");
    ASSERT_TRUE(disks);
    ASSERT_EQ(disks->size(), 2);
    EXPECT_EQ(headers, QStringList({"nvme0n1", "sda"}));
    EXPECT_EQ((*disks)[0].name, "Debian");
    EXPECT_NEAR((*disks)[0].readSpeed, 250.0 * 1048576, 1.0);
    // Slow disks keep their figure instead of rounding to nothing.
    EXPECT_NEAR((*disks)[1].readSpeed, 1500, 1.0);

    DiskPerformanceService service;
    QSignalSpy spy(&service, &DiskPerformanceService::diskMetricsChanged);
    service.parseChunk(QString::fromUtf8(DiskStats::iostatText(rates)));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(service.diskMetrics().size(), 2);
    service.parseChunk("   KB/t  tps  MB/s\n");   // the title line changes nothing
    EXPECT_EQ(spy.count(), 1);
}

TEST(DiskPerformance, DiskutilListing)
{
    const QByteArray plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>AllDisks</key><array><string>disk0</string></array>
<key>AllDisksAndPartitions</key><array>
 <dict><key>Content</key><string>GUID_partition_scheme</string><key>DeviceIdentifier</key><string>disk0</string>
  <key>Partitions</key><array>
   <dict><key>DeviceIdentifier</key><string>disk0s1</string><key>VolumeName</key><string>EFI</string></dict>
   <dict><key>DeviceIdentifier</key><string>disk0s2</string><key>VolumeName</key><string>Macintosh HD</string><key>MountPoint</key><string>/</string><key>Size</key><integer>1000</integer></dict>
   <dict><key>DeviceIdentifier</key><string>disk0s3</string><key>VolumeName</key><string></string></dict>
  </array></dict>
 <dict><key>DeviceIdentifier</key><string>disk4</string><key>VolumeName</key><string>Photos</string><key>MountPoint</key><string>/Volumes/Photos</string></dict>
</array></dict></plist>)";
    const auto all = DiskPerformanceService::parseDiskutilPlist(plist);
    ASSERT_TRUE(all);
    const auto map = DiskPerformanceService::buildDiskMap(*all);
    EXPECT_EQ(map.size(), 3);   // the nameless partition is left out
    EXPECT_TRUE(map.value("disk0s2").isStartup);
    EXPECT_FALSE(map.value("disk0s1").isStartup);
    EXPECT_EQ(map.value("disk4").name, "Photos");
    // The startup volume wins among a disk's partitions, whatever the order.
    EXPECT_EQ(DiskPerformanceService::resolveName("disk0", map, QString()).name, "Macintosh HD");

    EXPECT_FALSE(DiskPerformanceService::parseDiskutilPlist("not a plist"));
    EXPECT_FALSE(DiskPerformanceService::parseDiskutilPlist("<plist><array/></plist>"));
    EXPECT_FALSE(DiskPerformanceService::parseDiskutilPlist("<plist><dict><key>AllDisksAndPartitions</key><string>x</string></dict></plist>"));
}

// The disk-activity list shows the disks that hold what this user sees: the
// startup disk and the user's own drives, by the names the rest of the
// application gives them. Loop devices nothing is mounted from, a disk that
// is not mounted and another account's drive (not among the user's volumes)
// stay out, though /sys/block and the counters name them all.
TEST(DiskPerformance, ListsTheDisksOfTheUsersVolumesByTheirNames)
{
    kvtest::TempHome home;
    const QString sysBlock = home.mkdir("sys/block");
    const auto disk = [&](const QString& name, const QStringList& partitions = {}) {
        home.writeFile("sys/block/" + name + "/size", QByteArray("2048\n"));
        for (const QString& p : partitions)
            home.writeFile("sys/block/" + name + "/" + p + "/size", QByteArray("1024\n"));
    };
    disk("nvme0n1", {"nvme0n1p1", "nvme0n1p2"});   // the startup disk
    disk("sda", {"sda1"});                         // the user's stick
    disk("sdb", {"sdb1"});                         // mounted for another account
    disk("sdc", {"sdc1"});                         // attached, not mounted
    disk("sdd", {"sdd1"});                         // the user's LUKS drive, opened as dm-0
    home.writeFile("sys/block/sdd/sdd1/holders/dm-0/.keep", QByteArray());
    disk("dm-0");
    home.writeFile("sys/block/dm-0/dm/name", QByteArray("luks-vault\n"));
    QByteArray stats;
    const auto counters = [&](int step) {
        QByteArray text;
        QStringList names{"nvme0n1", "nvme0n1p1", "nvme0n1p2", "sda", "sda1", "sdb", "sdb1", "sdc", "sdc1", "sdd", "sdd1", "dm-0"};
        for (int i = 0; i < 15; ++i) {
            disk(QStringLiteral("loop%1").arg(i));
            names << QStringLiteral("loop%1").arg(i);
        }
        for (const QString& n : names)
            text += QStringLiteral(" 8 0 %1 %2 0 %3 0 0 0 0 0 0 0 0\n").arg(n).arg(10 * step).arg(2048 * step).toUtf8();
        return text;
    };
    stats = counters(1);

    const auto volume = [](const QString& name, const QString& mountPoint, const QString& device, const QStringList& disks) {
        kv::MountedVolume v;
        v.name = name;
        v.mountPoint = mountPoint;
        v.device = device;
        v.disks = disks;
        v.isRoot = mountPoint == "/";
        return v;
    };
    // What Volumes::mounted() gives this user: another account's drive is
    // not among them.
    const QList<kv::MountedVolume> volumes{
        volume("/", "/", "/dev/nvme0n1p2", {"nvme0n1"}),
        volume("KV Stick", "/media/me/KV Stick", "/dev/sda1", {"sda"}),
        volume("Vault", "/media/me/Vault", "/dev/dm-0", {"sdd"}),
    };
    DiskPerformanceService::Sources sources{[&] { return stats; },
                                            [&] { return DiskStats::diskListing(volumes, "KV Startup", sysBlock); }};
    DiskPerformanceService service(sources);
    service.startMonitoring();
    stats = counters(2);
    service.tick();
    service.stopMonitoring();

    QStringList shown;
    for (const DiskPerformanceInfo& d : service.diskMetrics())
        shown << d.bsdName + "=" + d.name + (d.isStartup ? " (startup)" : "");
    EXPECT_EQ(shown, QStringList({"nvme0n1=KV Startup (startup)", "sda=KV Stick", "sdd=Vault"}));
}
