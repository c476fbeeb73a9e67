#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <sys/types.h>

// The processes of this machine, read straight from /proc/<pid>/stat (no
// child process), and force quit through a pidfd that pins the very process
// that was listed.
namespace kv::ProcessTable {

struct Entry {
    int pid = 0;
    int ppid = 0;             // the parent
    int session = 0;          // the session's leader
    uid_t uid = 0;
    QString comm;             // the kernel's short name (at most 15 bytes)
    char state = '?';
    bool kernelThread = false;
    qint64 rssBytes = 0;
    quint64 startTime = 0;    // clock ticks after boot: with the pid, names one process for good
};

// One /proc/<pid>/stat line; the name may hold spaces and parentheses.
// `pageSize` turns the resident page count into bytes.
std::optional<Entry> parseStat(const QByteArray& text, qint64 pageSize);

// Every process now (kernel threads included, marked).
QList<Entry> snapshot(const QString& procRoot = QStringLiteral("/proc"));

// The program's name as started: the last part of argv[0] from
// /proc/<pid>/cmdline, which is not cut short like comm; comm otherwise.
QString commandName(const Entry& e, const QString& procRoot = QStringLiteral("/proc"));

// An open handle on one listed process. Signals go to that process only:
// once it has exited, its pid may be given to another process, but the
// handle never reaches the newcomer.
class Handle {
public:
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int pid() const { return m_pid; }

    enum class Outcome { sent, exited, notPermitted, failed };
    Outcome sendSignal(int signal) const;

private:
    friend std::shared_ptr<Handle> open(int, quint64, const QString&);
    Handle(int fd, int pid) : m_fd(fd), m_pid(pid) {}
    int m_fd = -1;
    int m_pid = 0;
};

// Opens a handle on the process `pid` started at `startTime`, or nothing when
// that process is gone (exited, or its pid already belongs to another one).
std::shared_ptr<Handle> open(int pid, quint64 startTime, const QString& procRoot = QStringLiteral("/proc"));

} // namespace kv::ProcessTable
