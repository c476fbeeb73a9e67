#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace kv {

// Keeps the application to one running copy per user and data folder. The
// first copy holds a lock file in the data folder for its whole life and
// listens on a local socket that only this user reaches and that answers
// only this user's processes; a later launch finds the lock taken, asks the
// first copy to bring its window forward, and should then exit. Two copies
// would each rewrite the same files from their own view of them.
//
// A relaunch hands over instead: the running copy starts the new one with a
// token in its environment; the new copy shows the token to the running one,
// which then quits, and waits for the lock rather than giving up.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The environment variable that carries the hand-over token.
    static inline const char* handoverVariable = "KESTRELVAULT_HANDOVER";

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True for the first copy, which keeps serving activation requests
    // while this object lives. False for a later copy, which has asked the
    // first to come forward (when it could reach it within `waitMs`).
    // A copy started by relaunch() waits up to `handoverWaitMs` for the
    // copy that started it to end. When the data folder does not answer
    // within `lockWaitMs` (a stalled drive), a copy that answers on the
    // socket is asked to come forward; without one this copy goes on as the
    // first, and takes the lock should the folder answer later.
    bool claim(int waitMs = 3000, int handoverWaitMs = 10000, int lockWaitMs = 1000);

    // The copy of this process that holds the lock, if any.
    static SingleInstance* current();

    using RelaunchDone = std::function<void(bool started)>;
    // Starts `program` with `arguments` as the copy that takes this one's
    // place. `done` runs on the main thread with true once the new copy is
    // running and has asked to take over (this copy must then quit), or with
    // false when it could not be started or did not ask within `waitMs`.
    // Without a running copy in this process the new one is simply started.
    static void relaunch(const QString& program, const QStringList& arguments, QObject* context,
                         RelaunchDone done, int waitMs = 10000);

    // The socket's path for the current user and data folder: in
    // $XDG_RUNTIME_DIR when that is a folder of this user closed to others,
    // else in the data folder (0700).
    static QString serverName();
    // $XDG_RUNTIME_DIR when it may be used, else empty.
    static QString runtimeFolder();

signals:
    // Another launch asked this copy to bring its window forward.
    void activationRequested();
    // The copy this one relaunched has started and waits for this one to end.
    void handedOver();

private:
    bool becomeFirst();
    void serve(const QByteArray& line, QLocalSocket* socket);

    int m_lockFd = -1;
    int m_folderFd = -1;   // the trusted data folder the lock (and maybe the socket) lives in
    QLocalServer* m_server = nullptr;
    QString m_expectedToken;
};

} // namespace kv
