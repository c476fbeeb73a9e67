// Asks the kernel for a file or an address in the ways a C library hook
// does not see, for the open guard's own test (support/open_guard.cpp):
//
//   guard_probe syscall <path>          openat as a raw syscall, waiting
//   guard_probe openat2 <path>          openat2, waiting
//   guard_probe dlopen <path>           the dynamic loader
//   guard_probe opendir <path>          a folder listing
//   guard_probe via-fd <folder> <name>  <name> below /proc/self/fd/N, waiting
//   guard_probe sendto <socket path>    a datagram to a local socket
//   guard_probe connect <socket path>   a connection to a local socket
//   guard_probe sendmmsg <socket path>  a batch of datagrams, only the last
//                                       of many addressed to the socket
//   guard_probe sendmsg-high <socket path>
//                                       a datagram from the highest
//                                       descriptor number the process may hold
//   guard_probe chroot <folder> <name>  /<name> opened, waiting, by a
//                                       process whose root is <folder> (in a
//                                       user namespace of its own where it
//                                       may not chroot otherwise)
//
// Failures are expected (most names lead nowhere); what was asked is what counts.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

sockaddr_un addressOf(const char* path)
{
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strncpy(at.sun_path, path, sizeof at.sun_path - 1);
    return at;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string what = argv[1];
    const char* path = argv[2];
    if (what == "syscall") {
        ::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY);
    } else if (what == "openat2") {
        open_how how{};
        how.flags = O_RDONLY;
        ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
    } else if (what == "dlopen") {
        ::dlopen(path, RTLD_NOW);
    } else if (what == "opendir") {
        if (DIR* d = ::opendir(path))
            ::closedir(d);
    } else if (what == "via-fd" && argc > 3) {
        const int folder = ::open(path, O_PATH | O_DIRECTORY);
        const std::string via = "/proc/self/fd/" + std::to_string(folder) + "/" + argv[3];
        ::open(via.c_str(), O_RDONLY);
    } else if (what == "sendto" || what == "connect") {
        const int s = ::socket(AF_UNIX, what == "sendto" ? SOCK_DGRAM : SOCK_STREAM, 0);
        const sockaddr_un at = addressOf(path);
        if (what == "sendto")
            ::sendto(s, "x", 1, 0, reinterpret_cast<const sockaddr*>(&at), sizeof at);
        else
            ::connect(s, reinterpret_cast<const sockaddr*>(&at), sizeof at);
    } else if (what == "sendmmsg") {
        const int s = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un at = addressOf(path);
        char byte = 'x';
        iovec io{&byte, 1};
        std::vector<mmsghdr> batch(100);
        for (mmsghdr& m : batch) {
            m.msg_hdr.msg_iov = &io;
            m.msg_hdr.msg_iovlen = 1;
        }
        batch.back().msg_hdr.msg_name = &at;
        batch.back().msg_hdr.msg_namelen = sizeof at;
        ::sendmmsg(s, batch.data(), unsigned(batch.size()), 0);
    } else if (what == "sendmsg-high") {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        const int high = int(files.rlim_cur > 4096 ? 4095 : files.rlim_cur - 1);
        ::dup2(::socket(AF_UNIX, SOCK_DGRAM, 0), high);
        sockaddr_un at = addressOf(path);
        char byte = 'x';
        iovec io{&byte, 1};
        msghdr m{};
        m.msg_name = &at;
        m.msg_namelen = sizeof at;
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        ::sendmsg(high, &m, 0);
    } else if (what == "chroot" && argc > 3) {
        if (::unshare(CLONE_NEWUSER) != 0 && ::geteuid() != 0)
            return 3;
        if (::chroot(path) != 0 || ::chdir("/") != 0)
            return 3;
        ::open((std::string("/") + argv[3]).c_str(), O_RDONLY);
    } else {
        return 2;
    }
    return 0;
}
