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
// bytes and a process that writes more is stopped (`outputCapped`). The
// program and each argument reach execve as Paths::toNative() bytes, so a
// path read from a listing (Paths::fromNative) arrives as the file's own name
// even when it is not UTF-8. A program without "/" is looked up on PATH.
// With `standardInputFd` at 0 or above, the program's standard input is that
// descriptor of ours (a file we opened and checked), in place of
// `standardInput`: it reads what we opened, not whatever a name holds by then.
// With `endsWithApplication`, a program still running when the application
// begins to go (applicationGoing()) is asked to end (SIGTERM), then killed, so
// that quitting never waits on it; one we may not signal (it became root's)
// is left to finish by itself. The result then says "The application quit".
ProcessResult runProcess(const QString& program, const QStringList& arguments, int timeoutMs = 30000,
                         const QByteArray& standardInput = {}, qint64 maxOutputBytes = -1, int standardInputFd = -1,
                         bool endsWithApplication = false);
// The same with the bytes themselves.
ProcessResult runNativeProcess(const QByteArray& program, const QList<QByteArray>& arguments, int timeoutMs = 30000,
                               const QByteArray& standardInput = {}, qint64 maxOutputBytes = -1,
                               int standardInputFd = -1, bool endsWithApplication = false);

// Starts a program that goes on by itself (no child of ours to wait for),
// with the arguments as Paths::toNative() bytes like runProcess(), in
// `workingFolder` when one is given. False when it could not be started.
bool startDetachedProcess(const QString& program, const QStringList& arguments,
                          const QString& workingFolder = {});

// The full path of an executable found on PATH, empty when there is none.
QString findExecutable(const QString& name);

// The system's own folders of programs, searched by trustedSystemProgram().
QStringList systemProgramFolders();

// The absolute path of the system program `name` (pkexec, rm, apt-get …)
// from `folders`, never from PATH, where the user's own folders come first.
// Given only when the program and every folder above it belong to root and
// no one else may write to them; empty otherwise. For every program run
// with, or to gain, an administrator's rights.
QString trustedSystemProgram(const QString& name, const QStringList& folders = systemProgramFolders());

// True when `path` (after its links) and every folder above it belong to
// root and are writable by no one else.
bool isRootOwnedPath(const QString& path);

} // namespace kv
