#include "Platform/LiveStats.h"

#include <gtest/gtest.h>

using namespace kv::LiveStats;

TEST(LiveStats, MemoryInUseIsTotalMinusAvailable)
{
    const QByteArray text = "MemTotal:       32000000 kB\nMemFree:         1000000 kB\n"
                            "MemAvailable:   20000000 kB\nBuffers:           14764 kB\n";
    const auto mem = parseMemInfo(text);
    ASSERT_TRUE(mem);
    EXPECT_EQ(mem->totalBytes, 32'768'000'000);
    EXPECT_EQ(mem->usedBytes, 12'288'000'000);

    // Without MemAvailable (old kernels) MemFree is the best figure there is.
    const auto old = parseMemInfo("MemTotal: 1000 kB\nMemFree: 250 kB\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->usedBytes, 750 * 1024);

    EXPECT_FALSE(parseMemInfo("garbage\n"));
    EXPECT_TRUE(readMemory().has_value());
}

TEST(LiveStats, LoadIsMeasuredBetweenTwoSamplesPerProcessor)
{
    // user nice system idle iowait irq softirq steal
    const QByteArray before = "cpu  10 0 10 100 0 0 0 0\n"
                              "cpu0 100 0 100 1000 0 0 0 0\n"
                              "cpu1 500 0 0 500 0 0 0 0\n"
                              "intr 123\n";
    const QByteArray after = "cpu  10 0 10 100 0 0 0 0\n"
                             "cpu0 130 0 120 1050 0 0 0 0\n"   // 50 busy of 100
                             "cpu1 500 0 0 500 0 0 0 0\n";     // no ticks: still divides
    const auto a = parseProcStat(before);
    const auto b = parseProcStat(after);
    ASSERT_EQ(a.size(), 2);
    EXPECT_DOUBLE_EQ(loadBetween(a, b), 25.0);
    // The cumulative counters since boot would say 30% for cpu0; the
    // sample-to-sample figure must not.
    EXPECT_DOUBLE_EQ(loadBetween(a, a), 0.0);
    // A processor that came or went makes the samples incomparable.
    EXPECT_DOUBLE_EQ(loadBetween(a, b.mid(0, 1)), 0.0);
    // iowait counts as idle, irq and steal as busy.
    const auto c = parseProcStat("cpu0 0 0 0 0 0 0 0 0\n");
    const auto d = parseProcStat("cpu0 0 0 0 60 20 10 0 10\n");
    EXPECT_DOUBLE_EQ(loadBetween(c, d), 20.0);
    // iowait going backwards leaves a fully busy processor at 100%, not above.
    const auto e = parseProcStat("cpu0 100 0 0 50 30 0 0 0\n");
    const auto f = parseProcStat("cpu0 110 0 0 50 25 0 0 0\n");
    EXPECT_DOUBLE_EQ(loadBetween(e, f), 100.0);
}

TEST(LiveStats, UptimeAndLoadTexts)
{
    const struct { qint64 secs; const char* text; } cases[] = {
        {0, "0h"}, {3599, "0h"}, {3600, "1h"}, {5 * 3600, "5h"}, {86399, "23h"},
        {86400, "1d 0h"}, {302400, "3d 12h"}, {10 * 86400 + 3 * 3600 + 59, "10d 3h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uptimeText(c.secs), QString::fromLatin1(c.text)) << c.secs;
    EXPECT_EQ(parseUptime("302400.97 1000.00\n"), 302400);
    EXPECT_FALSE(parseUptime("x"));
    EXPECT_EQ(loadText(37.8), "37%");
    EXPECT_EQ(loadText(0), "0%");
    EXPECT_EQ(loadText(99.99), "99%");
}
