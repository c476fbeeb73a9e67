/*
 * Stands in for a web service on the loopback so that tests can see what a client sends and decide
 * what it gets back. Each connection gathers its bytes in a buffer of its own until the headers
 * and the announced body are complete; then the request is stored and counted, and the answer goes
 * out. All of this runs in socket signals, so the thread that owns the server must run its event
 * loop while a client waits. The answer is looked up when the request is complete, so a test can
 * change it between requests.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace kvtest {

// A one-request-at-a-time HTTP server on 127.0.0.1 that records what it was
// sent and answers with `response` (raw bytes), or holds the line when
// `response` is empty.
class LocalServer : public QObject {
public:
    QTcpServer server;
    QByteArray response;
    QByteArray lastRequest;
    int requests = 0;
    // Answers in its own way when set (for servers that misbehave).
    std::function<void(QTcpSocket*)> answer;

    LocalServer()
    {
        // No port is given, so the system picks a free one and servers in parallel tests do not
        // collide; url() reads it back.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                qsizetype length = 0;
                // Splitting at the line feed leaves a carriage return on each line, which
                // trimmed() drops before the number is read.
                for (const QByteArray& line : buffer->left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // The 4 is the blank line's own bytes: with headers ending at 100 and a length of
                // 20, nothing is answered before 124 bytes are in.
                if (buffer->size() < end + 4 + length)
                    return;
                lastRequest = *buffer;
                ++requests;
                if (answer) {
                    answer(socket);
                } else if (!response.isEmpty()) {
                    socket->write(response);
                    socket->flush();
                    // Closes only after the bytes still waiting have been written.
                    socket->disconnectFromHost();
                }
            });
        });
    }
    QString url(const QString& path = "/v1/chat/completions") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    static QByteArray reply(int status, const QByteArray& body, const char* reason = "OK")
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    // Misbehaving answers: `head`, then a byte every 20 ms for as long as the
    // line stays open; or `head`, then 512 KB of `fill` at once.
    static std::function<void(QTcpSocket*)> trickling(QByteArray head)
    {
        return [head](QTcpSocket* socket) {
            socket->write(head);
            // The socket owns the timer, so the timer cannot outlive the socket its lambda writes
            // to.
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            QObject::connect(socket, &QTcpSocket::disconnected, timer, &QTimer::stop);
            timer->start(20);
        };
    }
    static std::function<void(QTcpSocket*)> flooding(QByteArray head, char fill)
    {
        return [head, fill](QTcpSocket* socket) {
            socket->write(head);
            for (int i = 0; i < 8; ++i)
                socket->write(QByteArray(64 * 1024, fill));
            socket->flush();
            socket->disconnectFromHost();
        };
    }
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : lastRequest.left(lastRequest.indexOf("\r\n\r\n")).split('\n')) {
            // Names are compared without regard to case; the first match wins, and a missing
            // header gives the same empty result as an empty one.
            if (line.toLower().startsWith(name.toLower() + ":"))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }
    QJsonObject body() const { return QJsonDocument::fromJson(lastRequest.mid(lastRequest.indexOf("\r\n\r\n") + 4)).object(); }
};

} // namespace kvtest
