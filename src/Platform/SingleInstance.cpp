#include "Platform/SingleInstance.h"

#include "Platform/Console.h"
#include "Platform/Paths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kv {

namespace {
const QByteArray kActivate = "activate\n";
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::serverName()
{
    // Keyed by the data folder as well as the user, so copies with another
    // HOME (tests, a second account's files) never meet.
    const QByteArray folder = Paths::toNative(QDir::cleanPath(Paths::dataFolder()));
    return QStringLiteral("kestrelvault-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16)));
}

bool SingleInstance::claim(int waitMs)
{
    const QString folder = Paths::ensureDataFolder();
    if (!folder.isEmpty()) {
        m_lockFd = ::open(Paths::toNative(Paths::join(folder, QStringLiteral(".instance.lock"))).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    // Without a data folder there is nothing two copies could spoil.
    const bool first = m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0;
    if (first) {
        // A socket left by a copy that died would refuse the listen.
        QLocalServer::removeServer(serverName());
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = m_server->nextPendingConnection()) {
                connect(s, &QLocalSocket::readyRead, this, [this, s] {
                    if (s->readAll().contains(kActivate.trimmed()))
                        emit activationRequested();
                    s->disconnectFromServer();
                });
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        if (!m_server->listen(serverName()))
            Console::line(QStringLiteral("[SingleInstance] Could not listen: ") + m_server->errorString());
        return true;
    }
    ::close(m_lockFd);
    m_lockFd = -1;
    // The first copy may still be starting: try until it answers.
    const QDeadlineTimer deadline(waitMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(200)) {
            socket.write(kActivate);
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    Console::line(QStringLiteral("[SingleInstance] Another copy is running but did not answer."));
    return false;
}

} // namespace kv
