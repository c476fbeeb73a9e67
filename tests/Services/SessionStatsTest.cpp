/*
 * Checks the session counters, the milestone celebration driven by the bytes processed, and the
 * texts and ring values shown from them. Each fixture case records files into its own service and
 * reads the totals straight back. A celebration ends later, so the cases that look for its end run
 * the event loop with qWaitFor. The duration text and the card's values come from static
 * functions, so they are tested as plain tables.
 */
#include "App/SessionStatsCompactModel.h"
#include "Services/SessionStatsService.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SessionStatsTest : public ::testing::Test {
protected:
    kv::SessionStatsService stats;   // a session of the case's own
    // Three seconds outlast the direct checks of a case, so a celebration cannot end between a
    // record and its expectation. Cases that wait for the end set a shorter time first.
    void SetUp() override { stats.celebrationMs = 3000; }
};

TEST_F(SessionStatsTest, FreshSessionHasNoActivity)
{
    EXPECT_EQ(stats.filesDeleted(), 0);
    EXPECT_EQ(stats.bytesProcessed(), 0);
    EXPECT_FALSE(stats.hasActivity());
    EXPECT_EQ(stats.sessionDuration(), "just started");
}

TEST_F(SessionStatsTest, ZeroByteTrashCountsAsActivityWithoutCelebration)
{
    stats.recordFileTrashed(0);
    EXPECT_EQ(stats.filesDeleted(), 1);
    EXPECT_EQ(stats.bytesFreed(), 0);
    EXPECT_TRUE(stats.hasActivity());
    EXPECT_FALSE(stats.showCelebration());
}

TEST_F(SessionStatsTest, ReachingAMilestoneExactlyCelebratesIt)
{
    // 60 MB stays below the first step of 100 MB; another 40 MB lands on it exactly, so the
    // comparison has to include the step itself.
    stats.recordDeletion(60'000'000);
    EXPECT_FALSE(stats.showCelebration());
    stats.recordDeletion(40'000'000);
    EXPECT_TRUE(stats.showCelebration());
    EXPECT_EQ(stats.lastMilestone(), 100'000'000);
}

TEST_F(SessionStatsTest, AJumpCelebratesOnlyTheLargestMilestoneOnce)
{
    QSignalSpy spy(&stats, &kv::SessionStatsService::showCelebrationChanged);
    // 3 GB passes the 100 MB and 2 GB steps in one record. Only the larger is kept, and the signal
    // fires once instead of once per step.
    stats.recordDeletion(3'000'000'000);
    EXPECT_EQ(stats.lastMilestone(), 2'000'000'000);
    EXPECT_EQ(spy.count(), 1);
    stats.recordDeletion(1'900'000'000);   // 4.9 GB: nothing new
    EXPECT_EQ(stats.lastMilestone(), 2'000'000'000);
    stats.recordDeletion(100'000'000);     // 5.0 GB
    EXPECT_EQ(stats.lastMilestone(), 5'000'000'000);
}

TEST_F(SessionStatsTest, MovesThatFreeNothingStillCountTowardMilestones)
{
    // The flag decides whether the bytes count as freed. With false the 2 GB go to bytesProcessed
    // alone and still reach the 2 GB milestone.
    stats.recordFileMoved(2'000'000'000, false);
    EXPECT_EQ(stats.filesMoved(), 1);
    EXPECT_EQ(stats.bytesFreed(), 0);
    EXPECT_EQ(stats.bytesProcessed(), 2'000'000'000);
    EXPECT_EQ(stats.lastMilestone(), 2'000'000'000);
    stats.recordFileMoved(1'000, true);
    EXPECT_EQ(stats.bytesFreed(), 1'000);
}

TEST_F(SessionStatsTest, NoCelebrationBeyondTheLargestMilestone)
{
    stats.celebrationMs = 10;
    stats.recordDeletion(150'000'000'000);
    EXPECT_EQ(stats.lastMilestone(), 100'000'000'000);
    // The first celebration has to be over before the next record, or the flag would still be true
    // from it. The total then reaches 250 GB with no larger step to celebrate.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stats.showCelebration(); }, 20000));
    stats.recordDeletion(100'000'000'000);
    EXPECT_FALSE(stats.showCelebration());
}

TEST_F(SessionStatsTest, CelebrationEndsOnItsOwnScheduleEvenAfterAReset)
{
    stats.celebrationMs = 50;
    stats.recordDeletion(100'000'000);
    ASSERT_TRUE(stats.showCelebration());
    // Reset ends the celebration at once and forgets the milestone, so the next 500 MB celebrate
    // anew, and that second celebration must still end by itself.
    stats.resetSession();
    EXPECT_FALSE(stats.showCelebration());
    EXPECT_EQ(stats.lastMilestone(), 0);
    stats.recordDeletion(500'000'000);
    EXPECT_TRUE(stats.showCelebration());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stats.showCelebration(); }, 20000));
}

TEST(SessionDuration, Texts)
{
    // Durations are cut down, not rounded: 119 s is still "1 minute", and 3725 s (1 h 2 min 5 s)
    // gives "1h 2m".
    const struct { qint64 seconds; const char* text; } cases[] = {
        {0, "just started"}, {59, "just started"}, {60, "1 minute"},   {119, "1 minute"},
        {120, "2 minutes"},  {3599, "59 minutes"}, {3600, "1h 0m"},    {3725, "1h 2m"},
        {7500, "2h 5m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::SessionStatsService::durationText(c.seconds), QString(c.text)) << c.seconds;
}

TEST(SessionCard, RingStepsAndProgress)
{
    using M = kv::SessionStatsCompactModel;
    // Progress is measured from zero, not from the previous step: 1e9 of 5e9 is 0.2. A step
    // reached exactly moves on to the next one, and beyond the last step 12e9 / 10e9 = 1.2 is
    // capped at 1.0.
    const struct { double freed; double next; double progress; } cases[] = {
        {0, 100e6, 0.0},           {99'999'999, 100e6, 0.99999999}, {100e6, 500e6, 0.2},
        {250e6, 500e6, 0.5},       {1e9, 5e9, 0.2},                 {4'999'999'999, 5e9, 0.9999999998},
        {5e9, 10e9, 0.5},          {12e9, 10e9, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(M::nextMilestone(c.freed), c.next) << c.freed;
        EXPECT_NEAR(M::progress(c.freed), c.progress, 1e-9) << c.freed;
    }
}

TEST(SessionCard, TooltipUsesTheFormatterAndABullet)
{
    EXPECT_EQ(kv::SessionStatsCompactModel::tooltip(1'500'000, 3),
              QStringLiteral("Session: 1.5 MB freed \u2022 3 items processed"));
    EXPECT_EQ(kv::SessionStatsCompactModel::tooltip(0, 0), QStringLiteral("Session: Zero bytes freed \u2022 0 items processed"));
}

} // namespace
