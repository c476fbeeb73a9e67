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
    int pending = 0;   // checks asked and not answered yet

    QString unavailableReason() const override { return reason; }
    void evaluate(QByteArray password, QObject* context, std::function<void(Outcome)> reply) override
    {
        lastPassword = password;
        ++pending;
        QTimer::singleShot(10, context, [this, reply, o = outcome] {
            --pending;
            reply(o);
        });
    }
};

} // namespace kvtest
