/*
 * Lists the user's processes by resident memory and force quits one on request. A fetch takes a
 * snapshot in the background, narrows it with selectEntries, flags the rows isProtected refuses
 * and opens a handle for the others, then replaces m_processes and m_session together.
 * forceKillProcess looks the pid up in that published list, signals through the stored handle
 * instead of the bare pid, and schedules another fetch. m_isScanActive keeps two scans from
 * overlapping.
 */
#include "Performance/ProcessMonitorService.h"

#include "Format/ByteFormat.h"
#include "Platform/Background.h"
#include "Platform/Console.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace kv {

ProcessMonitorService& ProcessMonitorService::shared()
{
    // Allocated once and not deleted, so no destructor runs for it while the program is shutting
    // down.
    static ProcessMonitorService* instance = new ProcessMonitorService;
    return *instance;
}

ProcessMonitorService::ProcessMonitorService(QObject* parent)
    : QObject(parent)
{
}

QVariantList ProcessMonitorService::processList() const
{
    QVariantList out;
    for (const RunningProcess& p : m_processes) {
        out << QVariantMap{{QStringLiteral("id"), p.id.toString()},
                           {QStringLiteral("pid"), p.pid},
                           {QStringLiteral("name"), p.name},
                           {QStringLiteral("memoryText"), ByteFormat::memory(p.memoryUsage)},
                           {QStringLiteral("icon"), p.icon},
                           {QStringLiteral("isSystem"), p.isSystem},
                           {QStringLiteral("forceQuitTitle"), forceQuitTitle(p.name)}};
    }
    return out;
}

QList<ProcessTable::Entry> ProcessMonitorService::selectEntries(QList<ProcessTable::Entry> all, uid_t uid)
{
    // Taking `all` by value lets this filter and sort its own copy; the caller still needs the
    // full snapshot. Rows with no resident memory go too.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [uid](const ProcessTable::Entry& e) {
                                 return e.kernelThread || e.uid != uid || e.state == 'Z' || e.state == 'X' || e.rssBytes <= 0;
                             }),
              all.end());
    std::stable_sort(all.begin(), all.end(), [](const ProcessTable::Entry& a, const ProcessTable::Entry& b) {
        return a.rssBytes > b.rssBytes;
    });
    // Cutting has to follow the sort, so that the rows lost are the smallest: of 45 matches, the
    // 15 with the least memory go.
    if (all.size() > maxEntries)
        all.resize(maxEntries);
    return all;
}

bool ProcessMonitorService::isProtected(int pid, const QString& name, const QSet<int>& session)
{
    // Quitting one of these ends or breaks the desktop session itself.
    static const QSet<QString> sessionPrograms = {
        QStringLiteral("systemd"), QStringLiteral("dbus-daemon"), QStringLiteral("dbus-broker"),
        QStringLiteral("dbus-broker-launch"), QStringLiteral("xorg"), QStringLiteral("x"), QStringLiteral("xwayland"),
        QStringLiteral("gdm-x-session"), QStringLiteral("gdm-wayland-session"), QStringLiteral("gnome-shell"),
        QStringLiteral("gnome-session"), QStringLiteral("gnome-session-binary"), QStringLiteral("gnome-session-b"),
        QStringLiteral("gnome-session-ctl"), QStringLiteral("mutter"), QStringLiteral("kwin_wayland"),
        QStringLiteral("kwin_wayland_wrapper"), QStringLiteral("kwin_wayland_wr"), QStringLiteral("kwin_x11"),
        QStringLiteral("plasmashell"), QStringLiteral("ksmserver"), QStringLiteral("startplasma-wayland"),
        QStringLiteral("startplasma-way"), QStringLiteral("startplasma-x11"), QStringLiteral("plasma_session"),
        QStringLiteral("xfce4-session"), QStringLiteral("xfwm4"), QStringLiteral("xfce4-panel"), QStringLiteral("xfdesktop"),
        QStringLiteral("cinnamon"), QStringLiteral("cinnamon-session"), QStringLiteral("cinnamon-sessio"),
        QStringLiteral("muffin"), QStringLiteral("mate-session"), QStringLiteral("marco"), QStringLiteral("mate-panel"),
        QStringLiteral("lxqt-session"), QStringLiteral("lxqt-panel"), QStringLiteral("lxsession"), QStringLiteral("lxpanel"),
        QStringLiteral("openbox"), QStringLiteral("budgie-wm"), QStringLiteral("budgie-panel"), QStringLiteral("sway"),
        QStringLiteral("hyprland"), QStringLiteral("weston"), QStringLiteral("labwc"), QStringLiteral("wayfire"),
        QStringLiteral("river"), QStringLiteral("i3"),
    };
    // Names are compared in lower case, so the set must hold lower-case entries. Some appear a
    // second time cut to 15 characters, such as "gnome-session-b", because the kernel's short
    // process name holds no more than that.
    return pid <= 1 || pid == int(::getpid()) || session.contains(pid) || sessionPrograms.contains(name.toLower());
}

QSet<int> ProcessMonitorService::sessionProcesses(const QList<ProcessTable::Entry>& all, int self, const QList<int>& leaders)
{
    QHash<int, int> parent;
    for (const ProcessTable::Entry& e : all)
        parent.insert(e.pid, e.ppid);
    QSet<int> out;
    // Climbs from `self` by parent pid. With 500 under 400 under 1, whose parent is 0, the set
    // becomes {500, 400, 1}. A pid missing from the snapshot has parent 0 and ends the climb, and
    // the contains() test ends it if the parent links form a loop.
    for (int pid = self; pid > 0 && !out.contains(pid); pid = parent.value(pid, 0))
        out.insert(pid);
    for (int leader : leaders)
        if (leader > 0)
            out.insert(leader);
    return out;
}

QString ProcessMonitorService::forceQuitTitle(const QString& name)
{
    return QStringLiteral("Force Quit ") + name + QLatin1Char('?');
}

namespace {

// The leader of the login session we run in (the display manager's session
// worker or the log-in shell), from systemd-logind's record of it.
int loginSessionLeader()
{
    QByteArray id = qgetenv("XDG_SESSION_ID");
    if (id.isEmpty()) {
        QFile f(QStringLiteral("/proc/self/sessionid"));
        if (f.open(QIODevice::ReadOnly))
            id = f.readAll().trimmed();
    }
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,32}$"));
    // 4294967295 is the kernel's value for a session id that was never set. The pattern keeps
    // slashes and dots out of the id, since it becomes a file name below. Returning 0 means no
    // leader, which sessionProcesses skips.
    if (id.isEmpty() || id == "4294967295" || !plain.match(QString::fromLatin1(id)).hasMatch())
        return 0;
    QFile f(QStringLiteral("/run/systemd/sessions/") + QString::fromLatin1(id));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.read(65536).split('\n'))
        if (line.startsWith("LEADER="))
            return line.mid(7).toInt();
    return 0;
}

} // namespace

void ProcessMonitorService::fetchRunningProcesses()
{
    // A request made during a scan is dropped, not queued.
    if (m_isScanActive)
        return;
    m_isScanActive = true;
    emit isScanActiveChanged();
    runInBackground(this, [] {
        QList<RunningProcess> list;
        const QList<ProcessTable::Entry> all = ProcessTable::snapshot();
        QList<int> leaders{loginSessionLeader(), int(::getsid(0))};
        // Built from the unfiltered snapshot, because the processes above ours may belong to
        // another user and selectEntries would remove them.
        const QSet<int> session = sessionProcesses(all, int(::getpid()), leaders);
        for (const ProcessTable::Entry& e : selectEntries(all, ::getuid())) {
            RunningProcess p;
            p.id = QUuid::createUuid();
            p.pid = e.pid;
            p.name = ProcessTable::commandName(e);
            p.memoryUsage = e.rssBytes;
            p.icon = QStringLiteral("image://fileicon/icon:") + p.name.toLower();
            // The displayed name and the kernel's short name can differ, so a match on either
            // protects the row. The second call needs no session set, as the first has already
            // tested the pid.
            p.isSystem = isProtected(e.pid, p.name, session) || isProtected(e.pid, e.comm);
            // Opened while the row is read: the handle can only ever reach
            // this very process, whatever later happens to its pid.
            if (!p.isSystem)
                p.handle = ProcessTable::open(e.pid, e.startTime);
            // Protected rows carry no handle by design, so a missing one means the process is gone
            // just for the others.
            if (!p.isSystem && !p.handle)
                continue;   // gone already
            list << p;
        }
        return std::pair(std::move(list), session);
    }, [this](std::pair<QList<RunningProcess>, QSet<int>> result) {
        // Both members are set before processesChanged, so its listeners see a list and session
        // set from one scan. The scan still counts as active during that signal, so a fetch
        // started from a directly connected handler returns at once.
        m_session = std::move(result.second);
        m_processes = std::move(result.first);
        emit processesChanged();
        m_isScanActive = false;
        emit isScanActiveChanged();
    });
}

void ProcessMonitorService::forceKillProcess(int pid)
{
    const auto it = std::find_if(m_processes.cbegin(), m_processes.cend(), [pid](const RunningProcess& p) { return p.pid == pid; });
    // The order of these tests matters: the iterator is read once it is known to be valid, and a
    // null handle is refused before the switch uses it. isProtected is asked again, so a row
    // published without its isSystem flag is still refused.
    if (it == m_processes.cend()) {
        setMessage(QStringLiteral("That process is no longer listed."));
    } else if (it->isSystem || !it->handle || isProtected(it->pid, it->name, m_session)) {
        setMessage(QStringLiteral("%1 is protected and cannot be force quit.").arg(it->name));
    } else {
        switch (it->handle->sendSignal(SIGKILL)) {
        case ProcessTable::Handle::Outcome::sent:
            setMessage(QString());
            break;
        case ProcessTable::Handle::Outcome::exited:
            setMessage(QStringLiteral("%1 had already quit.").arg(it->name));
            break;
        case ProcessTable::Handle::Outcome::notPermitted:
            setMessage(QStringLiteral("Not permitted to force quit %1.").arg(it->name));
            break;
        case ProcessTable::Handle::Outcome::failed:
            setMessage(QStringLiteral("%1 could not be force quit.").arg(it->name));
            break;
        }
        // An empty message here means the signal was sent; the other outcomes are also logged.
        if (!m_message.isEmpty())
            Console::line(QStringLiteral("[ProcessMonitor] ") + m_message);
    }
    // Runs after refusals and failures too, so a stale row is replaced by a fresh list.
    QTimer::singleShot(m_refreshDelayMs, this, &ProcessMonitorService::fetchRunningProcesses);
}

void ProcessMonitorService::setMessage(const QString& m)
{
    // Repeating the same message emits no signal, so a second identical refusal does not notify
    // the view again.
    if (m_message == m)
        return;
    m_message = m;
    emit messageChanged();
}

} // namespace kv
