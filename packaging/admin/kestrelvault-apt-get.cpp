// Run by pkexec when Kestrelvault uninstalls an application that belongs to
// Debian packages, or empties APT's package cache for System Junk. It exists
// so that polkit's prompt can name these actions, and lets apt-get do nothing
// else (PackageRequest.h): no package the system needs, and no removal that
// takes along a package the request does not name.
#include "PackageRequest.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The test build reads its stand-ins from the environment; the installed
// program never does.
#ifdef KV_PACKAGE_HELPER_TEST
const char* dpkgQuery() { return std::getenv("KV_TEST_DPKG_QUERY"); }
const char* aptGet() { return std::getenv("KV_TEST_APT_GET"); }
#else
const char* dpkgQuery() { return "/usr/bin/dpkg-query"; }
const char* aptGet() { return "/usr/bin/apt-get"; }
#endif

// Runs `program` with `args` and collects its standard output (the
// messages of C, so apt-get's words are the ones read); false when it cannot
// be run or fails.
bool capture(const char* program, const std::vector<std::string>& args, std::string& out)
{
    int fds[2];
    if (!program || program[0] != '/' || ::pipe(fds) != 0)
        return false;
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::setenv("LC_ALL", "C", 1);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            out.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> requested(argv + 1, argv + argc);
    std::vector<kv::PackageRequest::Installed> installed;
    if (!(requested.size() == 1 && requested[0] == "clean")) {
        std::string listed;
        if (!capture(dpkgQuery(), {"-W", "-f", kv::PackageRequest::queryFormat}, listed)) {
            std::fprintf(stderr, "kestrelvault-apt-get: dpkg's list of installed packages cannot be read\n");
            return 2;
        }
        installed = kv::PackageRequest::installedPackages(listed);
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
    // apt-get takes along whatever depends on a removed package: what it
    // would remove is asked first, and only the named packages may go.
    if (const std::vector<std::string> simulated = kv::PackageRequest::simulation(plan); !simulated.empty()) {
        std::string output;
        if (!capture(program, simulated, output)) {
            std::fputs("kestrelvault-apt-get: apt-get cannot say what the removal would do; nothing was removed\n",
                       stderr);
            return 2;
        }
        const std::string why = kv::PackageRequest::simulationRefusal(output, plan, KV_DPKG_ARCHITECTURE);
        if (!why.empty()) {
            std::fprintf(stderr, "kestrelvault-apt-get: %s\n", why.c_str());
            return 2;
        }
    }
    std::vector<char*> args{const_cast<char*>(program)};
    for (const std::string& a : plan.arguments)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(program, args.data());
    std::fprintf(stderr, "kestrelvault-apt-get: %s cannot be started: %s\n", program, std::strerror(errno));
    return 2;
}
