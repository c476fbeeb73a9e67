// Tests of the test runner itself (TestMain.cpp), run by CTest with the
// outcome each should have: every test of a suite in a process of its own,
// and a failing or crashing test failing its suite.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <csignal>

namespace {

int touched = 0;   // set by each test: a second test in the same process sees it

TEST(RunnerProbe, FirstSeesAFreshProcess)
{
    EXPECT_EQ(touched, 0);
    touched = 1;
}

TEST(RunnerProbe, SecondSeesAFreshProcess)
{
    EXPECT_EQ(touched, 0);
    touched = 2;
}

TEST(RunnerProbe, FailsWhenAsked)
{
    EXPECT_FALSE(qEnvironmentVariableIsSet("KV_PROBE_FAIL"));
}

TEST(RunnerProbe, CrashesWhenAsked)
{
    if (qEnvironmentVariableIsSet("KV_PROBE_CRASH"))
        std::raise(SIGSEGV);
}

} // namespace
