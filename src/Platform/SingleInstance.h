#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace kv {

// Keeps the application to one running copy per user and data folder. The
// first copy holds a lock file in the data folder for its whole life and
// listens on a local socket; a later launch finds the lock taken, asks the
// first copy to bring its window forward, and should then exit. Two copies
// would each rewrite the same files from their own view of them.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True for the first copy, which keeps serving activation requests
    // while this object lives. False for a later copy, which has asked the
    // first to come forward (when it could reach it within `waitMs`).
    bool claim(int waitMs = 3000);

    // The socket name for the current user and data folder.
    static QString serverName();

signals:
    // Another launch asked this copy to bring its window forward.
    void activationRequested();

private:
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace kv
