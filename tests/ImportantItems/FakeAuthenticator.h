#pragma once

#include "Platform/OwnerAuthentication.h"

#include <QTimer>

namespace kvtest {

// Answers every password check with a set outcome a moment later, as the
// system's checker does from its worker thread; or says it cannot check.
class FakeAuthenticator : public kv::OwnerAuthenticator {
public:
    QString reason;
    Outcome outcome = Outcome::success;
    QByteArray lastPassword;

    QString unavailableReason() const override { return reason; }
    void evaluate(QByteArray password, QObject* context, std::function<void(Outcome)> reply) override
    {
        lastPassword = password;
        QTimer::singleShot(10, context, [reply, o = outcome] { reply(o); });
    }
};

} // namespace kvtest
