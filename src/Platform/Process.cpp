#include "Platform/Process.h"

#include "Platform/ApplicationGoing.h"
#include "Platform/Background.h"
#include "Platform/Paths.h"
#include "Platform/SysError.h"
#include "Platform/UniqueFd.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

extern char** environ;

namespace kv {

namespace {

// Writes to a pipe whose reader may be gone without the process-wide SIGPIPE:
// the signal is held for this thread and a pending one taken back.
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pendingBefore;
    ::sigpending(&pendingBefore);
    const ssize_t n = ::write(fd, data, size);
    const int err = errno;
    if (n < 0 && err == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
        const timespec now{};
        ::sigtimedwait(&pipeSignal, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = err;
    return n;
}

qint64 monotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read.reset(fds[0]);
        write.reset(fds[1]);
        return true;
    }
};

// Reads what `fd` has now into `into`; false at its end (or on an error).
bool drain(UniqueFd& fd, QByteArray& into)
{
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n > 0) {
            into.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        fd.reset();
        return false;
    }
}

// Whether `pid` exited within `ms` milliseconds (reaped then).
bool exitsWithin(pid_t pid, int exited, qint64 ms)
{
    int status = 0;
    for (const qint64 until = monotonicMs() + ms;;) {
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid || (waited < 0 && errno == ECHILD))
            return true;
        const qint64 left = until - monotonicMs();
        if (left <= 0)
            return false;
        pollfd fd{exited, POLLIN, 0};
        ::poll(&fd, exited >= 0 ? 1 : 0, int(std::min<qint64>(left, exited >= 0 ? left : 50)));
    }
}

// Ends a child as the application goes: asked first, so that pkexec can take
// its prompt down, then killed. A child that became root's own (pkexec runs
// the helper once the password was given) cannot be signalled by us; it is
// left to finish its work, and the application goes without waiting for it.
void endBeforeQuitting(pid_t pid, int exited)
{
    constexpr qint64 graceMs = 3000;
    if (::kill(pid, SIGTERM) != 0 || exitsWithin(pid, exited, graceMs))
        return;
    if (::kill(pid, SIGKILL) == 0)
        exitsWithin(pid, exited, graceMs);
}

} // namespace

ProcessResult runProcess(const QString& program, const QStringList& arguments, int timeoutMs,
                         const QByteArray& standardInput, qint64 maxOutputBytes, int standardInputFd,
                         bool endsWithApplication)
{
    // Arguments are often paths: each goes to the program as the bytes it
    // stands for (Paths::toNative), so a name that is not UTF-8 reaches it
    // whole rather than as a look-alike with U+FFFD in it.
    QList<QByteArray> args;
    args.reserve(arguments.size());
    for (const QString& a : arguments)
        args << Paths::toNative(a);
    return runNativeProcess(Paths::toNative(program), args, timeoutMs, standardInput, maxOutputBytes, standardInputFd,
                            endsWithApplication);
}

ProcessResult runNativeProcess(const QByteArray& program, const QList<QByteArray>& arguments, int timeoutMs,
                               const QByteArray& standardInput, qint64 maxOutputBytes, int standardInputFd,
                               bool endsWithApplication)
{
    ProcessResult r;
    Pipe in, out, err;
    if (program.isEmpty() || program.contains('\0') || !in.open() || !out.open() || !err.open()) {
        r.errorText = program.isEmpty() ? QStringLiteral("No program was named") : sysError(errno);
        return r;
    }
    std::vector<QByteArray> owned{program};
    for (const QByteArray& a : arguments)
        owned.push_back(a);
    std::vector<char*> argv;
    for (QByteArray& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, standardInputFd >= 0 ? standardInputFd : in.read.get(), 0);
    ::posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    ::posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = program.contains('/')
                       ? ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                       : ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    in.read.reset();
    out.write.reset();
    err.write.reset();
    if (rc != 0) {
        r.errorText = QString::fromLocal8Bit(program) + QStringLiteral(": ") + sysError(rc);
        return r;
    }
    r.started = true;

    // The child's end is watched through a pidfd where the kernel has them,
    // else by a look every 50 ms: a child that leaves its output open to a
    // grandchild still ends the wait when it exits.
    UniqueFd exited(int(::syscall(SYS_pidfd_open, pid, 0)));
    for (UniqueFd* fd : {&in.write, &out.read, &err.read})
        ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
    if (standardInput.isEmpty() || standardInputFd >= 0)
        in.write.reset();
    // A negative time-out waits as long as the program runs.
    const qint64 deadline = timeoutMs < 0 ? std::numeric_limits<qint64>::max() : monotonicMs() + timeoutMs;
    qsizetype written = 0;
    bool finished = false;
    bool quit = false;
    int status = 0;
    const int going = endsWithApplication ? applicationGoingFd() : -1;
    while (!finished) {
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid || (waited < 0 && errno == ECHILD)) {
            finished = true;
            break;
        }
        const qint64 left = deadline - monotonicMs();
        if (left <= 0) {
            r.timedOut = true;
            r.errorText = QStringLiteral("timed out");
            break;
        }
        if (going >= 0 && applicationGoing()) {
            quit = true;
            break;
        }
        pollfd fds[5];
        nfds_t n = 0;
        const auto watch = [&](const UniqueFd& fd, short events) {
            if (fd.get() >= 0)
                fds[n++] = pollfd{fd.get(), events, 0};
        };
        watch(out.read, POLLIN);
        watch(err.read, POLLIN);
        watch(in.write, POLLOUT);
        watch(exited, POLLIN);
        if (going >= 0)
            fds[n++] = pollfd{going, POLLIN, 0};
        const int wait = exited.get() >= 0 ? int(std::min<qint64>(left, INT_MAX)) : int(std::min<qint64>(left, 50));
        if (::poll(fds, n, wait) < 0 && errno != EINTR)
            break;
        if (out.read.get() >= 0)
            drain(out.read, r.standardOutput);
        if (err.read.get() >= 0)
            drain(err.read, r.standardError);
        if (in.write.get() >= 0) {
            const ssize_t w = writeWithoutSigpipe(in.write.get(), standardInput.constData() + written,
                                                  size_t(standardInput.size() - written));
            if (w > 0)
                written += w;
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written >= standardInput.size())
                in.write.reset();
        }
        if (maxOutputBytes >= 0 && r.standardOutput.size() > maxOutputBytes) {
            r.outputCapped = true;
            break;
        }
    }
    if (quit) {
        r.errorText = QStringLiteral("The application quit");
        endBeforeQuitting(pid, exited.get());
        return r;
    }
    if (!finished) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // What the child wrote before it ended.
    for (auto [fd, into] : {std::pair{&out.read, &r.standardOutput}, std::pair{&err.read, &r.standardError}})
        if (fd->get() >= 0)
            drain(*fd, *into);
    if (maxOutputBytes >= 0 && r.standardOutput.size() > maxOutputBytes) {
        r.standardOutput.truncate(maxOutputBytes);
        r.outputCapped = true;
    }
    if (r.timedOut || r.outputCapped)
        return r;
    if (WIFSIGNALED(status)) {
        r.errorText = QStringLiteral("Process crashed");
        r.exitCode = -1;
    } else {
        r.exitCode = WEXITSTATUS(status);
    }
    return r;
}

bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    const QString found = program.contains(QLatin1Char('/')) ? program : findExecutable(program);
    if (found.isEmpty())
        return false;
    // Everything the children need is made here: between fork and exec
    // only calls that are safe there are made.
    std::vector<QByteArray> owned{Paths::toNative(found)};
    for (const QString& a : arguments)
        owned.push_back(Paths::toNative(a));
    std::vector<char*> argv;
    for (QByteArray& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray folder = Paths::toNative(workingFolder);
    Pipe report;
    if (!report.open())
        return false;
    // Twice forked, so that the program is no child of ours to wait for.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (::fork() == 0) {
            int err = 0;
            if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
                err = errno;
            else {
                ::execve(argv[0], argv.data(), environ);
                err = errno;
            }
            [[maybe_unused]] const ssize_t n = ::write(report.write.get(), &err, sizeof err);
            ::_exit(127);
        }
        ::_exit(0);
    }
    report.write.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Nothing comes back when the program started: the pipe closed on exec.
    int err = 0;
    ssize_t n;
    while ((n = ::read(report.read.get(), &err, sizeof err)) < 0 && errno == EINTR) {
    }
    return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString findExecutable(const QString& name) { return QStandardPaths::findExecutable(name); }

QStringList systemProgramFolders()
{
    return {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"), QStringLiteral("/bin")};
}

bool isRootOwnedPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved) == nullptr)
        return false;
    QByteArray current(resolved);
    for (;;) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0 || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
        if (current == "/")
            return true;
        const qsizetype slash = current.lastIndexOf('/');
        current.truncate(slash > 0 ? slash : 1);
    }
}

QString trustedSystemProgram(const QString& name, const QStringList& folders)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    for (const QString& folder : folders) {
        const QString candidate = folder + QLatin1Char('/') + name;
        const QByteArray native = QFile::encodeName(candidate);
        struct stat st {};
        if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(native.constData(), X_OK) != 0)
            continue;
        if (isRootOwnedPath(candidate))
            return candidate;
    }
    return {};
}

} // namespace kv
