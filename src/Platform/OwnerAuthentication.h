#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kv {

// Proves that the person at the keyboard owns the account the application
// runs as, by the account's password. The system's checker goes through
// PAM; tests put a fake in its place.
class OwnerAuthenticator {
public:
    enum class Outcome { success, failure, unavailable };

    virtual ~OwnerAuthenticator() = default;
    // Why the owner cannot be authenticated on this machine, in words for
    // the user; empty when authentication can be tried.
    virtual QString unavailableReason() const = 0;
    // Checks `password` away from the main thread and calls `reply` on the
    // main thread (not at all once `context` is gone). The password is
    // overwritten as soon as it has been checked and is never logged.
    virtual void evaluate(QByteArray password, QObject* context, std::function<void(Outcome)> reply) = 0;

    // The password check of PAM's "kestrelvault" stack (installed with the
    // application), else of "login" where ours is missing.
    static std::shared_ptr<OwnerAuthenticator> system();

    static inline const QString ownService = QStringLiteral("kestrelvault");
    static inline const QString fallbackService = QStringLiteral("login");
    // The PAM service the check uses: ours when a folder of PAM's
    // configuration holds it, else "login"; empty when neither is there.
    static QString pamService(const QStringList& folders = {QStringLiteral("/etc/pam.d"),
                                                            QStringLiteral("/usr/lib/pam.d")});
};

// Overwrites a secret so that it does not linger in freed memory.
void wipeSecret(QByteArray& secret);

} // namespace kv
