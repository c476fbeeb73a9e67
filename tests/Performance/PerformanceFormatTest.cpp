/*
 * Pins the plain functions behind the performance screen: figures go in, and alerts, texts, colour
 * names, symbol names or levels come out. The tests need no window, sensor or network, because
 * every input is a literal, including the ping reports. Most cases sit on or just beside a
 * boundary, so changing a comparison from inclusive to exclusive, or truncation to rounding, fails
 * here. The expected strings are exact, so rewording a text means changing it here too.
 */
#include "Performance/PerformanceFormat.h"
#include "Format/ByteFormat.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace kv;
using namespace kv::Perf;

TEST(HealthAlerts, ThresholdsIncludeEqualityAndKeepTheirOrderAndTexts)
{
    // The order is processor, memory, free disk space. The first two alert at or above their
    // threshold, the disk at or below its own, which is why 10.01 further down stays quiet.
    const Thresholds t{80, 85, 10};
    // Every figure exactly at its threshold: all three, in order.
    const QList<HealthAlert> all = activeAlerts(80.0, 85.0, 10.0, t);
    // This stops the test on a short list, since the lines below index up to all[2].
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].type, HealthAlertType::cpu);
    EXPECT_EQ(all[0].title, "High CPU Usage");
    EXPECT_EQ(all[0].value, "80%");
    EXPECT_EQ(all[0].suggestion, "Close resource-heavy apps");
    EXPECT_EQ(all[0].icon, "cpu");
    EXPECT_EQ(all[0].color, "red");
    EXPECT_EQ(all[1].title, "High RAM Usage");
    EXPECT_EQ(all[1].value, "85%");
    EXPECT_EQ(all[1].suggestion, "Close unused apps or restart");
    EXPECT_EQ(all[1].color, "orange");
    EXPECT_EQ(all[2].title, "Low Disk Space");
    EXPECT_EQ(all[2].value, "10% free");
    EXPECT_EQ(all[2].suggestion, "Free up space using Cleanup");
    EXPECT_EQ(all[2].icon, "internaldrive");

    // Just below (above for disk): none.
    EXPECT_TRUE(activeAlerts(79.99, 84.99, 10.01, t).isEmpty());
    // The value drops the fraction: 55.7 at a threshold of 50 reads 55%.
    EXPECT_EQ(activeAlerts(55.7, 0, 0, Thresholds{50, 85, 10}).value(0).value, "55%");
    // No free-space figure yet (0) raises nothing; a processor figure that
    // could not be measured raises nothing either.
    EXPECT_TRUE(activeAlerts(std::nullopt, 0, 0, Thresholds{0, 100, 30}).isEmpty());
    // Every evaluation makes new identities.
    EXPECT_NE(activeAlerts(90.0, 0, 0, t)[0].id, activeAlerts(90.0, 0, 0, t)[0].id);
}

TEST(StatusTexts, Uptime)
{
    // Days appear only from 25 hours: 89999 s is still 24h 59m, while 90000 s is 1d 1h. From there
    // minutes are dropped: 200000 s is 2 days (172800) plus 27200 s, which reads 7h.
    const struct { qint64 s; const char* text; } cases[] = {
        {0, "0m"}, {59, "0m"}, {3599, "59m"}, {3600, "1h 0m"}, {86400 + 1800, "24h 30m"},
        {89999, "24h 59m"}, {90000, "1d 1h"}, {200000, "2d 7h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uptimeText(c.s), QString::fromUtf8(c.text)) << c.s;
}

TEST(StatusTexts, BatterySymbolAndColour)
{
    // Each bound belongs to the lower symbol: 76 is the first full one, and 75, 50, 25 and 10
    // already take the next symbol down.
    const struct { int p; const char* icon; } icons[] = {
        {76, "battery.100"}, {75, "battery.75"}, {51, "battery.75"}, {50, "battery.50"}, {26, "battery.50"},
        {25, "battery.25"}, {11, "battery.25"}, {10, "battery.0"}, {0, "battery.0"},
    };
    for (const auto& c : icons)
        EXPECT_EQ(batteryIcon(c.p), QString::fromLatin1(c.icon)) << c.p;
    EXPECT_EQ(batteryColor(21, false), "green");
    EXPECT_EQ(batteryColor(20, false), "orange");
    EXPECT_EQ(batteryColor(11, false), "orange");
    EXPECT_EQ(batteryColor(10, false), "red");
    // The flag overrides the level: 5 would be red without it.
    EXPECT_EQ(batteryColor(5, true), "green");
}

TEST(CardTexts, ProcessorColourPercentAndSpeed)
{
    // Here a bound belongs to the higher colour, the reverse of the battery's: exactly 50 is
    // orange and exactly 80 is red.
    EXPECT_EQ(cpuColor(49.99), "green");
    EXPECT_EQ(cpuColor(50), "orange");
    EXPECT_EQ(cpuColor(79.99), "orange");
    EXPECT_EQ(cpuColor(80), "red");
    EXPECT_EQ(percentText(59.9), "59%");
    EXPECT_EQ(formatSpeed(1023), "1023 B/s");
    EXPECT_EQ(formatSpeed(1024), "1.0 KB/s");
    // 0.37 * 1048576 is 387973.12 bytes, and divided by 1024 that is 378.88, rounded to one
    // decimal.
    EXPECT_EQ(formatSpeed(0.37 * 1048576), "378.9 KB/s");
    EXPECT_EQ(formatSpeed(1048576), "1.0 MB/s");
    EXPECT_EQ(formatSpeed(0), "0 B/s");
}

TEST(CardTexts, ProcessMemoryInTheMemoryCountStyle)
{
    EXPECT_EQ(ByteFormat::memory(1048576LL * 1024), "1 GB");   // 1,048,576 KiB resident
    EXPECT_EQ(ByteFormat::memory(1536LL * 1024 * 1024), "1.5 GB");
    EXPECT_EQ(ByteFormat::memory(512 * 1024), "512 KB");
    // This style counts in powers of ten, whereas the memory style above needs 1,073,741,824 bytes
    // for 1 GB.
    EXPECT_EQ(ByteFormat::file(1'000'000'000), "1 GB");   // the file style is unchanged
}

TEST(CardTexts, TemperatureLevels)
{
    EXPECT_EQ(statusForCPU(49.99), TemperatureStatus::cool);
    EXPECT_EQ(statusForCPU(50), TemperatureStatus::normal);
    EXPECT_EQ(statusForCPU(85), TemperatureStatus::hot);
    EXPECT_EQ(statusForCPU(95), TemperatureStatus::critical);
    EXPECT_EQ(statusForSSD(69.9), TemperatureStatus::hot);
    // NaN compares false with every bound, so an unreadable figure must end at the most severe
    // level, not at cool.
    EXPECT_EQ(statusForGPU(std::nan("")), TemperatureStatus::critical);
    EXPECT_EQ(statusForGPU(44.9), TemperatureStatus::cool);
    // A half degree does not round up to 63.
    EXPECT_EQ(temperatureText(62.5), "62°C");
    EXPECT_EQ(statusLabel(statusForCPU(95.0)), "Critical");
    EXPECT_EQ(statusColor(statusForCPU(49.9)), "blue");
    EXPECT_EQ(pressureLabel(3), "Critical");
    EXPECT_EQ(pressureIcon(3), "flame.fill");
    // A level with no name of its own still gets a text.
    EXPECT_EQ(pressureLabel(7), "Unknown");
}

TEST(SpeedTest, Megabits)
{
    // Bytes become decimal megabits: 10,000,000 * 8 / 1,000,000 is 80, over 2 seconds 40.
    EXPECT_NEAR(megabitsPerSecond(10'000'000, 2.0), 40.0, 1e-9);
    EXPECT_NEAR(megabitsPerSecond(5'242'880, 1.0), 41.94304, 1e-9);
    // A zero duration gives 0 rather than a division by zero.
    EXPECT_EQ(megabitsPerSecond(100, 0), 0);
}

// Reports as this system's ping and the other system's print them.
TEST(Ping, ParsesLossAndAverageFromRealReports)
{
    // An empty optional means the report holds no such figure, which differs from zero: with 100%
    // loss the loss is known but there is no average. The average is the second of the
    // slash-separated times in both systems' forms.
    const struct {
        const char* name;
        const char* text;
        std::optional<double> loss, avg;
    } cases[] = {
        {"all replies",
         "PING 1.1.1.1 (1.1.1.1) 56(84) bytes of data.\n64 bytes from 1.1.1.1: icmp_seq=1 ttl=57 time=14.2 ms\n\n"
         "--- 1.1.1.1 ping statistics ---\n5 packets transmitted, 5 received, 0% packet loss, time 4006ms\n"
         "rtt min/avg/max/mdev = 13.912/14.903/16.020/0.743 ms\n",
         0.0, 14.903},
        {"some lost",
         "--- 1.1.1.1 ping statistics ---\n5 packets transmitted, 4 received, 20% packet loss, time 4011ms\n"
         "rtt min/avg/max/mdev = 10.100/12.500/15.000/1.900 ms\n",
         20.0, 12.5},
        {"no reply", "--- 1.1.1.1 ping statistics ---\n5 packets transmitted, 0 received, 100% packet loss, time 4093ms\n\n",
         100.0, std::nullopt},
        {"errors", "--- 10.0.0.9 ping statistics ---\n5 packets transmitted, 0 received, +5 errors, 100% packet loss, time 4080ms\npipe 4\n",
         100.0, std::nullopt},
        {"fractional loss", "3 packets transmitted, 2 received, 33.3333% packet loss, time 2003ms\n", 33.3333, std::nullopt},
        {"other system's form",
         "5 packets transmitted, 5 packets received, 0.0% packet loss\nround-trip min/avg/max/stddev = 9.1/11.0/13.2/1.4 ms\n",
         0.0, 11.0},
        {"nothing", "ping: connect: Network is unreachable\n", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const PingFigures f = parsePing(QString::fromUtf8(c.text));
        // Presence is compared first, so a missing figure fails here, and the guard below keeps an
        // empty optional from being dereferenced, as EXPECT lets the test run on.
        EXPECT_EQ(f.packetLoss.has_value(), c.loss.has_value()) << c.name;
        if (f.packetLoss && c.loss)
            EXPECT_NEAR(*f.packetLoss, *c.loss, 1e-9) << c.name;
        EXPECT_EQ(f.averageMs.has_value(), c.avg.has_value()) << c.name;
        if (f.averageMs && c.avg)
            EXPECT_NEAR(*f.averageMs, *c.avg, 1e-9) << c.name;
    }
}
