#pragma once

#include "Apps/InstalledApps.h"
#include "support/Printers.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QStringList>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>


namespace appstest {

// An AppImage by its magic bytes: an ELF header with "AI\x02" at offset 8.
inline QString writeAppImage(const kvtest::TempHome& home, const QString& relative, qint64 size = 20000)
{
    QByteArray bytes(static_cast<int>(size), 'z');
    bytes.replace(0, 11, QByteArray("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11));
    const QString path = home.writeFile(relative, bytes);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

inline QString desktopEntry(const QString& name, const QString& exec, const QString& extra = {})
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n%3").arg(name, exec, extra);
}

inline qint64 allocated(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<qint64>(st.st_blocks) * 512 : -1;
}

// A command runner that answers from a table and remembers every call.
class FakeRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };

    FakeRunner() = default;
    FakeRunner(const FakeRunner&) = delete;
    FakeRunner& operator=(const FakeRunner&) = delete;
    // Scans and removals run on the global pool with this runner; one that
    // a test's last step started (the rescan after an uninstall) may still
    // be calling it when the test ends.
    ~FakeRunner() { QThreadPool::globalInstance()->waitForDone(); }

    // The answer for calls whose program and first argument match.
    void answer(const QString& program, const QString& firstArgument, const kv::ProcessResult& result)
    {
        m_answers.insert(program + QLatin1Char(' ') + firstArgument, result);
    }
    static kv::ProcessResult ok(const QByteArray& out = {})
    {
        kv::ProcessResult r;
        r.started = true;
        r.exitCode = 0;
        r.standardOutput = out;
        return r;
    }
    static kv::ProcessResult failed(int code, const QByteArray& err = {})
    {
        kv::ProcessResult r;
        r.started = true;
        r.exitCode = code;
        r.standardError = err;
        return r;
    }

    kv::CommandRunner runner()
    {
        return [this](const QString& program, const QStringList& args, int) {
            QMutexLocker lock(&m_mutex);
            m_calls.append({program, args});
            const auto it = m_answers.constFind(program + QLatin1Char(' ') + args.value(0));
            if (it != m_answers.constEnd())
                return *it;
            kv::ProcessResult notThere;
            notThere.errorText = program + " is not installed";
            return notThere;
        };
    }

    QList<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, kv::ProcessResult> m_answers;
    QList<Call> m_calls;
};

// A copy of `sleep` under a name of our choice, started, so that /proc shows
// a process running that file. Stopped when the object goes.
class RunningCopy {
public:
    explicit RunningCopy(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        QFile::copy(QStringLiteral("/bin/sleep"), path);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        m_process.start(path, {QStringLiteral("30")});
        m_process.waitForStarted(5000);
    }
    ~RunningCopy()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// A tmpfs mounted on a folder for one test, unmounted when the object goes
// (also when the test fails). Needs root; ok() says whether it mounted.
class TmpfsMount {
public:
    TmpfsMount(const QString& path, unsigned long flags) : m_path(path)
    {
        QDir().mkpath(path);
        m_ok = ::geteuid() == 0 &&
               ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", flags, "size=8m,mode=0755") == 0;
    }
    ~TmpfsMount()
    {
        if (m_ok)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
};

// The locations of a fixture machine below the temporary home: its own
// data folders, application roots, dpkg database and Flatpak folders.
inline kv::AppLocations fixtureLocations(const kvtest::TempHome& home)
{
    kv::AppLocations l;
    const QString h = home.path();
    l.dataDirs = {h + "/.local/share", h + "/usr/share"};
    l.appRoots = {h + "/Applications", h + "/.local/bin", h + "/opt", h + "/sysopt"};
    l.dpkgDir = h + "/var/lib/dpkg";
    l.flatpakUserDir = h + "/.local/share/flatpak";
    l.flatpakSystemDir = h + "/var/lib/flatpak";
    l.locale = "C";
    for (const QString& d : {l.dataDirs[0], l.dataDirs[1], l.dpkgDir + "/info"})
        QDir().mkpath(d);
    return l;
}

} // namespace appstest
