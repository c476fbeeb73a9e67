#pragma once

// Fixtures for the root helpers' tests, in plain C++ like the helpers
// themselves (no Qt, no application library).
#include <filesystem>
#include <string>
#include <vector>

namespace admintest {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    // Creates the folders of `relative` below it; the absolute path.
    std::string mkdir(const std::string& relative) const;
    // Writes `content` to `relative` (creating its folders); the absolute path.
    std::string write(const std::string& relative, const std::string& content) const;

private:
    std::string m_path;
};

bool exists(const std::string& path);   // a dangling link counts

struct Run {
    int exitCode = -1;
    std::string standardError;
};
// Runs `program` with `args`, environment `env` added to ours; waits for it.
Run run(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& env = {});

// A tmpfs mounted at `at` in a mount namespace of this test process's own,
// so nothing outside sees it. ok() is false without the rights to mount.
class Tmpfs {
public:
    explicit Tmpfs(const std::string& at);
    // `from` bound at `at` instead (the same folder under a second name).
    Tmpfs(const std::string& from, const std::string& at);
    ~Tmpfs();
    bool ok() const { return m_ok; }

private:
    std::string m_at;
    bool m_ok = false;
};

} // namespace admintest
