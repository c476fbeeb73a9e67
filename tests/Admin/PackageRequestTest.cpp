#include "AdminTestSupport.h"
#include "PackageRequest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace PR = kv::PackageRequest;

// What dpkg-query lists: what is installed, in which states and for which
// architectures.
const char* const kListed =
    "sl\tall\tinstalled\n"
    "g++\tamd64\tinstalled\n"
    "libfoo1\tamd64\tinstalled\n"
    "libfoo1\ti386\tinstalled\n"
    "libbar1\ti386\thalf-configured\n"
    "oldtool\tamd64\tconfig-files\n"
    "gone\tamd64\tnot-installed\n"
    "broken line without tabs\n"
    "mount\tamd64\tinstalled\tno\trequired\t\n"
    "dpkg\tamd64\tinstalled\tyes\trequired\t\n"
    "coreutils\tamd64\tinstalled\tyes\t\t\n"
    "init\tamd64\tinstalled\t\timportant\tyes\n"
    "libtaken1\tamd64\tinstalled\tno\toptional\tno\n"
    "\n";

TEST(PackageRequest, ReadsTheInstalledPackagesOfDpkgsList)
{
    const std::vector<PR::Installed> pkgs = PR::installedPackages(kListed);
    std::vector<std::string> seen;
    for (const PR::Installed& p : pkgs)
        seen.push_back(p.name + ":" + p.architecture);
    EXPECT_EQ(seen, (std::vector<std::string>{"sl:all", "g++:amd64", "libfoo1:amd64", "libfoo1:i386", "libbar1:i386",
                                              "mount:amd64", "dpkg:amd64", "coreutils:amd64", "init:amd64",
                                              "libtaken1:amd64"}));
    std::vector<std::string> needed;
    for (const PR::Installed& p : pkgs)
        if (p.needed())
            needed.push_back(p.name);
    EXPECT_EQ(needed, (std::vector<std::string>{"mount", "dpkg", "coreutils", "init"}));
    EXPECT_TRUE(PR::installedPackages("").empty());
}

// What apt-get is asked to do for each request: a name is passed only when
// dpkg has it installed, and then with its architecture, so that apt-get
// reads it neither as a pattern nor as a request to install.
TEST(PackageRequest, OnlyInstalledPackagesNamedExactlyReachAptGet)
{
    const std::vector<PR::Installed> installed = PR::installedPackages(kListed);
    using Args = std::vector<std::string>;
    const struct {
        Args request;
        Args expected;   // empty: refused
    } cases[] = {
        {{"clean"}, {"clean"}},
        {{"remove", "-y", "sl"}, {"remove", "-y", "--", "sl:all"}},
        {{"remove", "-y", "g++"}, {"remove", "-y", "--", "g++:amd64"}},
        {{"remove", "-y", "libfoo1"}, {"remove", "-y", "--", "libfoo1:amd64"}},
        {{"remove", "-y", "libfoo1:i386"}, {"remove", "-y", "--", "libfoo1:i386"}},
        {{"remove", "-y", "libbar1"}, {"remove", "-y", "--", "libbar1:i386"}},
        {{"remove", "-y", "sl", "g++", "sl"}, {"remove", "-y", "--", "sl:all", "g++:amd64"}},
        {{"remove", "-y", "sl+"}, {}},            // "+": install sl
        {{"remove", "-y", "g++:amd64+"}, {}},
        {{"remove", "-y", "x11-x.b"}, {}},        // no such package: a pattern
        {{"remove", "-y", "g.+"}, {}},
        {{"remove", "-y", "libfoo1:armhf"}, {}},
        {{"remove", "-y", "oldtool"}, {}},        // only its settings are left
        {{"remove", "-y", "gone"}, {}},
        {{"remove", "-y", "Sl"}, {}},
        {{"remove", "-y", "-o"}, {}},
        {{"remove", "-y", "?installed"}, {}},
        {{"remove", "-y", "sl", "sl+"}, {}},      // one bad name refuses all
        {{"remove", "-y", "mount"}, {}},          // Priority: required
        {{"remove", "-y", "mount:amd64"}, {}},
        {{"remove", "-y", "dpkg"}, {}},           // Essential: yes
        {{"remove", "-y", "coreutils"}, {}},
        {{"remove", "-y", "init"}, {}},           // Protected: yes
        {{"remove", "-y", "sl", "init"}, {}},
        {{"remove", "sl"}, {}},
        {{"remove", "-y"}, {}},
        {{"install", "-y", "sl"}, {}},
        {{"clean", "sl"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.request)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const PR::Plan plan = PR::plan(c.request, installed, "amd64");
        EXPECT_EQ(plan.arguments, c.expected);
        EXPECT_EQ(plan.error.empty(), !c.expected.empty()) << plan.error;
    }
    // Installed for several architectures and none of them this machine's: say which.
    EXPECT_TRUE(PR::plan({"remove", "-y", "libfoo1"}, installed, "arm64").arguments.empty());
    EXPECT_NE(PR::plan({"remove", "-y", "mount"}, installed, "amd64").error.find("required by the system"),
              std::string::npos);
}

// apt-get's simulation of the planned removal decides: only the named
// packages may go, and nothing may be installed in their place.
TEST(PackageRequest, ARemovalThatTakesAnythingElseAlongIsRefused)
{
    const std::vector<PR::Installed> installed = PR::installedPackages(kListed);
    const PR::Plan plan = PR::plan({"remove", "-y", "sl", "libfoo1:i386"}, installed, "amd64");
    ASSERT_EQ(plan.arguments, (std::vector<std::string>{"remove", "-y", "--", "sl:all", "libfoo1:i386"}));
    EXPECT_EQ(PR::simulation(plan), (std::vector<std::string>{"remove", "-s", "--", "sl:all", "libfoo1:i386"}));
    EXPECT_TRUE(PR::simulation(PR::plan({"clean"}, installed, "amd64")).empty());

    const struct {
        const char* output;
        const char* refusal;   // nullptr: the removal may run
    } cases[] = {
        {"Reading package lists...\nRemv sl [5.02-1]\nRemv libfoo1:i386 [1.0-1]\n", nullptr},
        {"Remv libfoo1:i386 [1.0-1]\nPurg sl [5.02-1]\n", nullptr},
        {"Remv sl:all [5.02-1]\nRemv libfoo1:i386 [1.0-1]\n", nullptr},
        {"Remv sl [5.02-1]\nRemv libtaken1 [2.0] [libfoo1:i386 ]\nRemv libfoo1:i386 [1.0-1]\n", "libtaken1"},
        {"Remv sl [5.02-1]\nRemv libfoo1 [1.0-1]\n", "libfoo1"},   // the amd64 one, not named
        {"Remv sl [5.02-1]\nRemv libfoo1:amd64 [1.0-1]\n", "libfoo1:amd64"},
        {"Remv sl [5.02-1]\nInst mawk-alt (1.0 Debian:12)\nConf mawk-alt (1.0 Debian:12)\n", "install or change"},
        {"Reading package lists...\nPackage 'sl' is not installed, so not removed\n", "none of the named"},
        {"", "none of the named"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string why = PR::simulationRefusal(c.output, plan, "amd64");
        if (!c.refusal)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    }
}

// The helper as built for the tests: its dpkg-query and apt-get are stand-ins
// named in the environment (the installed program has them built in, and
// never reads these variables).
TEST(PackageRequestProgram, RunsAptGetOnlyForInstalledPackages)
{
    admintest::TempDir dir;
    const std::string listed = dir.write("listed", kListed);
    const std::string dpkgQuery = dir.write("dpkg-query", "#!/bin/sh\ncat '" + listed + "'\n");
    const std::string log = dir.path() + "/apt-get.log";
    const std::string simulated = dir.path() + "/simulated";
    // The stand-in answers a simulation with what `simulated` holds, and
    // writes down the arguments of a real run.
    const std::string aptGet = dir.write(
        "apt-get", "#!/bin/sh\nif [ \"$2\" = -s ]; then cat '" + simulated + "'; exit 0; fi\nprintf '%s\\n' \"$@\" > '" +
                       log + "'\n");
    ASSERT_EQ(::chmod(aptGet.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dpkgQuery.c_str(), 0755), 0);
    const std::vector<std::string> env{"KV_TEST_DPKG_QUERY=" + dpkgQuery, "KV_TEST_APT_GET=" + aptGet};
    const auto simulate = [&](const std::string& output) { dir.write("simulated", output); };

    simulate("Remv sl [5.02-1]\nRemv g++ [4:12.2.0-3]\n");
    const std::vector<std::vector<std::string>> refused = {
        {"remove", "-y", "sl+"},   {"remove", "-y", "x11-x.b"}, {"remove", "-y", "sl", "oldtool"},
        {"install", "sl"},         {"remove", "-y", "mount"},   {"remove", "-y", "dpkg"},
        {"remove", "-y", "init"},
    };
    for (const auto& args : refused) {
        const admintest::Run r = admintest::run(KV_APT_GET_HELPER_TEST, args, env);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_FALSE(r.standardError.empty());
        EXPECT_FALSE(admintest::exists(log)) << args.back();
    }

    // apt-get would take a package along that the request does not name.
    simulate("Remv sl [5.02-1]\nRemv libtaken1 [2.0]\nRemv g++ [4:12.2.0-3]\n");
    admintest::Run r = admintest::run(KV_APT_GET_HELPER_TEST, {"remove", "-y", "sl", "g++"}, env);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.standardError.find("libtaken1"), std::string::npos) << r.standardError;
    EXPECT_FALSE(admintest::exists(log));

    simulate("Remv sl [5.02-1]\nRemv g++ [4:12.2.0-3]\n");
    r = admintest::run(KV_APT_GET_HELPER_TEST, {"remove", "-y", "sl", "g++"}, env);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    std::ifstream in(log);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "remove\n-y\n--\nsl:all\ng++:amd64\n");

    // Without dpkg's list nothing is run.
    std::remove(log.c_str());
    const admintest::Run failed =
        admintest::run(KV_APT_GET_HELPER_TEST, {"remove", "-y", "sl"}, {"KV_TEST_DPKG_QUERY=/bin/false", "KV_TEST_APT_GET=" + aptGet});
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_FALSE(admintest::exists(log));

    // The installed program's stand-ins are built in: the test's names are not in it.
    std::ifstream installed(KV_APT_GET_HELPER, std::ios::binary);
    std::stringstream bytes;
    bytes << installed.rdbuf();
    ASSERT_FALSE(bytes.str().empty());
    EXPECT_EQ(bytes.str().find("KV_TEST_"), std::string::npos);
    EXPECT_NE(bytes.str().find("/usr/bin/dpkg-query"), std::string::npos);
}

} // namespace
