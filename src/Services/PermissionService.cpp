/*
 * Deletes one path by having m_runner start a root helper, and reports each way this can end as
 * its own error kind. deleteWithAdminRights works in a fixed order: resolve the target, judge it,
 * build the command, run it, read the exit, then look whether the name is gone. Each stage returns
 * early on failure, so nothing is started for a refused path or a missing helper.
 */
#include "Services/PermissionService.h"

#include "Platform/AdminRemoval.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kv {

int PermissionError::code() const
{
    // A helper status cannot be mistaken for -2, -3 or -4, because deleteWithAdminRights stores -1
    // or a positive exit code there. The switch has no default, so the last return serves only a
    // value outside the enum.
    switch (kind) {
    case Kind::helperFailed: return status;
    case Kind::stillExists: return -2;
    case Kind::notStarted: return -3;
    case Kind::neverRemoved: return -4;
    }
    return -1;
}

PermissionService& PermissionService::shared()
{
    static PermissionService instance;
    return instance;
}

// An empty runner is replaced here, once; an empty helper path or account stays empty and is
// looked up anew at each deletion.
PermissionService::PermissionService(Runner runner, QString removalHelper, std::optional<AdminRemoval::Account> account)
    : m_runner(runner ? std::move(runner) : Runner(AdminRemoval::runAsAdministrator)), m_removalHelper(std::move(removalHelper)),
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
    // access() fails for a missing path too, so existence is asked first. It follows links, so the
    // answer is about a link's target.
    return ::access(p.constData(), F_OK) == 0 && ::access(p.constData(), W_OK) != 0;
}

Result<void, PermissionError> PermissionService::deleteWithAdminRights(const QString& path) const
{
    using R = Result<void, PermissionError>;
    // The check, the command and the final look all use this one resolved path; mixing in the raw
    // one could judge one item and remove another.
    const QString target = AdminRemoval::resolvedTarget(path);
    Console::line(QStringLiteral("[PermissionService] Attempting admin delete: ") + target);
    // Judged as the helper will judge it, with the account's own home (not
    // $HOME), so that nothing it refuses reaches the password prompt.
    const AdminRemoval::Account who = m_account ? *m_account : AdminRemoval::account();
    const auto reason = AdminRemoval::refusalBeforePrompt(
        target, who, SystemFolders::systemPlaces(who.uid, Paths::toNative(who.home).toStdString()));
    if (reason) {
        Console::line(QStringLiteral("[PermissionService] Refused: ") + *reason);
        return R::failure({PermissionError::Kind::neverRemoved, -1, *reason});
    }
    const QStringList args = AdminRemoval::arguments(
        target, m_removalHelper.isEmpty() ? AdminRemoval::removalHelper() : m_removalHelper);
    if (AdminRemoval::program().isEmpty() || args.isEmpty()) {
        const QString why = QStringLiteral("pkexec (in /usr/bin) and Kestrelvault's own helper "
                                           "(/usr/libexec/kestrelvault/kestrelvault-rm) must be installed and "
                                           "belong to root; nothing was removed.");
        Console::line(QStringLiteral("[PermissionService] Could not start: ") + why);
        return R::failure({PermissionError::Kind::notStarted, -1, QStringLiteral("Failed to start the administrator helper: ") + why});
    }
    Console::line(QStringLiteral("[PermissionService] Command: ") + AdminRemoval::program() + QLatin1Char(' ') +
                  args.join(QLatin1Char(' ')));

    const ProcessResult r = m_runner(AdminRemoval::program(), args);
    if (!r.started) {
        Console::line(QStringLiteral("[PermissionService] Could not start: ") + r.errorText);
        return R::failure({PermissionError::Kind::notStarted, -1, QStringLiteral("Failed to start the administrator helper: ") + r.errorText});
    }
    if (r.timedOut || r.exitCode != 0) {
        QString message = QString::fromLocal8Bit(r.standardError).trimmed();
        // An exit code of 5 stays 5, while a timeout or a negative code becomes -1. The refusal
        // lookup below gets the raw exit code; its text wins over the timeout text, which wins
        // over the helper's own output.
        const int status = r.timedOut || r.exitCode < 0 ? -1 : r.exitCode;
        if (const QString refusal = AdminRemoval::authorisationRefusal(r.exitCode); !refusal.isEmpty())
            message = refusal;
        else if (r.timedOut)
            message = QStringLiteral("The administrator removal took too long and was stopped.");
        if (message.isEmpty())
            message = QStringLiteral("Unknown error");
        Console::line(QStringLiteral("[PermissionService] Error %1: %2").arg(status).arg(message));
        return R::failure({PermissionError::Kind::helperFailed, status, message});
    }
    Console::line(QStringLiteral("[PermissionService] Admin delete success"));
    // By the name's own bytes: Qt's lookup could find a look-alike.
    struct stat after {};
    // lstat sees a link itself, so a link that survived is noticed even when its target is gone.
    if (::lstat(Paths::toNative(target).constData(), &after) == 0)
        return R::failure({PermissionError::Kind::stillExists, -1, stillExistsMessage()});
    return R::success();
}

} // namespace kv
