#pragma once

#include "Platform/OwnerAuthentication.h"

#include <QObject>
#include <QString>
#include <memory>

namespace kv {

// The important-items finder's restricted data vault: the owner's consent
// (given by a password check), the masking of results it lifts, and the
// state of the password prompt. Fails closed: without a way to check the
// owner the vault stays shut and says why.
class ImportantItemsVault : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasCryptoConsent READ hasCryptoConsent NOTIFY hasCryptoConsentChanged)
    Q_PROPERTY(bool isResultsMasked READ isResultsMasked NOTIFY isResultsMaskedChanged)
    Q_PROPERTY(QString authenticationReason READ authenticationReason CONSTANT)
    Q_PROPERTY(QString authenticationUnavailableReason READ authenticationUnavailableReason NOTIFY authenticationChanged)
    Q_PROPERTY(bool isPasswordPromptShown READ isPasswordPromptShown NOTIFY authenticationChanged)
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY authenticationChanged)
    Q_PROPERTY(QString authenticationError READ authenticationError NOTIFY authenticationChanged)
public:
    explicit ImportantItemsVault(QObject* parent = nullptr);

    void setAuthenticator(std::shared_ptr<OwnerAuthenticator> authenticator) { m_authenticator = std::move(authenticator); }

    bool hasCryptoConsent() const { return m_hasCryptoConsent; }
    bool isResultsMasked() const { return m_isResultsMasked; }
    static QString authenticationReason();
    QString authenticationUnavailableReason() const { return m_authUnavailableReason; }
    bool isPasswordPromptShown() const { return m_passwordPromptShown; }
    bool isAuthenticating() const { return m_isAuthenticating; }
    QString authenticationError() const { return m_authError; }

    // The eye of crypto mode: masks again, or unmasks with consent.
    Q_INVOKABLE void toggleMask();
    Q_INVOKABLE void requestCryptoReveal();
    // "I CONFIRM": asks for the password, or says why it cannot be checked.
    Q_INVOKABLE void authenticateUser();
    Q_INVOKABLE void submitPassword(const QString& password);
    Q_INVOKABLE void cancelPasswordPrompt();
    // Leaving crypto mode or logging out: the consent goes, and a password
    // check under way is abandoned.
    void lock();

signals:
    void hasCryptoConsentChanged();
    void isResultsMaskedChanged();
    void authenticationChanged();

private:
    void setResultsMasked(bool masked);
    void setConsent(bool on);
    void setAuthState(bool prompt, bool busy, const QString& error, const QString& unavailable);

    bool m_hasCryptoConsent = false;
    bool m_isResultsMasked = true;
    std::shared_ptr<OwnerAuthenticator> m_authenticator;
    QString m_authUnavailableReason;
    bool m_passwordPromptShown = false;
    bool m_isAuthenticating = false;
    QString m_authError;
    quint64 m_authAttempt = 0;  // replies of an abandoned attempt are dropped
};

} // namespace kv
