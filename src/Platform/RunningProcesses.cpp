/*
 * Lists processes by the path of their executable and, for shells and other interpreters, the
 * script they run. list() reads the exe link first and asks for cmdline and cwd only when
 * isInterpreter() accepts it; scriptOf() then picks the script from the arguments. Processes may
 * exit between these steps: one without a readable exe link is left out, and one whose cmdline
 * can't be opened has an empty script.
 */
#include "Platform/RunningProcesses.h"

#include "Platform/KeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kv::RunningProcesses {

namespace {

bool isShell(const QString& executable)
{
    static const QStringList shells = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "fish", "csh", "tcsh", "ash", "busybox"};
    return shells.contains(QFileInfo(executable).fileName());
}

bool isInterpreter(const QString& executable)
{
    static const QStringList exact = {"tclsh", "wish", "gjs"};
    // Versioned names: python3.11, perl5.36, lua5.4, node, nodejs, ruby3.1, php8.2.
    static const QStringList prefixes = {"python", "pypy", "perl", "ruby", "lua", "node", "php"};
    // Only the file name counts, so "/usr/bin/python3.11" matches by its prefix, and so does
    // "luajit".
    const QString name = QFileInfo(executable).fileName();
    if (isShell(executable) || exact.contains(name))
        return true;
    for (const QString& p : prefixes)
        if (name.startsWith(p))
            return true;
    return false;
}

QString readLink(const QString& path)
{
    char buf[4096];
    // readlink() adds no terminating NUL, so the text is built from the returned length. Failure
    // gives an empty string.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buf, n)) : QString();
}

} // namespace

QString scriptOf(const QString& executable, const QByteArray& cmdline, const QString& cwd)
{
    if (!isInterpreter(executable))
        return {};
    const QList<QByteArray> args = cmdline.split('\0');
    const bool shell = isShell(executable);
    // args[0] is the interpreter; options come before the script ("bash -e
    // run.sh"); "-c" and "-m" run code or a module, not a file.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QByteArray& a = args[i];
        // cmdline ends with a NUL, so split() leaves an empty last item; reaching it means no
        // script was named.
        if (a.isEmpty())
            return {};
        // For a shell "-e" is a plain option and the search goes on; for the others it brings
        // code, so "perl -e ..." has no script.
        if (a == "-c" || a == "-m" || (a == "-e" && !shell))
            return {};
        if (a == "--")
            continue;
        if (a.startsWith('-'))
            continue;
        const QString path = QFile::decodeName(a);
        if (path.startsWith(QLatin1Char('/')))
            return QDir::cleanPath(path);
        // With cwd "/home/u", "../a/run.sh" becomes "/home/a/run.sh". An unknown cwd gives
        // nothing, not a path relative to our own folder.
        return cwd.isEmpty() ? QString() : QDir::cleanPath(QDir(cwd).filePath(path));
    }
    return {};
}

QList<Process> list(const QString& procRoot)
{
    QList<Process> out;
    const QDir proc(procRoot);
    const QStringList names = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (!ok)
            continue;
        const QString dir = proc.filePath(name);
        QString exe = readLink(dir + QStringLiteral("/exe"));
        // Kernel threads have no exe target, and other users' links may be unreadable.
        if (exe.isEmpty())
            continue;
        // A program replaced or removed while it runs keeps this mark.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        QString script;
        if (isInterpreter(exe)) {
            QFile cmdline(dir + QStringLiteral("/cmdline"));
            if (cmdline.open(QIODevice::ReadOnly))
                script = scriptOf(exe, cmdline.read(64 * 1024), readLink(dir + QStringLiteral("/cwd")));
        }
        out << Process{pid, exe, script};
    }
    return out;
}

QString flatpakAppId(int pid, const QString& procRoot)
{
    // The root link leads into the file system as that process sees it, so the file is looked up
    // in its sandbox, not in ours.
    return KeyFile::valueInFile(QDir(procRoot).filePath(QString::number(pid) + QStringLiteral("/root/.flatpak-info")),
                                "Application", "name");
}

} // namespace kv::RunningProcesses
