#include "Performance/ProcessMonitorService.h"

#include "Format/ByteFormat.h"
#include "Platform/Console.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace kv {

ProcessMonitorService& ProcessMonitorService::shared()
{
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
                           {QStringLiteral("isSystem"), p.isSystem}};
    }
    return out;
}

QList<ProcessTable::Entry> ProcessMonitorService::selectEntries(QList<ProcessTable::Entry> all, uid_t uid)
{
    all.erase(std::remove_if(all.begin(), all.end(),
                             [uid](const ProcessTable::Entry& e) {
                                 return e.kernelThread || e.uid != uid || e.state == 'Z' || e.state == 'X' || e.rssBytes <= 0;
                             }),
              all.end());
    std::stable_sort(all.begin(), all.end(), [](const ProcessTable::Entry& a, const ProcessTable::Entry& b) {
        return a.rssBytes > b.rssBytes;
    });
    if (all.size() > maxEntries)
        all.resize(maxEntries);
    return all;
}

bool ProcessMonitorService::isProtected(int pid, const QString& name)
{
    const QString lower = name.toLower();
    return pid <= 1 || pid == int(::getpid()) || lower == QLatin1String("finder") || lower == QLatin1String("dock");
}

void ProcessMonitorService::fetchRunningProcesses()
{
    if (m_isScanActive)
        return;
    m_isScanActive = true;
    emit isScanActiveChanged();
    QPointer<ProcessMonitorService> self(this);
    QThreadPool::globalInstance()->start([self] {
        QList<RunningProcess> list;
        for (const ProcessTable::Entry& e : selectEntries(ProcessTable::snapshot(), ::getuid())) {
            RunningProcess p;
            p.id = QUuid::createUuid();
            p.pid = e.pid;
            p.name = ProcessTable::commandName(e);
            p.memoryUsage = e.rssBytes;
            p.icon = QStringLiteral("image://fileicon/icon:") + p.name.toLower();
            p.isSystem = isProtected(e.pid, p.name);
            // Opened while the row is read: the handle can only ever reach
            // this very process, whatever later happens to its pid.
            if (!p.isSystem)
                p.handle = ProcessTable::open(e.pid, e.startTime);
            if (!p.isSystem && !p.handle)
                continue;   // gone already
            list << p;
        }
        QMetaObject::invokeMethod(qApp, [self, list = std::move(list)]() mutable {
            if (!self)
                return;
            self->m_processes = std::move(list);
            emit self->processesChanged();
            self->m_isScanActive = false;
            emit self->isScanActiveChanged();
        }, Qt::QueuedConnection);
    });
}

void ProcessMonitorService::forceKillProcess(int pid)
{
    const auto it = std::find_if(m_processes.cbegin(), m_processes.cend(), [pid](const RunningProcess& p) { return p.pid == pid; });
    if (it == m_processes.cend()) {
        setMessage(QStringLiteral("That process is no longer listed."));
    } else if (it->isSystem || !it->handle || isProtected(it->pid, it->name)) {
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
        if (!m_message.isEmpty())
            Console::line(QStringLiteral("[ProcessMonitor] ") + m_message);
    }
    QTimer::singleShot(m_refreshDelayMs, this, &ProcessMonitorService::fetchRunningProcesses);
}

void ProcessMonitorService::setMessage(const QString& m)
{
    if (m_message == m)
        return;
    m_message = m;
    emit messageChanged();
}

} // namespace kv
