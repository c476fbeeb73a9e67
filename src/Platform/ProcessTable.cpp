/*
 * Reads process entries from the stat files below a proc folder and sends signals through pidfds.
 * snapshot() walks the numeric folder names and has readEntry() fetch each stat file, whose text
 * parseStat() turns into an Entry. open() takes the pid and start time of such an entry, pins the
 * process, then goes through readEntry() again to confirm who it is before a Handle exists.
 */
#include "Platform/ProcessTable.h"
#include "Platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kv::ProcessTable {

namespace {

constexpr unsigned long kernelThreadFlag = 0x00200000;   // PF_KTHREAD

// Reads a small /proc file relative to an open /proc folder.
int readAt(int dirFd, const char* path, char* buf, size_t size)
{
    const UniqueFd fd(::openat(dirFd, path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return -1;
    return int(::read(fd.get(), buf, size));
}

std::optional<Entry> readEntry(int procFd, const char* pidName, qint64 pageSize)
{
    char path[64];
    char buf[1024];
    ::snprintf(path, sizeof path, "%s/stat", pidName);
    const int n = readAt(procFd, path, buf, sizeof buf);
    if (n <= 0)
        return std::nullopt;
    // fromRawData() wraps buf without copying, so the text must not outlive this call. The entry
    // keeps only numbers and a decoded QString.
    auto e = parseStat(QByteArray::fromRawData(buf, n), pageSize);
    if (!e)
        return std::nullopt;
    struct stat st {};
    if (::fstatat(procFd, pidName, &st, 0) == 0)
        e->uid = st.st_uid;
    return e;
}

qint64 pageSize()
{
    static const qint64 size = ::sysconf(_SC_PAGESIZE);
    return size;
}

} // namespace

std::optional<Entry> parseStat(const QByteArray& text, qint64 pageSz)
{
    const int open = text.indexOf('(');
    // The last ")" ends the name, since the name may hold one itself: "7 (a) b) S 1" gives the pid
    // 7 and the comm "a) b".
    const int close = text.lastIndexOf(')');
    if (open <= 0 || close < open)
        return std::nullopt;
    Entry e;
    bool ok = false;
    e.pid = text.left(open).trimmed().toInt(&ok);
    if (!ok || e.pid <= 0)
        return std::nullopt;
    e.comm = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    const QList<QByteArray> f = text.mid(close + 1).simplified().split(' ');
    // From the state on: index k holds field k + 3 of proc(5).
    if (f.size() < 22 || f[0].isEmpty())
        return std::nullopt;
    e.state = f[0].at(0);
    e.ppid = f[1].toInt();
    e.session = f[3].toInt();
    const unsigned long flags = f[6].toULong(&ok);
    if (!ok)
        return std::nullopt;
    e.kernelThread = flags & kernelThreadFlag;
    // Index 19 is field 22, the start time. Without it an entry could not be told from a later
    // process with the same pid, so a bad number rejects the line.
    e.startTime = f[19].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    const qint64 rssPages = f[21].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // A negative count becomes 0; 100 pages of 4096 bytes give 409600.
    e.rssBytes = std::max<qint64>(0, rssPages) * pageSz;
    return e;
}

QList<Entry> snapshot(const QString& procRoot)
{
    QList<Entry> out;
    const UniqueFd procFd(::open(QFile::encodeName(procRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (procFd.get() < 0)
        return out;
    // closedir() closes the descriptor it was given, so the listing gets a duplicate and procFd
    // stays open for the reads in the loop.
    UniqueFd listFd(::dup(procFd.get()));
    DIR* d = listFd.get() < 0 ? nullptr : ::fdopendir(listFd.get());
    if (!d)
        return out;
    listFd.release();   // closedir closes it
    out.reserve(512);
    while (const dirent* de = ::readdir(d)) {
        if (de->d_name[0] < '1' || de->d_name[0] > '9')
            continue;
        // A process that exits between the listing and the read just drops out.
        if (auto e = readEntry(procFd.get(), de->d_name, pageSize()))
            out << *e;
    }
    ::closedir(d);
    return out;
}

QString commandName(const Entry& e, const QString& procRoot)
{
    QFile f(procRoot + QLatin1Char('/') + QString::number(e.pid) + QStringLiteral("/cmdline"));
    if (f.open(QIODevice::ReadOnly)) {
        // Kernel threads and zombies have an empty cmdline, so base is empty and comm is returned.
        const QByteArray argv0 = f.read(4096).split('\0').value(0);
        const QString base = QFile::decodeName(argv0.mid(argv0.lastIndexOf('/') + 1)).trimmed();
        // A program that rewrote its argv ("nginx: worker process") keeps its comm.
        if (!base.isEmpty() && !base.contains(QLatin1Char(' ')) && !base.contains(QLatin1Char(':')))
            return base;
    }
    return e.comm;
}

Handle::~Handle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Handle::Outcome Handle::sendSignal(int signal) const
{
    if (m_fd < 0)
        return Outcome::failed;
    if (::syscall(SYS_pidfd_send_signal, m_fd, signal, nullptr, 0) == 0)
        return Outcome::sent;
    if (errno == ESRCH)
        return Outcome::exited;
    if (errno == EPERM)
        return Outcome::notPermitted;
    return Outcome::failed;
}

std::shared_ptr<Handle> open(int pid, quint64 startTime, const QString& procRoot)
{
    if (pid <= 0)
        return nullptr;
    // The pidfd comes before the stat read. The other way round, the pid could pass to another
    // process after the check, and the handle would pin that one.
    UniqueFd fd(int(::syscall(SYS_pidfd_open, pid, 0)));
    if (fd.get() < 0)
        return nullptr;
    // The handle now pins whatever process holds the pid; it is the listed
    // one only if it started when the listed one did.
    const UniqueFd procFd(::open(QFile::encodeName(procRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::optional<Entry> now;
    if (procFd.get() >= 0)
        now = readEntry(procFd.get(), QByteArray::number(pid).constData(), pageSize());
    if (!now || now->startTime != startTime)
        return nullptr;
    // The constructor is private and open() is its friend, which std::make_shared is not, hence
    // the plain new.
    return std::shared_ptr<Handle>(new Handle(fd.release(), pid));
}

} // namespace kv::ProcessTable
