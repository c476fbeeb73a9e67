// Run by pkexec when Kestrelvault uninstalls an application that belongs to
// Debian packages, or empties APT's package cache for System Junk. It exists
// so that polkit's prompt can name these actions, and lets apt-get do nothing
// else (PackageRequest.h).
#include "PackageRequest.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The test build reads its stand-ins from the environment; the installed
// program never does.
#ifdef KV_PACKAGE_HELPER_TEST
const char* statusFile() { return std::getenv("KV_TEST_DPKG_STATUS"); }
const char* aptGet() { return std::getenv("KV_TEST_APT_GET"); }
#else
const char* statusFile() { return "/var/lib/dpkg/status"; }
const char* aptGet() { return "/usr/bin/apt-get"; }
#endif

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> requested(argv + 1, argv + argc);
    std::vector<kv::PackageRequest::Installed> installed;
    if (!(requested.size() == 1 && requested[0] == "clean")) {
        const char* path = statusFile();
        std::ifstream in(path ? path : "", std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kestrelvault-apt-get: dpkg's list of installed packages cannot be read\n");
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        installed = kv::PackageRequest::installedPackages(text.str());
    }
    const kv::PackageRequest::Plan plan = kv::PackageRequest::plan(requested, installed, KV_DPKG_ARCHITECTURE);
    if (plan.arguments.empty()) {
        std::fprintf(stderr, "kestrelvault-apt-get: %s\n", plan.error.c_str());
        return 2;
    }
    const char* program = aptGet();
    if (!program || program[0] != '/') {
        std::fputs("kestrelvault-apt-get: apt-get is not installed\n", stderr);
        return 2;
    }
    std::vector<char*> args{const_cast<char*>(program)};
    for (const std::string& a : plan.arguments)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(program, args.data());
    std::fprintf(stderr, "kestrelvault-apt-get: %s cannot be started: %s\n", program, std::strerror(errno));
    return 2;
}
