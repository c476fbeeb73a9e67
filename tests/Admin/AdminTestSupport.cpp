/*
 * Gives the helper tests real folders, processes and mounts to work on. TempDir and Tmpfs undo
 * their work in their destructors, so declaration order matters: a Tmpfs inside a TempDir must be
 * declared after it, to be unmounted before the folder is deleted. Programs started by run()
 * inherit the private mount namespace and see the same mounts.
 */
#include "AdminTestSupport.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

extern char** environ;

namespace admintest {

TempDir::TempDir()
{
    // mkdtemp fills in the X's in place. On failure the path stays empty, and the destructor then
    // removes nothing.
    std::string pattern = (fs::temp_directory_path() / "kv-admin-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
}

TempDir::~TempDir()
{
    if (m_path.empty())
        return;
    // Errors are collected here, not thrown out of a destructor. lchown changes a link itself, so
    // the link's target keeps its owner.
    std::error_code ec;
    // Owners and modes changed by a test must not keep the cleanup out.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        ::lchown(it->path().c_str(), ::getuid(), ::getgid());
    ::chmod(m_path.c_str(), 0700);
    fs::remove_all(m_path, ec);
}

std::string TempDir::mkdir(const std::string& relative) const
{
    const std::string p = m_path + "/" + relative;
    fs::create_directories(p);
    return p;
}

std::string TempDir::write(const std::string& relative, const std::string& content) const
{
    const std::string p = m_path + "/" + relative;
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The exit code stays -1 when the pipe or fork fails or a signal ends the program; 127 means it
// could not be executed. Only standard error is captured.
Run run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    Run result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Pointers are taken once `environment` is complete, since growing it could move the strings.
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buf[4096];
    ssize_t n;
    // Reads to the end before waiting: a child blocked on a full pipe would never exit.
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
        result.standardError.append(buf, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

namespace {
bool ownMountNamespace()
{
    // Done once per process. Private propagation keeps later mounts from spreading back to the
    // namespace it was copied from.
    static const bool ok =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ok;
}
} // namespace

Tmpfs::Tmpfs(const std::string& at) : m_at(at)
{
    // The mount is tried only once the namespace is separate; otherwise it would show up
    // system-wide.
    m_ok = ownMountNamespace() && ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0;
}

Tmpfs::Tmpfs(const std::string& from, const std::string& at) : m_at(at)
{
    m_ok = ownMountNamespace() && ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

Tmpfs::~Tmpfs()
{
    // Detaches even while something still uses the mount, and only if this object made it.
    if (m_ok)
        ::umount2(m_at.c_str(), MNT_DETACH);
}

} // namespace admintest
