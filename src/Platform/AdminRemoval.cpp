#include "Platform/AdminRemoval.h"

#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "Platform/SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kv::AdminRemoval {

QString program() { return trustedSystemProgram(QStringLiteral("pkexec")); }

QString installedHelper(const QString& name)
{
    // The package's prefix is /usr, and its polkit policy names this folder.
    const QString path = QStringLiteral("/usr/libexec/kestrelvault/") + name;
    return QFileInfo(path).isFile() && isRootOwnedPath(path) ? path : QString();
}

QString removalHelper() { return installedHelper(QStringLiteral("kestrelvault-rm")); }

QStringList arguments(const QString& absolutePath) { return arguments(absolutePath, removalHelper()); }

QStringList arguments(const QString& absolutePath, const QString& helper)
{
    if (helper.isEmpty())
        return {};
    return {helper, QStringLiteral("-rf"), QStringLiteral("--one-file-system"), QStringLiteral("--"), absolutePath};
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
    const QFileInfo item(resolved);
    return refusalReason(resolved, home, item.isDir() && !item.isSymLink());
}

std::optional<QString> refusalReason(const QString& resolved, const QString& home, bool folder)
{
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
    if (parts.size() == 1 && SystemFolders::isTopLevel(parts.first().toStdString()))
        return QStringLiteral("The system folder “%1” can never be removed.").arg(resolved);
    // The helper's own rule, on the same places it reads. The parents of
    // `resolved` are real paths, so the home is compared as one too.
    const std::string homePath =
        QFile::encodeName(canonicalHome.isEmpty() ? QDir::cleanPath(home) : canonicalHome).toStdString();
    SystemFolders::RemovalPlaces places = SystemFolders::removalPlaces({});
    places.otherHomes = SystemFolders::otherHomes(::getuid(), homePath);
    const std::string why =
        SystemFolders::removalRefusal(QFile::encodeName(resolved).toStdString(), folder, homePath, places);
    if (!why.empty())
        return QStringLiteral("“%1” was not removed: %2.").arg(resolved, QString::fromStdString(why));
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
