#include "Platform/AdminRemoval.h"

#include "Platform/Paths.h"
#include "Platform/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace kv::AdminRemoval {

QString program() { return trustedSystemProgram(QStringLiteral("pkexec")); }

QString installedHelper(const QString& name)
{
    // The package's prefix is /usr, and its polkit policy names this folder.
    const QString path = QStringLiteral("/usr/libexec/kestrelvault/") + name;
    return QFileInfo(path).isFile() && isRootOwnedPath(path) ? path : QString();
}

QStringList arguments(const QString& absolutePath)
{
    // Our wrapper of rm, where the package installed it, lets polkit's prompt
    // say what is removed; it takes rm's arguments and runs rm with them.
    QString rm = installedHelper(QStringLiteral("kestrelvault-rm"));
    if (rm.isEmpty())
        rm = trustedSystemProgram(QStringLiteral("rm"));
    if (rm.isEmpty())
        return {};
    return {rm, QStringLiteral("-rf"), QStringLiteral("--one-file-system"), QStringLiteral("--"), absolutePath};
}

QString resolvedTarget(const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (clean == QLatin1String("/"))
        return clean;
    const QFileInfo fi(clean);
    // A link among the parents could lead anywhere ("/tmp/l/usr" with l -> /),
    // so the refusal rules must look at where the parents really are.
    QString parent = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        parent = fi.absolutePath();
    return QDir::cleanPath(parent + QLatin1Char('/') + fi.fileName());
}

std::optional<QString> refusalReason(const QString& resolved, const QString& home)
{
    static const QSet<QString> systemFolders = {
        QStringLiteral("bin"),  QStringLiteral("boot"),  QStringLiteral("dev"),   QStringLiteral("etc"),
        QStringLiteral("home"), QStringLiteral("lib"),   QStringLiteral("lib32"), QStringLiteral("lib64"),
        QStringLiteral("libx32"), QStringLiteral("lost+found"), QStringLiteral("media"), QStringLiteral("mnt"),
        QStringLiteral("opt"),  QStringLiteral("proc"),  QStringLiteral("root"),  QStringLiteral("run"),
        QStringLiteral("sbin"), QStringLiteral("snap"),  QStringLiteral("srv"),   QStringLiteral("sys"),
        QStringLiteral("tmp"),  QStringLiteral("usr"),   QStringLiteral("var"),
    };
    if (resolved.isEmpty() || !QDir::isAbsolutePath(resolved))
        return QStringLiteral("No item was named for removal.");
    if (resolved == QLatin1String("/"))
        return QStringLiteral("The root folder can never be removed.");
    QStringList homes{QDir::cleanPath(home)};
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    if (!canonicalHome.isEmpty())
        homes << canonicalHome;
    for (const QString& h : homes)
        if (!h.isEmpty() && Paths::isSameOrInside(h, resolved))
            return QStringLiteral("The home folder and the folders that hold it can never be removed.");
    const QStringList parts = resolved.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() == 1 && systemFolders.contains(parts.first()))
        return QStringLiteral("The system folder “%1” can never be removed.").arg(resolved);
    return std::nullopt;
}

QString aptGetProgram()
{
    // Our wrapper, where the package installed it, lets polkit's prompt say
    // which package action runs; it accepts only the forms we use.
    QString aptGet = installedHelper(QStringLiteral("kestrelvault-apt-get"));
    if (aptGet.isEmpty())
        aptGet = trustedSystemProgram(QStringLiteral("apt-get"));
    return aptGet;
}

QStringList packageCacheCleanArguments()
{
    const QString aptGet = aptGetProgram();
    if (aptGet.isEmpty())
        return {};
    return {aptGet, QStringLiteral("clean")};
}

} // namespace kv::AdminRemoval
