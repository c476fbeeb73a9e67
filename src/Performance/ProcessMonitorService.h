#pragma once

#include "Platform/ProcessTable.h"

#include <QObject>
#include <QSet>
#include <QUuid>
#include <QVariantList>
#include <memory>

namespace kv {

struct RunningProcess {
    QUuid id;
    int pid = 0;
    QString name;
    qint64 memoryUsage = 0;   // resident bytes
    QString icon;             // image source for the view
    bool isSystem = false;    // offered no force quit: the session needs it
    std::shared_ptr<ProcessTable::Handle> handle;   // pins the listed process
};

// The user's programs using the most memory, read from /proc off the main
// thread, and force quit of one of them.
class ProcessMonitorService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList processes READ processList NOTIFY processesChanged)
    Q_PROPERTY(bool isScanActive READ isScanActive NOTIFY isScanActiveChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    static ProcessMonitorService& shared();
    explicit ProcessMonitorService(QObject* parent = nullptr);

    static constexpr int maxEntries = 30;

    const QList<RunningProcess>& processes() const { return m_processes; }
    QVariantList processList() const;
    bool isScanActive() const { return m_isScanActive; }
    QString message() const { return m_message; }

    Q_INVOKABLE void fetchRunningProcesses();
    // Force quits the listed entry `pid`; refuses our own process, PID 1, a
    // protected entry and one that is no longer the process that was listed.
    Q_INVOKABLE void forceKillProcess(int pid);

    // The list for one snapshot: the processes of `uid` (kernel threads and
    // zombies left out), largest resident memory first, at most 30.
    static QList<ProcessTable::Entry> selectEntries(QList<ProcessTable::Entry> all, uid_t uid);
    // Whether a process is never offered for force quit: PID 1, this
    // application, a pid of `session` (sessionProcesses()), and the programs
    // a desktop session cannot lose by name (display servers, compositors,
    // desktop shells and session managers, `systemd --user`, the message bus).
    static bool isProtected(int pid, const QString& name, const QSet<int>& session = {});
    // This session's own processes: `self` and every process above it, and
    // the session leaders `leaders` (ours and the login's).
    static QSet<int> sessionProcesses(const QList<ProcessTable::Entry>& all, int self, const QList<int>& leaders);
    // The confirmation's title.
    static QString forceQuitTitle(const QString& name);
    // For tests: the list as a fetch would publish it.
    void setProcessesForTest(QList<RunningProcess> list)
    {
        m_processes = std::move(list);
        emit processesChanged();
    }
    // For tests: how long after a force quit the list is read again.
    void setRefreshDelayMs(int ms) { m_refreshDelayMs = ms; }

signals:
    void processesChanged();
    void isScanActiveChanged();
    void messageChanged();

private:
    void setMessage(const QString& m);

    QList<RunningProcess> m_processes;
    QSet<int> m_session;   // this session's own processes, as of the last fetch
    bool m_isScanActive = false;
    QString m_message;
    int m_refreshDelayMs = 1000;
};

} // namespace kv
