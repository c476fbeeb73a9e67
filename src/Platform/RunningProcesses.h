#pragma once

#include <QList>
#include <QString>

// The processes running on this machine, read from /proc.
namespace kv::RunningProcesses {

struct Process {
    int pid = 0;
    QString executable;   // the program file it runs, as /proc/<pid>/exe names it
    // For an interpreter (a shell, python, perl …) the script it was started
    // on: the first argument after its options, made absolute against the
    // process's working folder. Empty otherwise.
    QString script;
};

// The script that an interpreter's command line (the NUL-separated
// /proc/<pid>/cmdline) names, made absolute against `cwd`; empty when
// `executable` is no interpreter or no script is named.
QString scriptOf(const QString& executable, const QByteArray& cmdline, const QString& cwd);

// Every process whose program can be read (the user's own, or all of them
// for root); kernel threads have none and are left out.
QList<Process> list(const QString& procRoot = QStringLiteral("/proc"));

// The Flatpak application a process belongs to, from the ".flatpak-info"
// inside its sandbox; empty outside Flatpak or when it cannot be read.
QString flatpakAppId(int pid, const QString& procRoot = QStringLiteral("/proc"));

} // namespace kv::RunningProcesses
