#pragma once

#include "Platform/UserDefaults.h"

#include <QProcess>
#include <QStringList>

namespace kvtest {

struct HelperRun {
    bool killed = false;   // ended by its own SIGKILL at the fault point
    int exitCode = -1;
    QByteArray errors;
};

// Runs tests/support/fault_helper.cpp's program with `arguments`, killing
// itself the `n`-th time it reaches `point` ("-" for none). It inherits this
// process's HOME and XDG folders, and the settings set here (written first).
inline HelperRun runHelper(const QString& point, int n, const QStringList& arguments, int timeoutMs = 60000)
{
    kv::UserDefaults::standard().flush();
    QProcess p;
    p.start(QStringLiteral(KV_FAULT_HELPER), QStringList{point, QString::number(n)} + arguments);
    HelperRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.errors = p.readAllStandardError();
    return r;
}

} // namespace kvtest
