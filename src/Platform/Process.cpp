#include "Platform/Process.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>

namespace kv {

ProcessResult runProcess(const QString& program, const QStringList& arguments, int timeoutMs,
                         const QByteArray& standardInput, qint64 maxOutputBytes, int standardInputFd)
{
    ProcessResult r;
    QProcess p;
    // In the child, after QProcess has set up its own channels.
    if (standardInputFd >= 0)
        p.setChildProcessModifier([standardInputFd] { ::dup2(standardInputFd, STDIN_FILENO); });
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
    if (maxOutputBytes < 0) {
        if (!p.waitForFinished(timeoutMs)) {
            r.timedOut = true;
            r.errorText = QStringLiteral("timed out");
            p.kill();
            p.waitForFinished(2000);
        }
        r.standardOutput = p.readAllStandardOutput();
    } else {
        // Drain the output as it comes so that a chatty process is stopped at
        // the cap instead of filling memory.
        QElapsedTimer clock;
        clock.start();
        while (p.state() != QProcess::NotRunning) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0) {
                r.timedOut = true;
                r.errorText = QStringLiteral("timed out");
                break;
            }
            if (!p.waitForReadyRead(int(std::min<qint64>(left, 1000))) && p.state() != QProcess::NotRunning)
                p.waitForFinished(int(std::min<qint64>(left, 100)));
            r.standardOutput += p.readAllStandardOutput();
            if (r.standardOutput.size() > maxOutputBytes) {
                r.outputCapped = true;
                break;
            }
        }
        if (r.timedOut || r.outputCapped) {
            p.kill();
            p.waitForFinished(2000);
        }
        r.standardOutput += p.readAllStandardOutput();
        if (r.standardOutput.size() > maxOutputBytes) {
            r.standardOutput.truncate(maxOutputBytes);
            r.outputCapped = true;
        }
        if (r.outputCapped) {
            r.standardError = p.readAllStandardError();
            return r;
        }
    }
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

QStringList systemProgramFolders()
{
    return {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"), QStringLiteral("/bin")};
}

bool isRootOwnedPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved) == nullptr)
        return false;
    QByteArray current(resolved);
    for (;;) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0 || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
        if (current == "/")
            return true;
        const qsizetype slash = current.lastIndexOf('/');
        current.truncate(slash > 0 ? slash : 1);
    }
}

QString trustedSystemProgram(const QString& name, const QStringList& folders)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    for (const QString& folder : folders) {
        const QString candidate = folder + QLatin1Char('/') + name;
        const QByteArray native = QFile::encodeName(candidate);
        struct stat st {};
        if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(native.constData(), X_OK) != 0)
            continue;
        if (isRootOwnedPath(candidate))
            return candidate;
    }
    return {};
}

} // namespace kv
