#pragma once

#include "Platform/AdminRemoval.h"
#include "Platform/Process.h"
#include "Platform/Result.h"

#include <QString>
#include <functional>
#include <optional>

namespace kv {

// Why an administrator removal failed, and the number callers know it by.
struct PermissionError {
    enum class Kind {
        helperFailed,   // the helper or pkexec reported an error (`status`)
        stillExists,    // the helper reported success but the item is still there
        notStarted,     // the helper could not be started at all
        neverRemoved,   // a path that is never removed this way; nothing was asked
    };
    Kind kind = Kind::helperFailed;
    int status = -1;   // helperFailed: the helper's own exit status, -1 without one
    QString message;

    // -2, -3 and -4 for the last three kinds; the helper's status (or -1) for
    // the first.
    int code() const;
};

// Removes an item the user's own rights cannot remove, with administrator
// rights through polkit: "pkexec kestrelvault-rm -rf --one-file-system --
// <path>", our root helper, which checks the path again as root on what it
// removes. The system asks for the password. The removal is permanent but
// never reaches a drive mounted inside the item. Synchronous; call it off
// the main thread.
class PermissionService {
public:
    using Runner = std::function<ProcessResult(const QString& program, const QStringList& arguments)>;

    static PermissionService& shared();
    // `removalHelper`: the root helper's path; the installed one by default
    // (tests name their own build). `account`: whose removal the check before
    // the prompt judges; AdminRemoval::account() by default, the one the
    // helper reads (tests whose runner stands in for the helper give their own).
    explicit PermissionService(Runner runner = {}, QString removalHelper = {},
                               std::optional<AdminRemoval::Account> account = std::nullopt);

    Result<void, PermissionError> deleteWithAdminRights(const QString& path) const;

    // True when the item exists and the user cannot write it (its folder is
    // not asked), so removing it may need administrator rights.
    static bool requiresAdminRights(const QString& path);

    static const QString& stillExistsMessage();

private:
    Runner m_runner;
    QString m_removalHelper;
    std::optional<AdminRemoval::Account> m_account;
};

} // namespace kv
