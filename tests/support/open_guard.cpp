// Runs a program that reads a hostile home folder and watches every file it
// asks the kernel for, whatever the caller: the C library, a raw syscall,
// openat2, the dynamic loader, a folder listing, a child process. The
// program runs under a seccomp filter whose listener is this process: each
// open, exec, connect and addressed send waits until it is judged here, by
// the path the kernel would resolve (links, "..", /proc/self/fd/N followed as
// the kernel follows them), and then goes ahead or fails. What a reader of
// the user's files must never do is written, one line each, to the file
// named by KV_OPEN_GUARD_LOG:
//
//   blocking <path>      a named pipe opened without O_NONBLOCK anywhere, or
//                        a file of the home (not a folder) opened so: a
//                        pipe put there waits for ever. An open of a file
//                        through a descriptor already held (/proc/self/fd/N)
//                        is of that same file, and judged by what it is
//   link <path>          a symbolic link of the home followed on the way, in
//                        the middle of the name or at its end without
//                        O_NOFOLLOW: it leads wherever its maker chose
//                        (<path> as asked, made absolute)
//   outside <path>       anything opened or run outside the home that is
//                        neither the system's own (libraries, configuration,
//                        fonts, plugins, installed applications, /proc, /sys,
//                        the standard devices), a folder on the way to the
//                        home, nor a folder of KV_OPEN_GUARD_ALLOW: a name
//                        that spells markup or a list that names a file can
//                        point anywhere. O_PATH opens read nothing and pass
//   exec <path>          a program of the home run
//   connect <address>    a connection to, or a datagram sent to, an Internet
//                        address, or a local socket outside the system's own
//                        folders (/run, /dev/log) and KV_OPEN_GUARD_ALLOW
//
// and, for the test to see that the guard was there and saw the reads,
//   seen <path>          every other open of a name inside the home
//
// <path> is where the kernel ends up, links resolved, unless said otherwise.
// The home is KV_OPEN_GUARD_ROOT; KV_OPEN_GUARD_SKIP may name folders of it
// (relative, ':' between them) that other programs keep for themselves and
// that are not watched. KV_OPEN_GUARD_ALLOW names absolute folders (':'
// between them) that the program keeps for itself: its own data, its build.
// A blocking open of a named pipe fails (ENXIO) after it is written down, so
// that the program goes on. io_uring, which would open files without
// syscalls of their own, is refused (ENOSYS).
//
// KV_OPEN_GUARD_HOLD="<kind>:<folder>" makes the guard stand for a drive that
// stops answering: every call of that kind on a name at or below the absolute
// <folder> (links resolved, a descriptor's own place for calls on one) is
// never answered, and its thread waits until the program ends. Kinds: open
// (open, creat, openat, openat2), stat (the stat family, access, readlink),
// readdir (getdents) and statfs (statfs, fstatfs). Each held call is written
// down as "held <call> <path>"; nothing else is judged then. With
// "<kind>:<folder>:<ms>" each such call is answered after <ms> milliseconds
// instead (a drive that answers slowly).
//
//   kv_open_guard <program> [arguments...]   exits as the program does
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <linux/magic.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

const std::string& root()
{
    static const std::string r = env("KV_OPEN_GUARD_ROOT");
    return r;
}

FILE* logFile()
{
    static FILE* f = [] {
        const std::string path = env("KV_OPEN_GUARD_LOG");
        return path.empty() ? nullptr : std::fopen(path.c_str(), "ae");
    }();
    return f;
}

void note(const std::string& line)
{
    if (FILE* f = logFile()) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fflush(f);
    }
}

std::vector<std::string> listOf(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(':', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool under(const std::string& full, const std::string& folder)
{
    return full == folder || (full.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || full[folder.size()] == '/'));
}

// The home's folders the test leaves alone (another library's own cache):
// neither the home's nor outside it.
bool skipped(const std::string& full)
{
    const std::string& home = root();
    if (home.empty())
        return false;
    static const std::vector<std::string> skip = listOf(env("KV_OPEN_GUARD_SKIP"));
    for (const std::string& folder : skip)
        if (under(full, home + "/" + folder))
            return true;
    return false;
}

bool inHome(const std::string& full)
{
    const std::string& home = root();
    return !home.empty() && under(full, home) && full != home && !skipped(full);
}

bool allowedByTest(const std::string& full)
{
    static const std::vector<std::string> allow = listOf(env("KV_OPEN_GUARD_ALLOW"));
    for (const std::string& folder : allow)
        if (under(full, folder))
            return true;
    return false;
}

// The system's own files (installed applications in /opt too), the folders
// on the way to the home, and the folders the test names as the program's own.
bool allowed(const std::string& full)
{
    if (full == "/" || (!root().empty() && root().compare(0, full.size() + 1, full + "/") == 0) || full == root() ||
        skipped(full))
        return true;
    static const char* const system[] = {"/usr", "/lib", "/lib32", "/lib64", "/libx32", "/bin", "/sbin", "/etc",
                                         "/opt", "/proc", "/sys", "/var/cache/fontconfig", "/var/lib/dbus",
                                         "/run/dbus", "/dev/null", "/dev/zero", "/dev/full", "/dev/random",
                                         "/dev/urandom", "/dev/disk", "/dev/tty", "/dev/shm", "/dev/dri", "/dev/snd",
                                         "/dev/pts", "/dev/ptmx"};
    for (const char* folder : system)
        if (under(full, folder))
            return true;
    return allowedByTest(full);
}

// Local sockets the system keeps: the buses, the journal, the log.
bool socketAllowed(const std::string& path)
{
    return under(path, "/run") || under(path, "/var/run") || path == "/dev/log" || allowedByTest(path);
}

enum class HoldKind { none, open, stat, readdir, statfs };

struct Hold {
    HoldKind kind = HoldKind::none;
    std::string folder;
    int delayMs = -1;   // -1: never answered
};

const Hold& hold()
{
    static const Hold h = [] {
        Hold out;
        const std::string spec = env("KV_OPEN_GUARD_HOLD");
        const size_t colon = spec.find(':');
        if (colon == std::string::npos)
            return out;
        const std::string kind = spec.substr(0, colon);
        out.folder = spec.substr(colon + 1);
        const size_t last = out.folder.rfind(':');
        if (last != std::string::npos && last + 1 < out.folder.size() &&
            out.folder.find_first_not_of("0123456789", last + 1) == std::string::npos) {
            out.delayMs = std::atoi(out.folder.c_str() + last + 1);
            out.folder.resize(last);
        }
        while (out.folder.size() > 1 && out.folder.back() == '/')
            out.folder.pop_back();
        out.kind = kind == "open"      ? HoldKind::open
                   : kind == "stat"    ? HoldKind::stat
                   : kind == "readdir" ? HoldKind::readdir
                   : kind == "statfs"  ? HoldKind::statfs
                                       : HoldKind::none;
        if (out.folder.empty() || out.folder[0] != '/')
            out.kind = HoldKind::none;
        return out;
    }();
    return h;
}

// Reads from the watched process's memory.
bool readMemory(pid_t pid, uint64_t at, void* to, size_t size)
{
    iovec local{to, size};
    iovec remote{reinterpret_cast<void*>(at), size};
    return ::process_vm_readv(pid, &local, 1, &remote, 1, 0) == ssize_t(size);
}

bool readString(pid_t pid, uint64_t at, std::string& out)
{
    out.clear();
    if (!at)
        return false;
    char chunk[256];
    while (out.size() < PATH_MAX) {
        // Never across a page it may not have.
        const size_t room = 4096 - (at % 4096);
        const size_t n = room < sizeof chunk ? room : sizeof chunk;
        if (!readMemory(pid, at, chunk, n))
            return false;
        const void* end = std::memchr(chunk, 0, n);
        if (end) {
            out.append(chunk, size_t(static_cast<const char*>(end) - chunk));
            return true;
        }
        out.append(chunk, n);
        at += n;
    }
    return false;
}

std::string readLink(const std::string& path)
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

std::vector<std::string> split(const std::string& path)
{
    std::vector<std::string> parts;
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

std::string join(const std::vector<std::string>& parts, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count && i < parts.size(); ++i)
        out += "/" + parts[i];
    return out.empty() ? "/" : out;
}

bool onProc(const std::string& folder)
{
    struct statfs fs {};
    return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// What the kernel makes of a name asked by thread `tid`.
struct Resolved {
    bool known = false;        // resolution reached a place on the file system
    bool kernelRefuses = false;  // a link where the open forbids one, or too many
    std::string asked;         // the name as asked, made absolute
    std::string real;          // where it ends, links resolved
    std::string probe;         // a name to stat the end by (a descriptor's own for a held file)
    bool homeLink = false;     // a link of the home was followed
    bool viaDescriptor = false;  // the end is a file already held open
};

// `resolveFlags` are openat2's: links refused, or the name kept below the
// folder it starts from (the kernel refuses what leaves it).
Resolved resolve(pid_t tid, int dirFd, const std::string& path, bool followLast, uint64_t resolveFlags = 0)
{
    const bool noLinks = resolveFlags & RESOLVE_NO_SYMLINKS;
    const bool noMagic = resolveFlags & (RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS);
    const bool beneath = resolveFlags & (RESOLVE_BENEATH | RESOLVE_IN_ROOT);
    Resolved r;
    const std::string proc = "/proc/" + std::to_string(tid);
    // The caller's own root (a chroot, perhaps in a namespace of its own):
    // its absolute names, its links' absolute targets and its ".." start and
    // stop there, not at ours. The kernel spells it, like the working folder
    // and the descriptors below, as seen from here.
    const std::string callerRoot = readLink(proc + "/root");
    if (callerRoot.empty() || callerRoot[0] != '/')
        return r;
    const std::vector<std::string> rootParts = split(callerRoot);
    std::string base = callerRoot;
    if (path.empty() || path[0] != '/') {
        base = readLink(dirFd == AT_FDCWD ? proc + "/cwd" : proc + "/fd/" + std::to_string(dirFd));
        if (base.empty() || base[0] != '/')
            return r;
    }
    r.asked = path[0] == '/' ? join(rootParts, rootParts.size()) + (rootParts.empty() ? path.substr(1) : path)
                             : base + "/" + path;
    std::vector<std::string> current = split(base);
    std::vector<std::string> todo = split(path);
    std::reverse(todo.begin(), todo.end());   // taken from the back
    int links = 0;
    while (!todo.empty()) {
        const std::string part = todo.back();
        todo.pop_back();
        r.viaDescriptor = false;
        if (part == ".")
            continue;
        if (part == "..") {
            if (current.size() > rootParts.size())
                current.pop_back();
            continue;
        }
        current.push_back(part);
        // The watched process's own /proc entries, not ours.
        if (current.size() == rootParts.size() + 2 && current[rootParts.size()] == "proc"
            && (part == "self" || part == "thread-self")) {
            current = split("/proc/" + std::to_string(tid));
            continue;
        }
        const std::string here = join(current, current.size());
        struct stat st {};
        if (::lstat(here.c_str(), &st) != 0) {
            // Missing: the rest is spelled out, as an O_CREAT would make it.
            while (!todo.empty()) {
                if (todo.back() != "." && todo.back() != "..")
                    current.push_back(todo.back());
                todo.pop_back();
            }
            break;
        }
        const bool last = todo.empty();
        if (!S_ISLNK(st.st_mode))
            continue;
        // O_NOFOLLOW at a link: refused (ELOOP), or with O_PATH the link
        // itself, which reads nothing.
        if (noLinks || (last && !followLast) || ++links > 40) {
            r.kernelRefuses = true;
            return r;
        }
        const std::string target = readLink(here);
        // A process's descriptor, working folder or root, in whichever /proc
        // the caller sees: the kernel spells its target as seen from here
        // ("/…"), or as "pipe:[…]" and the like for what has no name.
        // /proc/self and /proc/mounts lead by relative names and are plain.
        const bool magic = onProc(join(current, current.size() - 1))
                           && (target.empty() || target[0] == '/' || target.find(":[") != std::string::npos);
        if ((magic && noMagic) || (beneath && (magic || (!target.empty() && target[0] == '/')))) {
            r.kernelRefuses = true;
            return r;
        }
        if (magic) {
            // A descriptor, the working folder or the root of a process: the
            // kernel goes to what is held, whatever its name says now.
            if (target.empty() || target[0] != '/') {
                r.known = false;   // a pipe, socket or anonymous file
                return r;
            }
            current = split(target);
            if (last) {
                r.viaDescriptor = true;
                r.probe = here;
            }
            continue;
        }
        if (inHome(here))
            r.homeLink = true;
        current.pop_back();
        if (!target.empty() && target[0] == '/')
            current = rootParts;
        std::vector<std::string> inner = split(target);
        for (auto it = inner.rbegin(); it != inner.rend(); ++it)
            todo.push_back(*it);
    }
    r.known = true;
    r.real = join(current, current.size());
    if (beneath && !under(r.real, base)) {
        r.kernelRefuses = true;
        return r;
    }
    if (!r.viaDescriptor)
        r.probe = r.real;
    return r;
}

// Judges one open; an errno to fail it with, or 0 to let it go ahead.
int judgeOpen(pid_t tid, int dirFd, const std::string& path, uint64_t flags, uint64_t resolveFlags)
{
    const Resolved r = resolve(tid, dirFd, path, !(flags & O_NOFOLLOW), resolveFlags);
    if (!r.known || r.kernelRefuses)
        return 0;
    const bool pathOnly = flags & O_PATH;
    const bool waits = !(flags & (O_NONBLOCK | O_PATH));
    struct stat st {};
    const bool exists = ::stat(r.probe.c_str(), &st) == 0;
    const bool pipe = exists && S_ISFIFO(st.st_mode);
    const bool home = inHome(r.real);
    if (r.homeLink)
        note("link " + r.asked);
    if (!home && !pathOnly && !allowed(r.real))
        note("outside " + r.real);
    const bool creates = (flags & O_CREAT) && (flags & O_EXCL);
    const bool heldFile = r.viaDescriptor && exists && S_ISREG(st.st_mode);
    if (waits && (pipe || (home && !creates && !heldFile && !(exists && S_ISDIR(st.st_mode)) && (exists || (flags & O_CREAT))))) {
        note("blocking " + r.real);
        if (pipe)
            return ENXIO;
    } else if (home && !r.homeLink) {
        note("seen " + r.real);
    }
    return 0;
}

void judgeExec(pid_t tid, int dirFd, const std::string& path)
{
    const Resolved r = resolve(tid, dirFd, path, true);
    if (!r.known)
        return;
    if (r.homeLink)
        note("link " + r.asked);
    if (inHome(r.real))
        note("exec " + r.real);
    else if (!allowed(r.real))
        note("outside " + r.real);
}

void judgeAddress(pid_t pid, uint64_t at, uint64_t size)
{
    if (!at || size < sizeof(sa_family_t))
        return;
    sockaddr_storage address{};
    if (size > sizeof address)
        size = sizeof address;
    if (!readMemory(pid, at, &address, size_t(size)))
        return;
    if (address.ss_family == AF_INET || address.ss_family == AF_INET6) {
        char text[INET6_ADDRSTRLEN] = "?";
        int port = 0;
        if (address.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            port = ntohs(in->sin_port);
        } else {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
            ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
            port = ntohs(in6->sin6_port);
        }
        note(std::string("connect ") + text + ":" + std::to_string(port));
    } else if (address.ss_family == AF_UNIX && size > sizeof(sa_family_t)) {
        const auto* un = reinterpret_cast<const sockaddr_un*>(&address);
        const size_t length = size_t(size) - offsetof(sockaddr_un, sun_path);
        if (un->sun_path[0] == '\0') {
            note("connect unix:@" + std::string(un->sun_path + 1, ::strnlen(un->sun_path + 1, length - 1)));
        } else {
            const std::string path(un->sun_path, ::strnlen(un->sun_path, length));
            // A relative name is the process's working folder's.
            const std::string full =
                path[0] == '/' ? path : readLink("/proc/" + std::to_string(pid) + "/cwd") + "/" + path;
            if (!socketAllowed(full))
                note("connect unix:" + full);
        }
    }
}

void judgeMessage(pid_t pid, uint64_t at)
{
    msghdr message{};
    if (at && readMemory(pid, at, &message, sizeof message))
        judgeAddress(pid, reinterpret_cast<uint64_t>(message.msg_name), message.msg_namelen);
}

// Whether the call is one of the kind held below the held folder; it is
// then written down and never answered.
bool holds(const seccomp_notif& call)
{
    const Hold& h = hold();
    if (h.kind == HoldKind::none)
        return false;
    const pid_t tid = pid_t(call.pid);
    const auto* a = call.data.args;
    // The call's name and the folder it starts from; an empty name with
    // fromFd names the descriptor's own place.
    int dirFd = AT_FDCWD;
    uint64_t nameAt = 0;
    bool followLast = true;
    const char* what = nullptr;
    HoldKind kind = HoldKind::none;
    switch (call.data.nr) {
    case SYS_open: case SYS_creat: kind = HoldKind::open; nameAt = a[0]; what = "open"; break;
    case SYS_openat: case SYS_openat2: kind = HoldKind::open; dirFd = int(a[0]); nameAt = a[1]; what = "open"; break;
    case SYS_stat: case SYS_access: case SYS_readlink:
        kind = HoldKind::stat; nameAt = a[0]; what = "stat"; followLast = call.data.nr != SYS_readlink; break;
    case SYS_lstat: kind = HoldKind::stat; nameAt = a[0]; what = "stat"; followLast = false; break;
    case SYS_newfstatat: case SYS_statx:
        kind = HoldKind::stat; dirFd = int(a[0]); nameAt = a[1]; what = "stat";
        followLast = !(a[call.data.nr == SYS_statx ? 2 : 3] & AT_SYMLINK_NOFOLLOW); break;
    case SYS_faccessat: case SYS_faccessat2: kind = HoldKind::stat; dirFd = int(a[0]); nameAt = a[1]; what = "stat"; break;
    case SYS_readlinkat: kind = HoldKind::stat; dirFd = int(a[0]); nameAt = a[1]; what = "stat"; followLast = false; break;
    case SYS_getdents: case SYS_getdents64: kind = HoldKind::readdir; dirFd = int(a[0]); what = "readdir"; break;
    case SYS_statfs: kind = HoldKind::statfs; nameAt = a[0]; what = "statfs"; break;
    case SYS_fstatfs: kind = HoldKind::statfs; dirFd = int(a[0]); what = "statfs"; break;
    default: return false;
    }
    if (kind != h.kind)
        return false;
    std::string name;
    if (nameAt && !readString(tid, nameAt, name))
        return false;
    if (name.empty()) {
        // A call on the descriptor itself.
        if (dirFd < 0)
            return false;
        name = readLink("/proc/" + std::to_string(tid) + "/fd/" + std::to_string(dirFd));
        if (name.empty() || name[0] != '/')
            return false;
        dirFd = AT_FDCWD;
    }
    const Resolved r = resolve(tid, dirFd, name, followLast);
    const std::string& at = r.known ? r.real : r.asked;
    if (at.empty() || !under(at, h.folder))
        return false;
    note(std::string("held ") + what + " " + at);
    return true;
}

// Returns the errno to fail the call with, or 0.
int judge(const seccomp_notif& call)
{
    const pid_t pid = pid_t(call.pid);
    const auto* a = call.data.args;
    std::string path;
    switch (call.data.nr) {
    case SYS_open:
        return readString(pid, a[0], path) ? judgeOpen(pid, AT_FDCWD, path, a[1], 0) : 0;
    case SYS_creat:
        return readString(pid, a[0], path) ? judgeOpen(pid, AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, 0) : 0;
    case SYS_openat:
        return readString(pid, a[1], path) ? judgeOpen(pid, int(a[0]), path, a[2], 0) : 0;
    case SYS_openat2: {
        open_how how{};
        if (!readString(pid, a[1], path) || a[3] < sizeof how || !readMemory(pid, a[2], &how, sizeof how))
            return 0;
        return judgeOpen(pid, int(a[0]), path, how.flags, how.resolve);
    }
    case SYS_execve:
        if (readString(pid, a[0], path))
            judgeExec(pid, AT_FDCWD, path);
        return 0;
    case SYS_execveat:
        if (readString(pid, a[1], path))
            judgeExec(pid, int(a[0]), path);
        return 0;
    case SYS_connect:
        judgeAddress(pid, a[1], a[2]);
        return 0;
    case SYS_sendto:
        judgeAddress(pid, a[4], a[5]);
        return 0;
    case SYS_sendmsg:
        judgeMessage(pid, a[1]);
        return 0;
    case SYS_sendmmsg:
        // The kernel sends at most UIO_MAXIOV of them, and every one of those
        // may carry its own address.
        for (uint64_t i = 0; i < a[2] && i < 1024; ++i)
            judgeMessage(pid, a[1] + i * sizeof(mmsghdr));
        return 0;
    default:
        return 0;
    }
}

// The filter: the calls above come to the listener, io_uring is refused,
// everything else goes ahead. No call is let through by its arguments: a
// descriptor number can be taken over by anything the program opens.
std::vector<sock_filter> filter()
{
    const unsigned watched[] = {SYS_open,    SYS_creat,  SYS_openat,  SYS_openat2, SYS_execve, SYS_execveat,
                                SYS_connect, SYS_sendto, SYS_sendmsg, SYS_sendmmsg};
    std::vector<sock_filter> f;
    auto statement = [&f](unsigned short code, unsigned k) { f.push_back(BPF_STMT(code, k)); };
    auto jump = [&f](unsigned k, unsigned char yes, unsigned char no) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, yes, no));
    };
    // Another machine's calls (32-bit, x32) would pass unwatched: refused.
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    jump(AUDIT_ARCH_X86_64, 1, 0);
    statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS);
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1));
    statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS);
    jump(SYS_io_uring_setup, 0, 1);
    statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS);
    std::vector<unsigned> calls(std::begin(watched), std::end(watched));
    switch (hold().kind) {
    case HoldKind::stat:
        calls.insert(calls.end(), {SYS_stat, SYS_lstat, SYS_newfstatat, SYS_statx, SYS_access, SYS_faccessat,
                                   SYS_faccessat2, SYS_readlink, SYS_readlinkat});
        break;
    case HoldKind::readdir: calls.insert(calls.end(), {SYS_getdents, SYS_getdents64}); break;
    case HoldKind::statfs: calls.insert(calls.end(), {SYS_statfs, SYS_fstatfs}); break;
    case HoldKind::open: case HoldKind::none: break;
    }
    for (const unsigned nr : calls) {
        jump(nr, 0, 1);
        statement(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF);
    }
    statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    return f;
}

// The listener's number goes to the guard by plain write(), which is not
// watched; the guard takes the descriptor itself (pidfd_getfd) and says so
// before the program starts.
[[noreturn]] void runWatched(char** argv, int toGuard, int fromGuard)
{
    std::vector<sock_filter> f = filter();
    sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        _exit(125);
    // The program goes with the guard (a test that kills the guard ends it).
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || ::getppid() == 1)
        _exit(125);
    const int listener = int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
    if (listener < 0) {
        std::perror("kv_open_guard: seccomp");
        _exit(125);
    }
    char taken = 0;
    if (::write(toGuard, &listener, sizeof listener) != ssize_t(sizeof listener) || ::read(fromGuard, &taken, 1) != 1)
        _exit(125);
    ::close(listener);
    ::close(toGuard);
    ::close(fromGuard);
    ::execvp(argv[0], argv);
    std::perror("kv_open_guard: exec");
    _exit(127);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kv_open_guard <program> [arguments...]\n");
        return 2;
    }
    int toGuard[2], fromGuard[2];
    if (::pipe2(toGuard, O_CLOEXEC) != 0 || ::pipe2(fromGuard, O_CLOEXEC) != 0)
        return 125;
    const pid_t child = ::fork();
    if (child < 0)
        return 125;
    if (child == 0) {
        ::close(toGuard[0]);
        ::close(fromGuard[1]);
        runWatched(argv + 1, toGuard[1], fromGuard[0]);
    }
    ::close(toGuard[1]);
    ::close(fromGuard[0]);
    const int childFd = int(::syscall(SYS_pidfd_open, child, 0));
    int childListener = -1;
    int listener = -1;
    if (childFd >= 0 && ::read(toGuard[0], &childListener, sizeof childListener) == ssize_t(sizeof childListener))
        listener = int(::syscall(SYS_pidfd_getfd, childFd, childListener, 0));
    if (listener < 0) {
        std::perror("kv_open_guard: taking the listener");
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        return 125;
    }
    const char taken = 1;
    if (::write(fromGuard[1], &taken, 1) != 1)
        return 125;
    ::close(toGuard[0]);
    ::close(fromGuard[1]);
    seccomp_notif_sizes sizes{};
    ::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes);
    std::vector<char> callBuffer(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
    std::vector<char> answerBuffer(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
    // Calls held for a while: their ids and when they are answered.
    std::vector<std::pair<uint64_t, long long>> delayed;
    const auto now = [] {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
    };
    const auto answer = [&](uint64_t id, int error) {
        std::fill(answerBuffer.begin(), answerBuffer.end(), 0);
        auto* a = reinterpret_cast<seccomp_notif_resp*>(answerBuffer.data());
        a->id = id;
        if (error) {
            a->error = -error;
            a->val = -1;
        } else {
            a->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        }
        // ENOENT: the caller was gone meanwhile.
        ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, a);
    };
    for (;;) {
        long long next = -1;   // the first delayed answer due
        for (const auto& held : delayed)
            next = next < 0 ? held.second : std::min(next, held.second);
        const int timeout = next < 0 ? -1 : int(std::max(0LL, next - now()));
        pollfd watch[2] = {{listener, POLLIN, 0}, {childFd, POLLIN, 0}};
        const int ready = ::poll(watch, childFd >= 0 ? 2 : 1, timeout);
        const long long at = now();
        for (auto it = delayed.begin(); it != delayed.end();) {
            if (it->second <= at) {
                answer(it->first, 0);
                it = delayed.erase(it);
            } else {
                ++it;
            }
        }
        if (ready == 0)
            continue;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watch[0].revents & POLLIN) {
            std::fill(callBuffer.begin(), callBuffer.end(), 0);
            auto* call = reinterpret_cast<seccomp_notif*>(callBuffer.data());
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, call) == 0) {
                // A held call's thread waits, unanswered until the program
                // ends or for the delay given.
                if (holds(*call)) {
                    if (hold().delayMs >= 0)
                        delayed.emplace_back(call->id, now() + hold().delayMs);
                    continue;
                }
                // Standing for a stalled drive, the guard judges nothing else.
                answer(call->id, hold().kind == HoldKind::none ? judge(*call) : 0);
            }
            continue;
        }
        if ((watch[0].revents & (POLLHUP | POLLERR)) || (watch[1].revents & POLLIN))
            break;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
