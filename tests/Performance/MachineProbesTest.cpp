/*
 * Feeds fixed /proc and /sys text to the probes and checks the figures they work out, so the
 * results do not depend on the machine running the tests. Parsers that take bytes get literals.
 * Probes that read a directory get a temporary tree filled through the write helper, with its path
 * passed in place of the real root. Each test builds its own input, so no state passes between
 * them.
 */
#include "Platform/LiveStats.h"
#include "Platform/MachineProbes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Missing parent directories are made first, so a test can name a nested path directly. The ASSERT
// leaves only this helper: a failed open marks the test as failed, but the caller carries on. The
// file is closed on return, so its text is on disk before a probe reads it.
void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(ProcessorLoad, TotalLineAndBusyShareAcrossAReset)
{
    // The total line gains 300 user, 100 system and 400 idle ticks between the samples, which
    // gives 400 busy out of 800.
    const QByteArray a = "cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 50 0 50 350 50 0 0 0 0 0\ncpu1 50 0 50 350 50 0 0 0 0 0\n";
    const QByteArray b = "cpu  400 0 200 1100 100 0 0 0 0 0\ncpu0 350 0 100 350 50 0 0 0 0 0\ncpu1 50 0 100 750 50 0 0 0 0 0\n";
    const auto ta = LiveStats::parseProcStatTotal(a);
    const auto tb = LiveStats::parseProcStatTotal(b);
    ASSERT_TRUE(ta && tb);
    // 400 busy ticks of 800: half the machine.
    EXPECT_NEAR(*LiveStats::busyPercent(*ta, *tb), 50.0, 1e-9);
    const auto cores = LiveStats::parseProcStat(b);
    // The summary line is not counted as a core. Core 0 gains 300 user and 50 system ticks while
    // its idle count stays at 350, hence 100 percent.
    ASSERT_EQ(cores.size(), 2);
    EXPECT_NEAR(*LiveStats::busyPercent(LiveStats::parseProcStat(a)[0], cores[0]), 100.0, 1e-9);
    // Counters that went back (a reset) or no time passed: no figure at all.
    EXPECT_FALSE(LiveStats::busyPercent(*tb, *ta));
    // Two equal samples have a tick difference of zero, which leaves nothing to divide by.
    EXPECT_FALSE(LiveStats::busyPercent(*ta, *ta));
    EXPECT_FALSE(LiveStats::parseProcStatTotal("cpu0 1 2 3 4\n"));
}

TEST(MemoryFigures, SplitUsedIntoAppWiredCompressedAsFreeCountsIt)
{
    const QByteArray meminfo =
        "MemTotal:       16000000 kB\nMemFree:         2000000 kB\nMemAvailable:    6000000 kB\n"
        "Unevictable:       10000 kB\nSUnreclaim:       300000 kB\nKernelStack:       20000 kB\n"
        "PageTables:       70000 kB\nZswap:             100000 kB\n";
    // The text is in kB but the second argument is in bytes. Wired is 10000 + 300000 + 20000 +
    // 70000 = 400000 kB, compressed is the 100000 kB of Zswap plus the 50000 kB passed in, and app
    // is the 9450000 kB left of used.
    const auto m = MachineProbes::parseMemoryFigures(meminfo, 50000 * 1024);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->total, 16000000LL * 1024);
    EXPECT_EQ(m->used, 10000000LL * 1024);   // total - available, as `free` says
    EXPECT_EQ(m->wired, 400000LL * 1024);
    EXPECT_EQ(m->compressed, 150000LL * 1024);
    EXPECT_EQ(m->app + m->wired + m->compressed, m->used);

    // Without MemAvailable, MemFree stands in; kernel figures larger than
    // "used" are capped so no part goes negative.
    const auto old = MachineProbes::parseMemoryFigures("MemTotal: 1000 kB\nMemFree: 900 kB\nSUnreclaim: 500 kB\n", 0);
    ASSERT_TRUE(old);
    // Used is 1000 - 900 = 100 kB, so the 500 kB of SUnreclaim is cut to 100 and nothing remains
    // for app.
    EXPECT_EQ(old->used, 100 * 1024);
    EXPECT_EQ(old->wired, 100 * 1024);
    EXPECT_EQ(old->app, 0);
    EXPECT_FALSE(MachineProbes::parseMemoryFigures("MemFree: 1 kB\n", 0));
}

TEST(MemoryFigures, Zram)
{
    QTemporaryDir dir;
    // The third column, the memory the device really takes up, is the one summed. The second
    // device stores no data and still counts with 4096, and the sda entry has no mm_stat to read.
    write(dir.filePath("zram0/mm_stat"), "4096 1024 8192 0 8192 0 0 0\n");
    write(dir.filePath("zram1/mm_stat"), "0 0 4096 0 0 0 0 0\n");
    write(dir.filePath("sda/size"), "100\n");
    EXPECT_EQ(MachineProbes::readZramBytes(dir.path()), 8192 + 4096);
}

TEST(PowerSupply, DischargingNeverReadsAsCharging)
{
    struct Case {
        const char* name;
        const char* status;
        bool mains;
        bool charging;
    } cases[] = {
        {"discharging", "Discharging", false, false},
        {"discharging with a dead charger online", "Discharging", true, false},
        {"charging", "Charging", true, true},
        {"full on mains", "Full", true, true},
        {"not charging on mains (charge limit)", "Not charging", true, true},
        {"full on battery", "Full", false, false},
    };
    // The battery's own status outranks the charger: "Discharging" with mains online is still not
    // charging, while "Full" depends on whether mains is online.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        write(dir.filePath("BAT0/type"), "Battery\n");
        write(dir.filePath("BAT0/status"), QByteArray(c.status) + "\n");
        write(dir.filePath("BAT0/capacity"), "85\n");
        write(dir.filePath("AC/type"), "Mains\n");
        write(dir.filePath("AC/online"), c.mains ? "1\n" : "0\n");
        // A wireless mouse's battery is the mouse's, not the machine's.
        write(dir.filePath("hidpp_battery_0/type"), "Battery\n");
        // The scope marks this as a peripheral's battery. If it were taken for the machine's, its
        // 5 percent and "Charging" would upset the expected 85 and the discharging cases.
        write(dir.filePath("hidpp_battery_0/scope"), "Device\n");
        write(dir.filePath("hidpp_battery_0/status"), "Charging\n");
        write(dir.filePath("hidpp_battery_0/capacity"), "5\n");
        const MachineProbes::PowerState s = MachineProbes::readPowerState(dir.path());
        EXPECT_TRUE(s.hasBattery) << c.name;
        EXPECT_EQ(s.percentage, 85) << c.name;
        EXPECT_EQ(s.isCharging, c.charging) << c.name;
    }
    // With no battery at all, mains power alone must not read as charging.
    QTemporaryDir desktop;
    write(desktop.filePath("AC/type"), "Mains\n");
    write(desktop.filePath("AC/online"), "1\n");
    const MachineProbes::PowerState d = MachineProbes::readPowerState(desktop.path());
    EXPECT_FALSE(d.hasBattery);
    EXPECT_FALSE(d.isCharging);
    EXPECT_TRUE(d.onMains);
}

TEST(ProcessCount, CountsNumericEntriesOnly)
{
    QTemporaryDir dir;
    for (const char* n : {"1", "42", "1337", "self", "sys", "acpi"})
        QDir(dir.path()).mkdir(QString::fromLatin1(n));
    EXPECT_EQ(MachineProbes::processCount(dir.path()), 3);
}

TEST(GraphicsLoad, OnlyWhereTheDriverOffersIt)
{
    QTemporaryDir dir;
    // Only card0 has the busy file. card1 shows a device without one, and the connector entry
    // shares the card0 prefix without being a card.
    write(dir.filePath("card0/device/gpu_busy_percent"), "37\n");
    write(dir.filePath("card1/device/vendor"), "0x8086\n");
    write(dir.filePath("card0-HDMI-A-1/status"), "connected\n");
    const QStringList files = MachineProbes::gpuBusyFiles(dir.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(*MachineProbes::readGpuBusy(files), 37.0);
    // With no files the result is empty rather than 0, which would look like an idle card.
    EXPECT_FALSE(MachineProbes::readGpuBusy({}));
}
