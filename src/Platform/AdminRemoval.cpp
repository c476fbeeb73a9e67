#include "Platform/AdminRemoval.h"

#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "Platform/SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>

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
    // so the refusal rules must look at where the parents really are. The
    // parent is resolved by its bytes: Qt's own lookups would take a name
    // that is not UTF-8 for a look-alike.
    QString parent = fi.absolutePath();
    char real[PATH_MAX];
    if (::realpath(Paths::toNative(parent).constData(), real))
        parent = Paths::fromNative(QByteArray(real));
    return QDir::cleanPath(parent + QLatin1Char('/') + fi.fileName());
}

namespace {

bool isFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(Paths::toNative(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::optional<QString> refusalReason(const QString& resolved, const QString& home)
{
    return refusalReason(resolved, home, isFolder(resolved));
}

namespace {

std::optional<QString> placeRule(const QString& resolved, const QString& home, bool folder,
                                 const SystemFolders::RemovalPlaces* given)
{
    if (resolved.isEmpty() || !QDir::isAbsolutePath(resolved))
        return QStringLiteral("No item was named for removal.");
    if (resolved == QLatin1String("/"))
        return QStringLiteral("The root folder can never be removed.");
    QStringList homes{QDir::cleanPath(home)};
    QString canonicalHome;
    char real[PATH_MAX];
    if (!home.isEmpty() && ::realpath(Paths::toNative(home).constData(), real))
        canonicalHome = Paths::fromNative(QByteArray(real));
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
        Paths::toNative(canonicalHome.isEmpty() ? QDir::cleanPath(home) : canonicalHome).toStdString();
    const std::string why = SystemFolders::removalRefusal(
        Paths::toNative(resolved).toStdString(), folder, homePath,
        given ? *given : SystemFolders::systemPlaces(::getuid(), homePath));
    if (!why.empty())
        return QStringLiteral("“%1” was not removed: %2.").arg(resolved, QString::fromStdString(why));
    return std::nullopt;
}

} // namespace

std::optional<QString> refusalReason(const QString& resolved, const QString& home, bool folder)
{
    return placeRule(resolved, home, folder, nullptr);
}

Account account()
{
    const uid_t uid = ::getuid();
    return {uid, Paths::fromNative(QByteArray::fromStdString(SystemFolders::accountHome(uid)))};
}

std::optional<QString> refusalBeforePrompt(const QString& resolved, const Account& who,
                                           const SystemFolders::RemovalPlaces& places)
{
    if (who.home.isEmpty())
        return QStringLiteral("“%1” was not removed: the account that asked for it is not known.").arg(resolved);
    if (auto why = placeRule(resolved, who.home, isFolder(resolved), &places))
        return why;
    // The helper's own walk, as this account: what root would refuse on the
    // way (a folder others may change, a bind mount of part of the system,
    // a mount point) is refused here, before the password is asked for.
    const std::string path = Paths::toNative(resolved).toStdString();
    const SystemFolders::RemovalCheck check =
        SystemFolders::checkRemoval(path, who.uid, Paths::toNative(who.home).toStdString(), places);
    if (check.verdict == SystemFolders::RemovalCheck::Verdict::refused)
        return QString::fromStdString(SystemFolders::refusalMessage(path, check.why));
    // Allowed, absent, or past a folder the account may not search: the
    // helper looks again as root.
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

ProcessResult runAsAdministrator(const QString& program, const QStringList& arguments)
{
    const QString exe = program.startsWith(QLatin1Char('/')) && isRootOwnedPath(program) ? program : QString();
    if (exe.isEmpty()) {
        ProcessResult r;
        r.errorText = QStringLiteral("%1 is not installed").arg(program);
        return r;
    }
    // The password prompt may stay up for a long time, but quitting never
    // waits on it.
    return runProcess(exe, arguments, 30 * 60 * 1000, {}, -1, -1, true);
}

QString authorisationRefusal(int exitCode)
{
    // pkexec's own exit statuses.
    constexpr int notAuthorized = 126;
    constexpr int noAgent = 127;
    if (exitCode == notAuthorized)
        return QStringLiteral("The administrator password request was cancelled or refused.");
    if (exitCode == noAgent)
        return QStringLiteral("No authentication agent is running to ask for the administrator password.");
    return {};
}

} // namespace kv::AdminRemoval
