/*
 * Keeps the consent, the mask and the password prompt's state, and signals a change only when a
 * value really differs. The way to consent runs from authenticateUser, which opens the prompt,
 * through submitPassword, whose successful outcome closes the prompt, grants consent and lifts the
 * mask. An attempt number ties each outcome to its submit, and cancelPasswordPrompt and lock
 * advance it to cut that tie.
 */
#include "ImportantItems/ImportantItemsVault.h"

namespace kv {

ImportantItemsVault::ImportantItemsVault(QObject* parent)
    : QObject(parent), m_authenticator(OwnerAuthenticator::system())
{
}

QString ImportantItemsVault::authenticationReason()
{
    return QStringLiteral(
        "Authenticate to unlock the Restricted Data Vault (Identity, Tax, Crypto, and other confidential data)");
}

void ImportantItemsVault::setResultsMasked(bool masked)
{
    if (masked == m_isResultsMasked)
        return;
    m_isResultsMasked = masked;
    emit isResultsMaskedChanged();
}

void ImportantItemsVault::setConsent(bool on)
{
    if (on == m_hasCryptoConsent)
        return;
    m_hasCryptoConsent = on;
    emit hasCryptoConsentChanged();
}

// The four values are stored together before the one signal they share, so a listener never reads
// a half-changed state, such as an old error beside a new prompt.
void ImportantItemsVault::setAuthState(bool prompt, bool busy, const QString& error, const QString& unavailable)
{
    if (prompt == m_passwordPromptShown && busy == m_isAuthenticating && error == m_authError &&
        unavailable == m_authUnavailableReason)
        return;
    m_passwordPromptShown = prompt;
    m_isAuthenticating = busy;
    m_authError = error;
    m_authUnavailableReason = unavailable;
    emit authenticationChanged();
}

void ImportantItemsVault::toggleMask()
{
    if (m_isResultsMasked)
        requestCryptoReveal();
    else
        setResultsMasked(true);
}

void ImportantItemsVault::requestCryptoReveal()
{
    // Without consent this does nothing: the mask stays and no prompt opens.
    if (m_hasCryptoConsent)
        setResultsMasked(false);
}

void ImportantItemsVault::authenticateUser()
{
    if (m_isAuthenticating || m_hasCryptoConsent)
        return;
    const QString why = m_authenticator ? m_authenticator->unavailableReason()
                                        : QStringLiteral("Owner authentication is not available.");
    if (!why.isEmpty()) {
        setAuthState(false, false, QString(), why);
        return;
    }
    setAuthState(true, false, QString(), QString());
}

void ImportantItemsVault::submitPassword(const QString& password)
{
    if (!m_passwordPromptShown || m_isAuthenticating || !m_authenticator)
        return;
    const quint64 attempt = ++m_authAttempt;
    // Busy is set before evaluate is called, so an outcome delivered at once is not overwritten by
    // it. It also turns away a second submit while this one is pending.
    setAuthState(true, true, QString(), QString());
    m_authenticator->evaluate(password.toUtf8(), this, [this, attempt](OwnerAuthenticator::Outcome outcome) {
        // If submit took number 1 and a cancel raised the count to 2, the late outcome still
        // carries 1 and is dropped, so it cannot grant consent.
        if (attempt != m_authAttempt)
            return;  // cancelled, or the vault was left meanwhile
        switch (outcome) {
        case OwnerAuthenticator::Outcome::success:
            setAuthState(false, false, QString(), QString());
            setConsent(true);
            setResultsMasked(false);
            break;
        case OwnerAuthenticator::Outcome::failure:
            setAuthState(true, false, QStringLiteral("Incorrect password. Try again."), QString());
            break;
        case OwnerAuthenticator::Outcome::unavailable:
            setAuthState(false, false, QString(),
                         QStringLiteral("Your password could not be checked: the system's authentication service "
                                        "did not answer."));
            break;
        }
    });
}

void ImportantItemsVault::cancelPasswordPrompt()
{
    ++m_authAttempt;
    setAuthState(false, false, QString(), QString());
}

void ImportantItemsVault::lock()
{
    setConsent(false);
    ++m_authAttempt;
    setAuthState(false, false, QString(), QString());
}

} // namespace kv
