#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMap>

namespace kvtest {

// Watches what a reader must leave alone while it reads a file whose content
// names other things: regular files (inotify reports each open), named pipes
// (a reader waiting in open() lets a writer open without blocking; that
// writer also lets it go) and a port on the loopback (a connection waits to
// be accepted). Nothing here depends on timing: a pipe opened stays opened
// until the watch lets it go, and an event or connection stays queued.
class OpenWatch {
public:
    OpenWatch() : m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (m_inotify >= 0)
            ::close(m_inotify);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    void watchFile(const QString& path)
    {
        const int wd = ::inotify_add_watch(m_inotify, QFile::encodeName(path).constData(), IN_OPEN);
        ASSERT_GE(wd, 0) << path.toStdString();
        m_files[wd] = path;
    }
    void watchPipe(const QString& path) { m_pipes << path; }

    // A URL on a loopback port that is listened to and never answered.
    QString url(const char* rest = "/seg.ts")
    {
        if (m_listener < 0) {
            m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof at;
            if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
                ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
                ADD_FAILURE() << "no loopback port to listen on";
                return {};
            }
            m_port = ntohs(at.sin_port);
        }
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(rest));
    }

    // Runs `read`; a read still running after a long while fails the test.
    template <typename Read>
    auto run(Read read) -> decltype(read())
    {
        auto result = std::async(std::launch::async, read);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (result.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout) {
            letGo();
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "the read never came back";
                break;
            }
        }
        auto value = result.get();
        letGo();
        collectFileOpens();
        return value;
    }

    // For a reader that runs on the test's own thread: lets a waiting open
    // or connection go and takes note of it. Call it while waiting for the
    // reader to settle, and once after.
    void poll()
    {
        letGo();
        collectFileOpens();
    }

    // What was opened or connected to since the watch began.
    const QStringList& opened() const { return m_opened; }

private:
    void letGo()
    {
        for (const QString& pipe : m_pipes) {
            // Until the test swaps the pipe in, the name may still be a
            // plain file, which opens for writing without any reader.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                struct stat st {};
                if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
                    m_opened << pipe;
                ::close(fd);
            }
        }
        if (m_listener >= 0) {
            for (int fd; (fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                m_opened << QStringLiteral("port %1").arg(m_port);
                ::close(fd);
            }
        }
    }
    void collectFileOpens()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_inotify, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->mask & IN_OPEN)
                    m_opened << m_files.value(e->wd);
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

    int m_inotify;
    int m_listener = -1;
    int m_port = 0;
    QMap<int, QString> m_files;
    QStringList m_pipes;
    QStringList m_opened;
};

} // namespace kvtest
