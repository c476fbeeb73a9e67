#include "support/MountIsolation.h"
#include "support/TempHome.h"

#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fnmatch.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "support/QmlTestMain.h"

namespace {

// Whether a test's full name passes a --gtest_filter value: globs separated
// by ':', those after a '-' leaving tests out.
bool passesFilter(const std::string& name, const std::string& filter)
{
    const auto anyMatches = [&](const std::string& globs) {
        std::size_t from = 0;
        while (from <= globs.size()) {
            const std::size_t end = std::min(globs.find(':', from), globs.size());
            const std::string glob = globs.substr(from, end - from);
            if (!glob.empty() && ::fnmatch(glob.c_str(), name.c_str(), 0) == 0)
                return true;
            from = end + 1;
        }
        return false;
    };
    const std::size_t dash = filter.find('-');
    const std::string in = dash == std::string::npos ? filter : filter.substr(0, dash);
    const std::string out = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    return anyMatches(in.empty() ? std::string("*") : in) && !anyMatches(out);
}

std::vector<std::string> selectedTests()
{
    const std::string filter = GTEST_FLAG_GET(filter);
    const bool withDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
    std::vector<std::string> names;
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            const std::string name = std::string(suite.name()) + "." + info.name();
            const bool disabled = std::string(suite.name()).rfind("DISABLED_", 0) == 0
                                  || std::string(info.name()).rfind("DISABLED_", 0) == 0;
            if ((withDisabled || !disabled) && passesFilter(name, filter))
                names.push_back(name);
        }
    }
    return names;
}

// One test in the process as it stands: HOME and the XDG folders inside a
// temporary folder, so nothing can reach the real home, and only its own
// drives in sight (MountIsolation.h); fixtures may nest their own homes.
int runHere(int argc, char** argv)
{
    kvtest::isolateMounts();
    kvtest::TempHome home;
    QGuiApplication app(argc, argv);
    // A binary of window tests sets up the application's style and renderer
    // and the views' interpreter (QmlTestMain.cpp).
    if (kvtest::prepareQmlApplication)
        kvtest::prepareQmlApplication();
    // Work a test left running ends as the application object begins to go,
    // as it does when the application quits (Platform/Background.h).
    return RUN_ALL_TESTS();
}

// Several tests: each in a process of its own, forked from this one before
// it has made anything but the test list, so every test starts as it would
// alone while the shared libraries are loaded and bound only once. (A new
// process per test spent most of a suite's time in the dynamic loader.)
int runEachInAChild(const std::vector<std::string>& names, int argc, char** argv)
{
    // What every child would load again, loaded once: the locale and the
    // platform plugin's library (a child's own load finds it there).
    std::setlocale(LC_ALL, "");
    const QString platform = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libq")
                             + qEnvironmentVariable("QT_QPA_PLATFORM") + QStringLiteral(".so");
    ::dlopen(QFile::encodeName(platform).constData(), RTLD_NOW);
    std::vector<std::string> failed;
    for (const std::string& name : names) {
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("fork");
            return 1;
        }
        if (child == 0) {
            // Goes with the runner, should CTest stop it for its time.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() == 1)
                ::_exit(1);
            GTEST_FLAG_SET(filter, name);
            int result = runHere(argc, argv);
            // A name the filter syntax reads otherwise must not pass unrun.
            if (testing::UnitTest::GetInstance()->test_to_run_count() != 1) {
                std::fprintf(stderr, "%s: the filter of its name ran %d tests\n", name.c_str(),
                             testing::UnitTest::GetInstance()->test_to_run_count());
                result = 1;
            }
#ifdef __SANITIZE_ADDRESS__
            std::exit(result);   // a leak check, when asked for, runs at exit
#else
            // The test and its application object are gone; the libraries'
            // own clean-up at exit (a good part of a short test's time) is
            // left to the runner.
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(result);
#endif
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failed.push_back(name);
            if (WIFSIGNALED(status))
                std::printf("%s ended by signal %d\n", name.c_str(), WTERMSIG(status));
        }
    }
    std::printf("\n%zu of %zu tests passed, each in a process of its own\n", names.size() - failed.size(),
                names.size());
    for (const std::string& name : failed)
        std::printf("[  FAILED  ] %s\n", name.c_str());
    return failed.empty() ? 0 : 1;
}

// An entry that CTest gave a core of its own (kv_add_test's ONE_CORE, with
// the resource file of scripts/test.sh: "id:<cpu>,slots:1") runs there
// alone, with every thread and process it starts. Window tests are most of
// the run's processor time, and much of their kernel's share went to
// changes of their memory maps that every other core running one of their
// threads had to take in, waiting on each other (docs/performance.md).
void runOnTheCoreCTestGave()
{
    if (qEnvironmentVariableIntValue("CTEST_RESOURCE_GROUP_COUNT") < 1)
        return;
    const QByteArray given = qgetenv("CTEST_RESOURCE_GROUP_0_CORES");
    const QByteArray id = given.startsWith("id:") ? given.mid(3, given.indexOf(',') - 3) : QByteArray();
    bool ok = false;
    const int cpu = id.toInt(&ok);
    if (!ok || cpu < 0 || cpu >= CPU_SETSIZE) {
        std::fprintf(stderr, "CTest gave no core this runner understands: %s\n", given.constData());
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0)
        std::perror("sched_setaffinity");
}

} // namespace

// CTest names a suite or a single test; `KV_TEST_ONE_PROCESS` set runs all
// selected tests in this process (for a debugger).
int main(int argc, char** argv)
{
    runOnTheCoreCTestGave();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) && !qEnvironmentVariableIsSet("KV_TEST_ONE_PROCESS")) {
        const std::vector<std::string> names = selectedTests();
        if (names.size() > 1)
            return runEachInAChild(names, argc, argv);
    }
    return runHere(argc, argv);
}
