// Our own open() and its kin in front of the C library's, so that a test can
// change what stands at a name at the very moment a reader opens it. Built
// without fortification and large-file renaming so each name is itself.
#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS

#include "support/SwapAtOpen.h"

#include <QFile>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards g_armed. It is not recursive, so nothing done while holding it may open a file: the
// wrappers below could try to take it again in the same thread.
std::mutex g_mutex;
std::string g_armed;
// Lets the wrappers skip the lock while no swap is armed, since every open that reaches them in
// the process passes this check.
std::atomic<bool> g_isArmed{false};
std::atomic<bool> g_swapped{false};

// Replaces the armed file with a named pipe just before the real open runs, so the caller opens
// the pipe although an earlier check of the name saw the old file. The name must match byte for
// byte: with /tmp/a armed, opening /tmp/./a changes nothing.
void swapIfArmed(const char* path)
{
    if (!g_isArmed.load(std::memory_order_acquire) || !path)
        return;
    std::lock_guard lock(g_mutex);
    if (g_armed.empty() || g_armed != path)
        return;
    // The pipe is made beside the target, so the rename stays within one file system and replaces
    // the name in a single step, with no moment when it is absent. A pipe left over from an
    // earlier run is removed first, as mkfifo fails on an existing name.
    const std::string pipe = g_armed + ".swap-pipe";
    ::unlink(pipe.c_str());
    if (::mkfifo(pipe.c_str(), 0600) == 0 && ::rename(pipe.c_str(), g_armed.c_str()) == 0)
        g_swapped = true;
    // Disarmed even when the swap failed, so each arming is tried at most once and later opens of
    // the name pass straight through.
    g_armed.clear();
    g_isArmed = false;
}

// O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared: testing for any shared
// bit would take a plain O_DIRECTORY open for one that carries a mode.
bool takesMode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

// Callers pass a mode only with these flags, and reading an argument that was not passed is
// undefined, so other opens get 0. A variadic argument is read in its promoted type, hence the
// int.
mode_t modeOf(int flags, va_list args) { return takesMode(flags) ? mode_t(va_arg(args, int)) : 0; }

template <typename Fn>
Fn next(const char* name)
{
    // RTLD_NEXT finds the definition that comes after this one in the search order; an ordinary
    // lookup could return the wrapper itself and recurse without end.
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using Open2Fn = int (*)(const char*, int);
using OpenAt2Fn = int (*)(int, const char*, int);

} // namespace

namespace kvtest {

// Arms one swap, replacing any still pending and forgetting an earlier result. The flag is raised
// last, once the path is in place.
void swapForPipeAtOpen(const QString& path)
{
    std::lock_guard lock(g_mutex);
    g_armed = QFile::encodeName(path).toStdString();
    g_swapped = false;
    g_isArmed = true;
}

// Ends the arming as well as reporting it, so a name that was never opened cannot be swapped
// later. The result is cleared on reading: a second call returns false.
bool swappedAtOpen()
{
    std::lock_guard lock(g_mutex);
    g_armed.clear();
    g_isArmed = false;
    return g_swapped.exchange(false);
}

} // namespace kvtest

extern "C" {

// The C library's fortified entry points, which code built with fortification may call instead of
// open and openat. They take no mode, and the header does not declare them with fortification off.
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dir, const char* path, int flags);
int __openat64_2(int dir, const char* path, int flags);

// The mode is collected before the swap and always passed on; the real function ignores it when
// the flags create nothing. The static keeps the looked-up address, so the search runs once for
// each wrapper.
#define KV_OPEN(name)                                                                                                  \
    int name(const char* path, int flags, ...)                                                                         \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        const mode_t mode = modeOf(flags, args);                                                                       \
        va_end(args);                                                                                                  \
        swapIfArmed(path);                                                                                             \
        static const OpenFn real = next<OpenFn>(#name);                                                                \
        return real(path, flags, mode);                                                                                \
    }
// Only absolute paths are compared, because for them the directory descriptor is ignored. A
// relative name depends on that descriptor and could match an armed relative path that means
// another file.
#define KV_OPENAT(name)                                                                                                \
    int name(int dir, const char* path, int flags, ...)                                                                \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        const mode_t mode = modeOf(flags, args);                                                                       \
        va_end(args);                                                                                                  \
        if (path && path[0] == '/')                                                                                    \
            swapIfArmed(path);                                                                                         \
        static const OpenAtFn real = next<OpenAtFn>(#name);                                                            \
        return real(dir, path, flags, mode);                                                                           \
    }
#define KV_OPEN2(name)                                                                                                 \
    int name(const char* path, int flags)                                                                              \
    {                                                                                                                  \
        swapIfArmed(path);                                                                                             \
        static const Open2Fn real = next<Open2Fn>(#name);                                                              \
        return real(path, flags);                                                                                      \
    }
#define KV_OPENAT2(name)                                                                                               \
    int name(int dir, const char* path, int flags)                                                                     \
    {                                                                                                                  \
        if (path && path[0] == '/')                                                                                    \
            swapIfArmed(path);                                                                                         \
        static const OpenAt2Fn real = next<OpenAt2Fn>(#name);                                                          \
        return real(dir, path, flags);                                                                                 \
    }

// Each name is wrapped separately because a caller's build settings decide which one it links to,
// and each forwards to the next function of its own name.
KV_OPEN(open)
KV_OPEN(open64)
KV_OPENAT(openat)
KV_OPENAT(openat64)
KV_OPEN2(__open_2)
KV_OPEN2(__open64_2)
KV_OPENAT2(__openat_2)
KV_OPENAT2(__openat64_2)

} // extern "C"
