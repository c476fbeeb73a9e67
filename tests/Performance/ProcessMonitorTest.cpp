#include "Performance/ProcessMonitorService.h"
#include "Platform/ProcessTable.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv;

namespace {

// A child that sleeps until it is killed; reaped by the caller.
pid_t startSleeper()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

std::optional<ProcessTable::Entry> entryOf(pid_t pid)
{
    for (const ProcessTable::Entry& e : ProcessTable::snapshot())
        if (e.pid == pid)
            return e;
    return std::nullopt;
}

} // namespace

TEST(ProcessTable, ParsesStatLinesWithAwkwardNames)
{
    const QByteArray line = "4242 (Web Content (x) ) S 1 4242 4242 0 -1 4194560 100 0 0 0 25 5 0 0 20 0 12 0 "
                            "987654 1000000 2560 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0\n";
    const auto e = ProcessTable::parseStat(line, 4096);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->pid, 4242);
    EXPECT_EQ(e->comm, "Web Content (x) ");
    EXPECT_EQ(e->state, 'S');
    EXPECT_FALSE(e->kernelThread);
    EXPECT_EQ(e->startTime, 987654u);
    EXPECT_EQ(e->rssBytes, 2560LL * 4096);

    const auto k = ProcessTable::parseStat("2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 0 0 0 20 0 1 0 5 0 0 "
                                           "18446744073709551615 0 0 0 0 0 0 0 2147483647 0 0 0 0 17 1 0 0\n", 4096);
    ASSERT_TRUE(k);
    EXPECT_TRUE(k->kernelThread);
    EXPECT_FALSE(ProcessTable::parseStat("12 (short) S 1 2\n", 4096));
    EXPECT_FALSE(ProcessTable::parseStat("garbage", 4096));

    // This very process is found, with its memory.
    const auto self = entryOf(::getpid());
    ASSERT_TRUE(self);
    EXPECT_GT(self->rssBytes, 0);
    EXPECT_EQ(self->uid, ::getuid());
}

TEST(ProcessMonitor, ListsTheUsersLargestProcessesAndProtectsSome)
{
    QList<ProcessTable::Entry> all;
    for (int i = 1; i <= 40; ++i) {
        ProcessTable::Entry e;
        e.pid = 1000 + i;
        e.uid = 1000;
        e.rssBytes = qint64(i) * 1000;
        e.state = 'S';
        all << e;
    }
    all[5].uid = 0;              // someone else's
    all[6].kernelThread = true;
    all[7].state = 'Z';          // a zombie holds no memory of its own
    const QList<ProcessTable::Entry> chosen = ProcessMonitorService::selectEntries(all, 1000);
    ASSERT_EQ(chosen.size(), 30);
    EXPECT_EQ(chosen.first().pid, 1040);   // largest first
    for (int i = 1; i < chosen.size(); ++i)
        EXPECT_GE(chosen[i - 1].rssBytes, chosen[i].rssBytes);

    EXPECT_TRUE(ProcessMonitorService::isProtected(1, "init"));
    EXPECT_TRUE(ProcessMonitorService::isProtected(::getpid(), "performance_tests"));
    // What the desktop session cannot lose, by program name (in any case);
    // other programs of the user, whatever they are called elsewhere, can go.
    for (const char* name : {"systemd", "dbus-daemon", "dbus-broker", "Xorg", "Xwayland", "gnome-shell",
                             "gnome-session-binary", "gnome-session-b", "kwin_wayland", "kwin_x11", "plasmashell",
                             "ksmserver", "xfce4-session", "xfwm4", "xfce4-panel", "cinnamon", "mutter", "sway", "weston"})
        EXPECT_TRUE(ProcessMonitorService::isProtected(5000, name)) << name;
    for (const char* name : {"stress-ng", "sleep", "Finder", "Dock", "firefox-esr", "systemd-analyze"})
        EXPECT_FALSE(ProcessMonitorService::isProtected(5000, name)) << name;
    EXPECT_TRUE(ProcessMonitorService::isProtected(5000, "sleep", {4000, 5000}));
}

// The application's ancestors (the terminal or launcher that started it,
// up to PID 1) and the session leaders belong to the session.
TEST(ProcessMonitor, TheSessionIsTheApplicationsAncestorsAndItsLeaders)
{
    auto entry = [](int pid, int ppid) {
        ProcessTable::Entry e;
        e.pid = pid;
        e.ppid = ppid;
        return e;
    };
    const QList<ProcessTable::Entry> all{entry(1, 0),     entry(300, 1),   entry(400, 300), entry(500, 400),
                                         entry(501, 500), entry(600, 1),   entry(700, 800), entry(800, 700)};
    EXPECT_EQ(ProcessMonitorService::sessionProcesses(all, 500, {250, 0}), (QSet<int>{500, 400, 300, 1, 250}));
    // A loop in what /proc said never hangs the walk.
    EXPECT_EQ(ProcessMonitorService::sessionProcesses(all, 700, {}), (QSet<int>{700, 800}));

    // The fields come from /proc/<pid>/stat.
    const auto e = ProcessTable::parseStat("4242 (sleep) S 17 4242 4200 0 -1 4194560 100 0 0 0 25 5 0 0 20 0 1 0 "
                                           "987654 1000000 2560 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0\n",
                                           4096);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ppid, 17);
    EXPECT_EQ(e->session, 4200);
    const auto self = entryOf(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->ppid, int(::getppid()));
    EXPECT_EQ(self->session, int(::getsid(0)));
}

// The name as the program gives it, placeholders and all.
TEST(ProcessMonitor, TheConfirmationNamesTheProgram)
{
    EXPECT_EQ(ProcessMonitorService::forceQuitTitle("python3"), "Force Quit python3?");
    EXPECT_EQ(ProcessMonitorService::forceQuitTitle("a %1 b%2"), "Force Quit a %1 b%2?");
}

TEST(ForceQuit, OnlyTheListedProcessCanBeSignalled)
{
    const pid_t child = startSleeper();
    ASSERT_GT(child, 0);
    const auto e = entryOf(child);
    ASSERT_TRUE(e);

    // The pid now belongs to a process that started at another time (the
    // listed one exited and the pid was given out again): no handle.
    EXPECT_EQ(ProcessTable::open(child, e->startTime + 1), nullptr);

    const auto handle = ProcessTable::open(child, e->startTime);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->sendSignal(0), ProcessTable::Handle::Outcome::sent);

    // The listed process ends; its handle can no longer reach anything,
    // even if the same pid is handed to a newcomer.
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(handle->sendSignal(SIGKILL), ProcessTable::Handle::Outcome::exited);
}

TEST(ForceQuit, ServiceKillsAListedProcessAndRefusesProtectedOnes)
{
    ProcessMonitorService service;
    service.setRefreshDelayMs(10);
    QSignalSpy listed(&service, &ProcessMonitorService::processesChanged);
    service.fetchRunningProcesses();
    service.fetchRunningProcesses();   // ignored while the first runs
    ASSERT_TRUE(listed.wait(20000));
    QTest::qWait(50);   // proves that nothing happens: the ignored second fetch lists nothing
    EXPECT_EQ(listed.count(), 1);
    EXPECT_LE(service.processes().size(), ProcessMonitorService::maxEntries);
    EXPECT_FALSE(service.isScanActive());
    // Whatever of this session the list holds (this process, its parents) is
    // offered no force quit; every row's confirmation names its program.
    const QSet<int> session = ProcessMonitorService::sessionProcesses(ProcessTable::snapshot(), ::getpid(), {});
    for (const RunningProcess& p : service.processes())
        if (session.contains(p.pid))
            EXPECT_TRUE(p.isSystem) << p.pid;
    for (const QVariant& row : service.processList())
        EXPECT_EQ(row.toMap().value("forceQuitTitle").toString(), "Force Quit " + row.toMap().value("name").toString() + "?");

    const pid_t child = startSleeper();
    ASSERT_GT(child, 0);
    const auto e = entryOf(child);
    ASSERT_TRUE(e);
    RunningProcess sleeper{QUuid::createUuid(), child, "sleep", e->rssBytes, {}, false, ProcessTable::open(child, e->startTime)};
    RunningProcess self{QUuid::createUuid(), int(::getpid()), "performance_tests", 1, {}, true, nullptr};
    RunningProcess init{QUuid::createUuid(), 1, "init", 1, {}, false, ProcessTable::open(1, 0)};
    service.setProcessesForTest({sleeper, self, init});

    service.forceKillProcess(::getpid());
    EXPECT_TRUE(service.message().contains("protected"));
    service.forceKillProcess(1);
    EXPECT_TRUE(service.message().contains("protected"));

    service.forceKillProcess(child);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // The same row again: the process is gone, and whatever holds its pid now is safe.
    service.setProcessesForTest({sleeper});
    service.forceKillProcess(child);
    EXPECT_TRUE(service.message().contains("already quit")) << service.message().toStdString();
    EXPECT_TRUE(listed.wait(20000));   // the list is read again after a force quit
}
