#include "Platform/RunningProcesses.h"

#include "Platform/KeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kv::RunningProcesses {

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
        char buf[4096];
        const QByteArray link = QFile::encodeName(proc.filePath(name + QStringLiteral("/exe")));
        const ssize_t n = ::readlink(link.constData(), buf, sizeof buf - 1);
        if (n <= 0)
            continue;
        QString exe = QFile::decodeName(QByteArray(buf, n));
        // A program replaced or removed while it runs keeps this mark.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        out << Process{pid, exe};
    }
    return out;
}

QString flatpakAppId(int pid, const QString& procRoot)
{
    return KeyFile::valueInFile(QDir(procRoot).filePath(QString::number(pid) + QStringLiteral("/root/.flatpak-info")),
                                "Application", "name");
}

} // namespace kv::RunningProcesses
