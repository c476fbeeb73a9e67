// Loaded in front of the C library (LD_PRELOAD) into a program that reads a
// hostile home folder. Every open by name and every connect passes through
// here first; what a reader of the user's files must never do is written,
// one line each, to the file named by KV_OPEN_GUARD_LOG:
//
//   blocking <path>      a file of the home (not a folder) opened without
//                        O_NONBLOCK: a named pipe put there waits for ever
//   link <path>          a symbolic link of the home followed on the way, in
//                        the middle of the name or at its end without
//                        O_NOFOLLOW: it leads wherever its maker chose
//   outside <path>       anything opened outside the home that is neither
//                        the system's own (libraries, configuration, fonts,
//                        plugins, installed applications, /proc, /sys, the
//                        standard devices), a folder on the way to the home,
//                        nor a folder of KV_OPEN_GUARD_ALLOW: a name that spells
//                        markup or a list that names a file can point
//                        anywhere, a named pipe elsewhere included
//   connect <address>    a connection to an Internet address, or to a local
//                        socket outside the system's own folders
//
// and, for the test to see that the guard was there and saw the reads,
//   seen <path>          every other open of a name inside the home
//
// The home is KV_OPEN_GUARD_ROOT; KV_OPEN_GUARD_SKIP may name folders of it
// (relative, ':' between them) that other programs keep for themselves and
// that are not watched. KV_OPEN_GUARD_ALLOW names absolute folders (':'
// between them) that the program keeps for itself: its own data, its build.
// A blocking open of a named pipe fails here (ENXIO) after it is written
// down, so that the program goes on. Opens the kernel resolves by itself
// (openat2 with RESOLVE_BENEATH, as Platform/RegularFile's openBeneath makes
// them) never pass through here.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

template <typename Fn>
Fn next(const char* name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

const std::string& root()
{
    static const std::string r = [] {
        const char* v = std::getenv("KV_OPEN_GUARD_ROOT");
        return std::string(v ? v : "");
    }();
    return r;
}

// Raw syscalls: the C library's own calls would come back through here.
int rawOpen(const char* path, int flags)
{
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC, 0600));
}

void note(const std::string& line)
{
    static std::mutex lock;
    const char* log = std::getenv("KV_OPEN_GUARD_LOG");
    if (!log)
        return;
    const std::lock_guard<std::mutex> guard(lock);
    const int fd = rawOpen(log, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::syscall(SYS_write, fd, text.data(), text.size());
    ::syscall(SYS_close, fd);
}

// `path` made absolute from the folder `dirFd` stands for, "." and ".."
// taken away by their spelling.
std::string absolute(int dirFd, const char* path)
{
    std::string base;
    if (path[0] != '/') {
        char buf[PATH_MAX];
        ssize_t n = -1;
        if (dirFd == AT_FDCWD) {
            if (::syscall(SYS_getcwd, buf, sizeof buf) > 0)
                n = ssize_t(std::strlen(buf));
        } else {
            const std::string via = "/proc/self/fd/" + std::to_string(dirFd);
            n = ::syscall(SYS_readlinkat, AT_FDCWD, via.c_str(), buf, sizeof buf - 1);
        }
        if (n <= 0)
            return {};
        base.assign(buf, size_t(n));
    }
    std::vector<std::string> parts;
    const std::string whole = base + "/" + path;
    for (size_t at = 0; at <= whole.size();) {
        size_t end = whole.find('/', at);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

bool skipped(const std::string& home, const std::string& full)
{
    const char* list = std::getenv("KV_OPEN_GUARD_SKIP");
    for (const char* at = list; at && *at;) {
        const char* end = std::strchr(at, ':');
        const std::string folder = home + "/" + std::string(at, end ? size_t(end - at) : std::strlen(at));
        if (full == folder || full.compare(0, folder.size() + 1, folder + "/") == 0)
            return true;
        at = end ? end + 1 : nullptr;
    }
    return false;
}

bool under(const std::string& full, const std::string& folder)
{
    return full == folder || (full.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || full[folder.size()] == '/'));
}

// The system's own files (installed applications in /opt too), the folders
// on the way to the home, and the folders the test names as the program's own.
bool allowed(const std::string& full)
{
    if (full == "/" || root().compare(0, full.size() + 1, full + "/") == 0)
        return true;
    static const char* const system[] = {"/usr", "/lib", "/lib32", "/lib64", "/libx32", "/bin", "/sbin", "/etc",
                                         "/opt", "/proc", "/sys", "/var/cache/fontconfig", "/var/lib/dbus",
                                         "/run/dbus", "/dev/null", "/dev/zero", "/dev/full", "/dev/random",
                                         "/dev/urandom", "/dev/tty", "/dev/shm", "/dev/dri", "/dev/snd",
                                         "/dev/pts", "/dev/ptmx"};
    for (const char* folder : system)
        if (under(full, folder))
            return true;
    const char* list = std::getenv("KV_OPEN_GUARD_ALLOW");
    for (const char* at = list; at && *at;) {
        const char* end = std::strchr(at, ':');
        const std::string folder(at, end ? size_t(end - at) : std::strlen(at));
        if (!folder.empty() && under(full, folder))
            return true;
        at = end ? end + 1 : nullptr;
    }
    return false;
}

bool isLink(const std::string& path)
{
    struct stat st {};
    return ::syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Checks one open; false when it must not go ahead (a blocking open of a
// named pipe, which would never come back).
bool check(int dirFd, const char* path, int flags)
{
    const std::string& home = root();
    if (!path || home.empty())
        return true;
    const std::string full = absolute(dirFd, path);
    if (full.compare(0, home.size() + 1, home + "/") != 0) {
        if (full != home && !allowed(full)) {
            struct stat st {};
            const bool exists = ::syscall(SYS_newfstatat, AT_FDCWD, full.c_str(), &st, 0) == 0;
            note("outside " + full);
            if (exists && S_ISFIFO(st.st_mode) && !(flags & (O_NONBLOCK | O_PATH))) {
                errno = ENXIO;
                return false;
            }
        }
        return true;
    }
    if (skipped(home, full))
        return true;
    bool fine = true;
    // Every step below the home, the last one only without O_NOFOLLOW.
    for (size_t at = home.size() + 1; at <= full.size();) {
        size_t end = full.find('/', at);
        if (end == std::string::npos)
            end = full.size();
        const bool last = end == full.size();
        if ((!last || !(flags & O_NOFOLLOW)) && isLink(full.substr(0, end))) {
            note("link " + full);
            fine = false;
            break;
        }
        at = end + 1;
    }
    struct stat st {};
    const bool exists = ::syscall(SYS_newfstatat, AT_FDCWD, full.c_str(), &st, 0) == 0;
    const bool folder = exists && S_ISDIR(st.st_mode);
    const bool creates = (flags & O_CREAT) && (flags & O_EXCL);
    if (!folder && !creates && !(flags & (O_NONBLOCK | O_PATH))) {
        note("blocking " + full);
        if (exists && S_ISFIFO(st.st_mode)) {
            errno = ENXIO;
            return false;
        }
        fine = false;
    }
    if (fine)
        note("seen " + full);
    return true;
}

int modeOf(int flags, va_list& args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

} // namespace

extern "C" {

#define KV_GUARD_OPEN(name)                                                                                   \
    int name(const char* path, int flags, ...)                                                                \
    {                                                                                                         \
        va_list args;                                                                                         \
        va_start(args, flags);                                                                                \
        const int mode = modeOf(flags, args);                                                                 \
        va_end(args);                                                                                         \
        if (!check(AT_FDCWD, path, flags))                                                                    \
            return -1;                                                                                        \
        static const auto real = next<int (*)(const char*, int, ...)>(#name);                                \
        return real(path, flags, mode);                                                                       \
    }
#define KV_GUARD_OPENAT(name)                                                                                 \
    int name(int dirFd, const char* path, int flags, ...)                                                    \
    {                                                                                                         \
        va_list args;                                                                                         \
        va_start(args, flags);                                                                                \
        const int mode = modeOf(flags, args);                                                                 \
        va_end(args);                                                                                         \
        if (!check(dirFd, path, flags))                                                                       \
            return -1;                                                                                        \
        static const auto real = next<int (*)(int, const char*, int, ...)>(#name);                           \
        return real(dirFd, path, flags, mode);                                                                \
    }

KV_GUARD_OPEN(open)
KV_GUARD_OPEN(open64)
KV_GUARD_OPENAT(openat)
KV_GUARD_OPENAT(openat64)

int __open_2(const char* path, int flags)
{
    if (!check(AT_FDCWD, path, flags))
        return -1;
    static const auto real = next<int (*)(const char*, int)>("__open_2");
    return real(path, flags);
}
int __open64_2(const char* path, int flags)
{
    if (!check(AT_FDCWD, path, flags))
        return -1;
    static const auto real = next<int (*)(const char*, int)>("__open64_2");
    return real(path, flags);
}
int __openat_2(int dirFd, const char* path, int flags)
{
    if (!check(dirFd, path, flags))
        return -1;
    static const auto real = next<int (*)(int, const char*, int)>("__openat_2");
    return real(dirFd, path, flags);
}
int __openat64_2(int dirFd, const char* path, int flags)
{
    if (!check(dirFd, path, flags))
        return -1;
    static const auto real = next<int (*)(int, const char*, int)>("__openat64_2");
    return real(dirFd, path, flags);
}

int creat(const char* path, mode_t mode)
{
    if (!check(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC))
        return -1;
    static const auto real = next<int (*)(const char*, mode_t)>("creat");
    return real(path, mode);
}
int creat64(const char* path, mode_t mode)
{
    if (!check(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC))
        return -1;
    static const auto real = next<int (*)(const char*, mode_t)>("creat64");
    return real(path, mode);
}

// A stream opened by name opens as open() without O_NONBLOCK or O_NOFOLLOW
// ("e" and "x" aside), and the C library does it without coming back here.
static int streamFlags(const char* mode)
{
    int flags = std::strchr(mode, 'r') && !std::strchr(mode, '+') ? O_RDONLY : O_RDWR | O_CREAT;
    if (std::strchr(mode, 'x'))
        flags |= O_EXCL;
    return flags;
}

FILE* fopen(const char* path, const char* mode)
{
    if (!check(AT_FDCWD, path, streamFlags(mode)))
        return nullptr;
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    return real(path, mode);
}
FILE* fopen64(const char* path, const char* mode)
{
    if (!check(AT_FDCWD, path, streamFlags(mode)))
        return nullptr;
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    return real(path, mode);
}
FILE* freopen(const char* path, const char* mode, FILE* stream)
{
    if (!check(AT_FDCWD, path, streamFlags(mode)))
        return nullptr;
    static const auto real = next<FILE* (*)(const char*, const char*, FILE*)>("freopen");
    return real(path, mode, stream);
}
FILE* freopen64(const char* path, const char* mode, FILE* stream)
{
    if (!check(AT_FDCWD, path, streamFlags(mode)))
        return nullptr;
    static const auto real = next<FILE* (*)(const char*, const char*, FILE*)>("freopen64");
    return real(path, mode, stream);
}

int connect(int fd, const struct sockaddr* address, socklen_t size)
{
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6)) {
        char text[INET6_ADDRSTRLEN] = "?";
        int port = 0;
        if (address->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(address);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            port = ntohs(in->sin_port);
        } else {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
            ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
            port = ntohs(in6->sin6_port);
        }
        note(std::string("connect ") + text + ":" + std::to_string(port));
    } else if (address && address->sa_family == AF_UNIX && size > sizeof(sa_family_t)) {
        const auto* un = reinterpret_cast<const sockaddr_un*>(address);
        const size_t length = size - offsetof(sockaddr_un, sun_path);
        if (un->sun_path[0] == '\0') {
            note("connect unix:@" + std::string(un->sun_path + 1, ::strnlen(un->sun_path + 1, length - 1)));
        } else {
            const std::string path(un->sun_path, ::strnlen(un->sun_path, length));
            if (!allowed(path))
                note("connect unix:" + path);
        }
    }
    static const auto real = next<int (*)(int, const struct sockaddr*, socklen_t)>("connect");
    return real(fd, address, size);
}

} // extern "C"
