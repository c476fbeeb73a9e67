#include "Platform/OwnerAuthentication.h"

#include "Platform/Background.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>

#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kv {

void wipeSecret(QByteArray& secret)
{
    if (secret.isEmpty())
        return;
    // Through a volatile pointer, so the compiler cannot drop the stores.
    volatile char* p = secret.data();
    for (qsizetype i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

namespace {

QByteArray currentUserName()
{
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return QByteArray(found->pw_name);
}

struct Conversation {
    const QByteArray* user;
    const QByteArray* password;
};

// Answers PAM's prompts: the password for a hidden prompt, the user name for
// a visible one; messages are not shown (our own dialog says what failed).
int converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    auto* conv = static_cast<Conversation*>(data);
    auto* replies = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const QByteArray* answer = nullptr;
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF)
            answer = conv->password;
        else if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON)
            answer = conv->user;
        if (answer) {
            // PAM frees (and its modules usually wipe) what we hand over.
            replies[i].resp = strndup(answer->constData(), size_t(answer->size()));
            if (!replies[i].resp) {
                for (int j = 0; j < i; ++j)
                    if (replies[j].resp) {
                        explicit_bzero(replies[j].resp, std::strlen(replies[j].resp));
                        std::free(replies[j].resp);
                    }
                std::free(replies);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

class PamAuthenticator final : public OwnerAuthenticator {
public:
    QString unavailableReason() const override
    {
        if (currentUserName().isEmpty())
            return QStringLiteral("Your account could not be identified, so your password cannot be checked.");
        if (pamService().isEmpty())
            return QStringLiteral("This system has no PAM configuration for \"%1\" or \"%2\", so your password "
                                  "cannot be checked.")
                .arg(ownService, fallbackService);
        return {};
    }

    void evaluate(QByteArray password, QObject* context, std::function<void(Outcome)> reply) override
    {
        // A pool of its own: a check must not wait behind a scan's work in the global pool.
        static WorkerPool pool;
        runInBackground(
            pool, context,
            [password = std::move(password)]() mutable {
                const Outcome outcome = check(password);
                wipeSecret(password);
                return outcome;
            },
            std::move(reply));
    }

private:
    static Outcome check(const QByteArray& password)
    {
        const QByteArray user = currentUserName();
        if (user.isEmpty())
            return Outcome::unavailable;
        Conversation data{&user, &password};
        const pam_conv conv{&converse, &data};
        pam_handle_t* handle = nullptr;
        const QByteArray service = pamService().toLatin1();
        if (service.isEmpty() || ::pam_start(service.constData(), user.constData(), &conv, &handle) != PAM_SUCCESS)
            return Outcome::unavailable;
        // An account without a password never opens the vault.
        const int rc = ::pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
        ::pam_end(handle, rc);
        switch (rc) {
        case PAM_SUCCESS: return Outcome::success;
        case PAM_AUTH_ERR:
        case PAM_USER_UNKNOWN:
        case PAM_MAXTRIES:
        case PAM_CRED_INSUFFICIENT:
        case PAM_PERM_DENIED: return Outcome::failure;
        default: return Outcome::unavailable;
        }
    }
};

} // namespace

QString OwnerAuthenticator::pamService(const QStringList& folders)
{
    // Our own stack holds only the system's password check; "login" would add
    // pam_nologin, the log-in delay after a failure and session rules.
    for (const QString& name : {ownService, fallbackService})
        for (const QString& folder : folders)
            if (QFileInfo(folder + QLatin1Char('/') + name).isFile())
                return name;
    return {};
}

std::shared_ptr<OwnerAuthenticator> OwnerAuthenticator::system()
{
    static const std::shared_ptr<OwnerAuthenticator> instance = std::make_shared<PamAuthenticator>();
    return instance;
}

} // namespace kv
