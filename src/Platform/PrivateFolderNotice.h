#pragma once

#include "Platform/Background.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace kv {

// Tells the user, once per sentence, that one of our folders was refused
// (PrivateFiles::refusal): whatever should have gone there was not written,
// and settings are kept only while the application runs. The window shows
// `message` in an alert. Safe to call from any thread.
class PrivateFolderNotice : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    static PrivateFolderNotice& shared();

    QString title() const;
    // Empty when nothing was refused, or once dismissed.
    QString message() const;
    // Every sentence told so far, dismissed or not.
    QStringList told() const;

    // Adds `why` to the message unless it was told before.
    void tell(const QString& why);
    Q_INVOKABLE void dismiss();

signals:
    void messageChanged();

private:
    PrivateFolderNotice();
    void changed();

    Mailbox m_ownThread{this};   // a teller on another thread signals through it
    mutable QMutex m_mutex;
    QStringList m_told;
    QStringList m_shown;
};

} // namespace kv
