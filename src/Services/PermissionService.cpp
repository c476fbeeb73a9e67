#include "Services/PermissionService.h"

#include "Platform/AdminRemoval.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// pkexec's own exit statuses for a refused or impossible authorisation.
constexpr int kNotAuthorized = 126;
constexpr int kNoAgent = 127;

// What a refused or impossible authorisation means to the user; empty for
// any other status.
QString pkexecRefusal(int exitCode)
{
    if (exitCode == kNotAuthorized)
        return QStringLiteral("The administrator password request was cancelled or refused.");
    if (exitCode == kNoAgent)
        return QStringLiteral("No authentication agent is running to ask for the administrator password.");
    return {};
}

ProcessResult runWithPkexec(const QString& program, const QStringList& arguments)
{
    // Only an absolute path of root's own program: never one found on PATH.
    const QString exe = program.startsWith(QLatin1Char('/')) && isRootOwnedPath(program) ? program : QString();
    if (exe.isEmpty()) {
        ProcessResult r;
        r.errorText = QStringLiteral("%1 is not installed").arg(program);
        return r;
    }
    // The password prompt may stay up for a long time.
    return runProcess(exe, arguments, 30 * 60 * 1000);
}

} // namespace

PermissionService& PermissionService::shared()
{
    static PermissionService instance;
    return instance;
}

PermissionService::PermissionService(Runner runner, QString removalHelper, std::optional<AdminRemoval::Account> account)
    : m_runner(runner ? std::move(runner) : Runner(runWithPkexec)), m_removalHelper(std::move(removalHelper)),
      m_account(std::move(account))
{
}

const QString& PermissionService::stillExistsMessage()
{
    static const QString m = QStringLiteral(
        "Command succeeded but folder still exists. This folder may be protected by the system "
        "(an immutable attribute or a read-only file system).");
    return m;
}

bool PermissionService::requiresAdminRights(const QString& path)
{
    const QByteArray p = Paths::toNative(path);
    return ::access(p.constData(), F_OK) == 0 && ::access(p.constData(), W_OK) != 0;
}

Result<void, PermissionError> PermissionService::deleteWithAdminRights(const QString& path) const
{
    using R = Result<void, PermissionError>;
    const QString target = AdminRemoval::resolvedTarget(path);
    Console::line(QStringLiteral("[PermissionService] Attempting admin delete: ") + target);
    // Judged as the helper will judge it, with the account's own home (not
    // $HOME), so that nothing it refuses reaches the password prompt.
    const AdminRemoval::Account who = m_account ? *m_account : AdminRemoval::account();
    const auto reason = AdminRemoval::refusalBeforePrompt(
        target, who, SystemFolders::systemPlaces(who.uid, Paths::toNative(who.home).toStdString()));
    if (reason) {
        Console::line(QStringLiteral("[PermissionService] Refused: ") + *reason);
        return R::failure({-4, *reason});
    }
    const QStringList args = AdminRemoval::arguments(
        target, m_removalHelper.isEmpty() ? AdminRemoval::removalHelper() : m_removalHelper);
    if (AdminRemoval::program().isEmpty() || args.isEmpty()) {
        const QString why = QStringLiteral("pkexec (in /usr/bin) and Kestrelvault's own helper "
                                           "(/usr/libexec/kestrelvault/kestrelvault-rm) must be installed and "
                                           "belong to root; nothing was removed.");
        Console::line(QStringLiteral("[PermissionService] Could not start: ") + why);
        return R::failure({-3, QStringLiteral("Failed to start the administrator helper: ") + why});
    }
    Console::line(QStringLiteral("[PermissionService] Command: ") + AdminRemoval::program() + QLatin1Char(' ') +
                  args.join(QLatin1Char(' ')));

    const ProcessResult r = m_runner(AdminRemoval::program(), args);
    if (!r.started) {
        Console::line(QStringLiteral("[PermissionService] Could not start: ") + r.errorText);
        return R::failure({-3, QStringLiteral("Failed to start the administrator helper: ") + r.errorText});
    }
    if (r.timedOut || r.exitCode != 0) {
        QString message = QString::fromLocal8Bit(r.standardError).trimmed();
        int code = r.timedOut || r.exitCode < 0 ? -1 : r.exitCode;
        if (const QString refusal = pkexecRefusal(r.exitCode); !refusal.isEmpty())
            message = refusal;
        else if (r.timedOut)
            message = QStringLiteral("The administrator removal took too long and was stopped.");
        if (message.isEmpty())
            message = QStringLiteral("Unknown error");
        Console::line(QStringLiteral("[PermissionService] Error %1: %2").arg(code).arg(message));
        return R::failure({code, message});
    }
    Console::line(QStringLiteral("[PermissionService] Admin delete success"));
    // By the name's own bytes: Qt's lookup could find a look-alike.
    struct stat after {};
    if (::lstat(Paths::toNative(target).constData(), &after) == 0)
        return R::failure({-2, stillExistsMessage()});
    return R::success();
}

Result<void, PermissionError> PermissionService::cleanPackageCache() const
{
    using R = Result<void, PermissionError>;
    const QStringList args = AdminRemoval::packageCacheCleanArguments();
    Console::line(QStringLiteral("[PermissionService] Command: ") + AdminRemoval::program() + QLatin1Char(' ') +
                  args.join(QLatin1Char(' ')));
    const ProcessResult r = m_runner(AdminRemoval::program(), args);
    if (!r.started)
        return R::failure({-3, QStringLiteral("Failed to start the administrator helper: ") + r.errorText});
    if (r.timedOut)
        return R::failure({-1, QStringLiteral("Cleaning the package cache took too long and was stopped.")});
    if (const QString refusal = pkexecRefusal(r.exitCode); !refusal.isEmpty())
        return R::failure({r.exitCode, refusal});
    if (r.exitCode != 0) {
        const QString message = QString::fromLocal8Bit(r.standardError).trimmed();
        return R::failure({r.exitCode < 0 ? -1 : r.exitCode, message.isEmpty() ? QStringLiteral("Unknown error") : message});
    }
    return R::success();
}

} // namespace kv
