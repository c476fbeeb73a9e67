#include "Platform/Process.h"

#include <QProcess>
#include <QStandardPaths>

namespace kv {

ProcessResult runProcess(const QString& program, const QStringList& arguments, int timeoutMs,
                         const QByteArray& standardInput)
{
    ProcessResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.start();
    if (!p.waitForStarted(5000)) {
        r.errorText = p.errorString();
        return r;
    }
    r.started = true;
    if (!standardInput.isEmpty())
        p.write(standardInput);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        r.timedOut = true;
        r.errorText = QStringLiteral("timed out");
        p.kill();
        p.waitForFinished(2000);
    }
    r.standardOutput = p.readAllStandardOutput();
    r.standardError = p.readAllStandardError();
    if (!r.timedOut) {
        if (p.exitStatus() == QProcess::CrashExit) {
            r.errorText = p.errorString();
            r.exitCode = -1;
        } else {
            r.exitCode = p.exitCode();
        }
    }
    return r;
}

QString findExecutable(const QString& name) { return QStandardPaths::findExecutable(name); }

} // namespace kv
