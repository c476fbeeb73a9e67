#include "Platform/SingleInstance.h"

#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/PrivateFolderNotice.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
const QByteArray kActivate = "activate";
const QByteArray kHandover = "handover ";
SingleInstance* g_current = nullptr;

// The user id of the process at the other end of a connected local socket,
// or -1 when the system does not say.
long long peerUid(qintptr fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return -1;
    return cred.uid;
}

bool peerIsThisUser(qintptr fd) { return peerUid(fd) == static_cast<long long>(::geteuid()); }

// Sends one line to the running copy, trying until `deadline` passes, and
// returns its answer line (empty when none is wanted or none came); nothing
// when the running copy could not be reached.
std::optional<QByteArray> ask(const QByteArray& line, const QDeadlineTimer& deadline, bool wantAnswer)
{
    do {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::serverName());
        if (socket.waitForConnected(200)) {
            // Whoever listens there must be this user: nothing is said to a stranger.
            if (!peerIsThisUser(socket.socketDescriptor())) {
                Console::line(QStringLiteral("[SingleInstance] The socket %1 belongs to another user; it was not used.")
                                  .arg(SingleInstance::serverName()));
                return std::nullopt;
            }
            socket.write(line + '\n');
            socket.waitForBytesWritten(500);
            QByteArray answer;
            if (wantAnswer) {
                while (!socket.canReadLine() && socket.waitForReadyRead(2000)) {
                }
                answer = socket.readLine().trimmed();
            }
            socket.disconnectFromServer();
            return answer;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}
} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    if (g_current == this)
        g_current = nullptr;
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

SingleInstance* SingleInstance::current() { return g_current; }

QString SingleInstance::runtimeFolder()
{
    // The session's own folder, when it is what the standard promises: a
    // folder (not a link) of this user that no one else may write to.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/')) {
        struct stat st {};
        if (::lstat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) == 0)
            return QDir::cleanPath(Paths::fromNative(runtime));
    }
    return {};
}

QString SingleInstance::serverName()
{
    // Keyed by the data folder, so copies with another HOME (tests, a second
    // account's files) never meet. Never in a folder others can write to.
    const QByteArray folder = Paths::toNative(QDir::cleanPath(Paths::dataFolder()));
    const QString runtime = runtimeFolder();
    if (runtime.isEmpty())
        return Paths::join(Paths::dataFolder(), QStringLiteral("instance.socket"));
    return Paths::join(runtime,
                       QStringLiteral("kestrelvault-%1.socket")
                           .arg(QString::fromLatin1(
                               QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16))));
}

bool SingleInstance::claim(int waitMs, int handoverWaitMs, int lockWaitMs)
{
    // Read once and dropped, so that nothing this copy starts carries it.
    const QByteArray token = qgetenv(handoverVariable);
    qunsetenv(handoverVariable);

    // The lock is made in the folder the trust walk opened, by its
    // descriptor: a folder on the way swapped later cannot take it elsewhere.
    // On a thread of its own, waited for a bounded time: a data folder on a
    // drive that does not answer must not hold the window.
    struct Lock {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        int lockFd = -1;
        int folderFd = -1;
    };
    auto lock = std::make_shared<Lock>();
    std::thread([lock] {
        int lockFd = -1;
        int folderFd = -1;
        PrivateFiles::TrustedFolder folder = PrivateFiles::openTrusted(Paths::dataFolder(), true);
        if (folder.state() == PrivateFiles::TrustedFolder::State::refused)
            PrivateFolderNotice::shared().tell(folder.problem());
        if (folder.isOpen()) {
            lockFd = ::openat(folder.fd(), ".instance.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                              0600);
            folderFd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
        }
        const std::lock_guard guard(lock->mutex);
        if (lock->abandoned) {
            // The start went on without it: held from now on, so that a later
            // launch finds this copy, and the folder is not used.
            if (lockFd >= 0)
                ::flock(lockFd, LOCK_EX | LOCK_NB);
            if (folderFd >= 0)
                ::close(folderFd);
            return;
        }
        lock->lockFd = lockFd;
        lock->folderFd = folderFd;
        lock->finished = true;
        lock->done.notify_all();
    }).detach();
    {
        std::unique_lock guard(lock->mutex);
        if (!lock->done.wait_for(guard, std::chrono::milliseconds(lockWaitMs), [&] { return lock->finished; })) {
            lock->abandoned = true;
            guard.unlock();
            Console::line(QStringLiteral("[SingleInstance] The data folder %1 did not answer; Kestrelvault starts "
                                         "without its lock.")
                              .arg(Paths::dataFolder()));
            // A copy already running still answers on its socket (unless that
            // lies in the folder that does not answer).
            if (!Paths::isSameOrInside(serverName(), Paths::dataFolder()) && ask(kActivate, QDeadlineTimer(0), false))
                return false;
            return becomeFirst();
        }
        if (m_folderFd >= 0)
            ::close(m_folderFd);
        m_lockFd = lock->lockFd;
        m_folderFd = lock->folderFd;
    }
    // Without a data folder there is nothing two copies could spoil.
    if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        return becomeFirst();

    if (!token.isEmpty()) {
        const auto answer = ask(kHandover + token, QDeadlineTimer(waitMs), true);
        if (answer && *answer == "ok") {
            // The copy that started this one is quitting; its lock goes with it.
            const QDeadlineTimer deadline(handoverWaitMs);
            while (!deadline.hasExpired()) {
                if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
                    return becomeFirst();
                QThread::msleep(50);
            }
            Console::line(QStringLiteral("[SingleInstance] The copy that relaunched this one did not end in time."));
        } else if (answer) {
            // Not expected there (too late, or not its relaunch): it came
            // forward instead, as for any second launch.
            ::close(m_lockFd);
            m_lockFd = -1;
            return false;
        }
    }
    ::close(m_lockFd);
    m_lockFd = -1;
    // The first copy may still be starting: try until it answers.
    if (!ask(kActivate, QDeadlineTimer(waitMs), false))
        Console::line(QStringLiteral("[SingleInstance] Another copy is running but did not answer."));
    return false;
}

bool SingleInstance::becomeFirst()
{
    // A socket left by a copy that died would refuse the listen. This copy
    // holds the lock, so no live copy owns it; only a socket of this user is
    // removed, never whatever else stands at the name.
    const QString name = serverName();
    const bool inDataFolder = Paths::isSameOrInside(name, Paths::dataFolder());
    // A socket is written too: never into a refused data folder, and in the
    // data folder only through the descriptor the lock was made in.
    if (inDataFolder && m_folderFd < 0) {
        g_current = this;
        return true;
    }
    QString listenAt = name;
    if (name.startsWith(QLatin1Char('/'))) {
        UniqueFd runtimeFd;
        int dirFd = m_folderFd;
        if (!inDataFolder) {
            runtimeFd.reset(::open(Paths::toNative(runtimeFolder()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            dirFd = runtimeFd.get();
        } else {
            listenAt = QStringLiteral("/proc/self/fd/%1/%2").arg(m_folderFd).arg(Paths::fileName(name));
        }
        const QByteArray native = Paths::toNative(Paths::fileName(name));
        struct stat st {};
        if (dirFd >= 0 && ::fstatat(dirFd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid())
                ::unlinkat(dirFd, native.constData(), 0);
            else
                Console::line(QStringLiteral("[SingleInstance] %1 is not this copy's socket; it was left alone.").arg(name));
        }
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            if (!peerIsThisUser(s->socketDescriptor())) {
                Console::line(QStringLiteral("[SingleInstance] A connection from another user was refused."));
                s->abort();
                s->deleteLater();
                continue;
            }
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                while (s->canReadLine())
                    serve(s->readLine().trimmed(), s);
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    if (!m_server->listen(listenAt))
        Console::line(QStringLiteral("[SingleInstance] Could not listen: ") + m_server->errorString());
    g_current = this;
    return true;
}

void SingleInstance::serve(const QByteArray& line, QLocalSocket* socket)
{
    if (line == kActivate) {
        emit activationRequested();
    } else if (line.startsWith(kHandover)) {
        const QString token = QString::fromLatin1(line.mid(kHandover.size()));
        const bool expected = !m_expectedToken.isEmpty() && token == m_expectedToken;
        socket->write(expected ? "ok\n" : "no\n");
        socket->flush();
        if (expected) {
            m_expectedToken.clear();
            emit handedOver();
        } else {
            emit activationRequested();
        }
    }
    socket->disconnectFromServer();
}

void SingleInstance::relaunch(const QString& program, const QStringList& arguments, QObject* context,
                              RelaunchDone done, int waitMs)
{
    SingleInstance* running = g_current;
    const QString token = running ? QUuid::createUuid().toString(QUuid::WithoutBraces) : QString();
    // The new copy reads the settings file at its start.
    UserDefaults::standard().flush();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (running)
        environment.insert(QString::fromLatin1(handoverVariable), token);
    process.setProcessEnvironment(environment);
    // Expected before the start: the new copy may ask at once.
    if (running)
        running->m_expectedToken = token;
    if (!process.startDetached()) {
        if (running)
            running->m_expectedToken.clear();
        done(false);
        return;
    }
    if (!running) {
        done(true);
        return;
    }
    // One answer: the hand-over or the time limit, whichever comes first.
    auto answered = std::make_shared<bool>(false);
    QPointer<SingleInstance> self(running);
    connect(
        running, &SingleInstance::handedOver, context,
        [answered, done] {
            if (!std::exchange(*answered, true))
                done(true);
        },
        Qt::SingleShotConnection);
    QTimer::singleShot(waitMs, context, [self, token, answered, done] {
        if (std::exchange(*answered, true))
            return;
        // A copy that asks later is turned away and only brings this one forward.
        if (self && self->m_expectedToken == token)
            self->m_expectedToken.clear();
        done(false);
    });
}

} // namespace kv
