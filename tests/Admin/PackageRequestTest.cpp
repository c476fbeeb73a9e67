#include "AdminTestSupport.h"
#include "PackageRequest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace PR = kv::PackageRequest;

// A small dpkg status file: what is installed, in which states and for
// which architectures.
const char* const kStatus =
    "Package: sl\n"
    "Status: install ok installed\n"
    "Priority: optional\n"
    "Architecture: all\n"
    "Description: steam locomotive\n"
    " a long description line: Package: fake\n"
    "\n"
    "Package: g++\n"
    "Status: install ok installed\n"
    "Architecture: amd64\n"
    "\n"
    "Package: libfoo1\n"
    "Status: install ok installed\n"
    "Architecture: amd64\n"
    "\n"
    "Package: libfoo1\n"
    "Status: install ok installed\n"
    "Architecture: i386\n"
    "\n"
    "package: libbar1\n"
    "architecture: i386\n"
    "status: install ok half-configured\n"
    "\n"
    "Package: oldtool\n"
    "Status: deinstall ok config-files\n"
    "Architecture: amd64\n"
    "\n"
    "Package: gone\n"
    "Status: purge ok not-installed\n"
    "Architecture: amd64\n";

TEST(PackageRequest, ReadsTheInstalledPackagesOfDpkgsStatusFile)
{
    const std::vector<PR::Installed> pkgs = PR::installedPackages(kStatus);
    std::vector<std::string> seen;
    for (const PR::Installed& p : pkgs)
        seen.push_back(p.name + ":" + p.architecture);
    EXPECT_EQ(seen, (std::vector<std::string>{"sl:all", "g++:amd64", "libfoo1:amd64", "libfoo1:i386", "libbar1:i386"}));
    EXPECT_TRUE(PR::installedPackages("").empty());
}

// What apt-get is asked to do for each request: a name is passed only when
// dpkg has it installed, and then with its architecture, so that apt-get
// reads it neither as a pattern nor as a request to install.
TEST(PackageRequest, OnlyInstalledPackagesNamedExactlyReachAptGet)
{
    const std::vector<PR::Installed> installed = PR::installedPackages(kStatus);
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
        {{"remove", "-y", "fake"}, {}},
        {{"remove", "-y", "Sl"}, {}},
        {{"remove", "-y", "-o"}, {}},
        {{"remove", "-y", "?installed"}, {}},
        {{"remove", "-y", "sl", "sl+"}, {}},      // one bad name refuses all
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
}

// The helper as built for the tests: its dpkg list and apt-get are stand-ins
// named in the environment (the installed program has them built in, and
// never reads these variables).
TEST(PackageRequestProgram, RunsAptGetOnlyForInstalledPackages)
{
    admintest::TempDir dir;
    const std::string status = dir.write("status", kStatus);
    const std::string log = dir.path() + "/apt-get.log";
    const std::string aptGet = dir.write("apt-get", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + "'\n");
    ASSERT_EQ(::chmod(aptGet.c_str(), 0755), 0);
    const std::vector<std::string> env{"KV_TEST_DPKG_STATUS=" + status, "KV_TEST_APT_GET=" + aptGet};

    const std::vector<std::vector<std::string>> refused = {
        {"remove", "-y", "sl+"}, {"remove", "-y", "x11-x.b"}, {"remove", "-y", "sl", "oldtool"}, {"install", "sl"}};
    for (const auto& args : refused) {
        const admintest::Run r = admintest::run(KV_APT_GET_HELPER_TEST, args, env);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_FALSE(r.standardError.empty());
        EXPECT_FALSE(admintest::exists(log)) << args.back();
    }

    const admintest::Run r = admintest::run(KV_APT_GET_HELPER_TEST, {"remove", "-y", "sl", "g++"}, env);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    std::ifstream in(log);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "remove\n-y\n--\nsl:all\ng++:amd64\n");

    // The installed program's stand-ins are built in: the test's names are not in it.
    std::ifstream installed(KV_APT_GET_HELPER, std::ios::binary);
    std::stringstream bytes;
    bytes << installed.rdbuf();
    ASSERT_FALSE(bytes.str().empty());
    EXPECT_EQ(bytes.str().find("KV_TEST_"), std::string::npos);
    EXPECT_NE(bytes.str().find("/var/lib/dpkg/status"), std::string::npos);
}

} // namespace
