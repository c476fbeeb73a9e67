#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool outputCapped = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;      // why it could not start, or the crash/time-out text
    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs a program with a fixed argument list (no shell) and waits for it, at
// most `timeoutMs` milliseconds; a process that overruns is killed. With
// `maxOutputBytes` at 0 or above, standard output is kept only up to that many
// bytes and a process that writes more is stopped (`outputCapped`).
ProcessResult runProcess(const QString& program, const QStringList& arguments, int timeoutMs = 30000,
                         const QByteArray& standardInput = {}, qint64 maxOutputBytes = -1);

// The full path of an executable found on PATH, empty when there is none.
QString findExecutable(const QString& name);

} // namespace kv
