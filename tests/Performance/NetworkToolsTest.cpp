/*
 * Runs NetworkTools against a small HTTP server on the loopback address and against replaced ping
 * and flush commands, so no outside network is needed. The fixture stores the server's address
 * under speedTestBaseURL, and run() starts a speed test and waits for its finished signal. The
 * server lives in the test's own thread and answers only while an event loop runs, so every wait
 * has to spin one. The address setting is shared by the whole process, which is why each fixture
 * writes it again.
 */
#include "Performance/NetworkTools.h"
#include "Platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A small speed-test service on 127.0.0.1: "/__down?bytes=N" and "/__up".
class SpeedServer : public QObject {
public:
    // Uploads are answered before serverError and cutOff are looked at, so those two spoil only
    // downloads, and uploadRefused leaves the download intact. The mode is read for each request,
    // so it can be set after construction.
    enum class Mode { ok, serverError, cutOff, uploadRefused };
    Mode mode = Mode::ok;
    // Body length of the last upload, recorded even when the upload is refused.
    qint64 uploaded = 0;

    SpeedServer()
    {
        // No port is given, so the system picks a free one and base() reads it back.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // A request may arrive in several pieces, so its bytes must outlive one readyRead
                // call. The connected lambda shares ownership of the buffer.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    const int end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    qint64 length = 0;
                    // The name with its colon is 15 characters long, and trimming also drops the
                    // carriage return left by splitting at line feeds. Without this header the
                    // length stays 0 and the request is complete once its head is.
                    for (const QByteArray& line : head.split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    // The 4 is the blank line that ends the head: a head of 200 bytes with a
                    // 1000-byte body is complete at 1204. Answering sooner would close the
                    // connection while the client is still sending.
                    if (buffer->size() - end - 4 < length)
                        return;
                    answer(s, head, length);
                    buffer->clear();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

private:
    void answer(QTcpSocket* s, const QByteArray& head, qint64 bodyLength)
    {
        if (head.startsWith("POST /__up")) {
            uploaded = bodyLength;
            if (mode == Mode::uploadRefused)
                s->write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            else
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            s->disconnectFromHost();
            return;
        }
        if (mode == Mode::serverError) {
            s->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\nConnection: close\r\n\r\noops!");
            s->disconnectFromHost();
            return;
        }
        // The size comes from the constant that NetworkTools itself uses, not from the query.
        const qint64 n = NetworkTools::downloadBytes;
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(n)
                 + "\r\nConnection: close\r\n\r\n");
        // The head has promised n bytes, so the client can tell that the body is short. The flush
        // comes before abort(), which throws away unsent data, whereas disconnectFromHost()
        // elsewhere lets pending writes finish.
        if (mode == Mode::cutOff) {
            s->write(QByteArray(1000, 'x'));
            s->flush();
            s->abort();
            return;
        }
        s->write(QByteArray(int(n), 'x'));
        s->disconnectFromHost();
    }
    QTcpServer server;
};

ProcessResult pingOutput(const char* text, int exitCode)
{
    ProcessResult r;
    r.started = true;
    r.exitCode = exitCode;
    r.standardOutput = text;
    return r;
}

const char* goodPing = "5 packets transmitted, 5 received, 0% packet loss, time 4006ms\n"
                       "rtt min/avg/max/mdev = 13.912/14.903/16.020/0.743 ms\n";

// The server is declared first, so it exists when the constructor asks for its address and
// outlives the tools that talk to it.
struct Fixture {
    SpeedServer server;
    NetworkTools tools;
    Fixture()
    {
        UserDefaults::standard().setValue("speedTestBaseURL", server.base());
        tools.setPingRunner([](const QString& target) {
            EXPECT_EQ(target, "1.1.1.1");
            return pingOutput(goodPing, 0);
        });
    }
    void run()
    {
        // The spy is set up before the start, and its count is checked first, because wait() sees
        // only signals that come after it is called. A timeout leaves run() but not the calling
        // test.
        QSignalSpy done(&tools, &NetworkTools::speedTestFinished);
        tools.testNetworkSpeed();
        ASSERT_TRUE(done.count() > 0 || done.wait(30000));
    }
};

bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    return QTest::qWaitFor(done, ms);
}

} // namespace

TEST(SpeedTest, MeasuresDownloadUploadAndPingAgainstTheService)
{
    Fixture f;
    // The trailing slash must not be doubled when the path is added: the server recognises uploads
    // only by "/__up" and would answer "//__up" as a download.
    UserDefaults::standard().setValue("speedTestBaseURL", f.server.base() + "/");
    // Ping reports through its own signal, which may come before or after the speed test ends, so
    // it is watched from before the run.
    QSignalSpy pinged(&f.tools, &NetworkTools::pingFinished);
    f.run();
    EXPECT_TRUE(f.tools.speedTestError().isEmpty()) << f.tools.speedTestError().toStdString();
    EXPECT_GT(f.tools.networkDownloadSpeed(), 0);
    EXPECT_GT(f.tools.networkUploadSpeed(), 0);
    EXPECT_EQ(f.server.uploaded, NetworkTools::uploadBytes);
    EXPECT_FALSE(f.tools.isSpeedTesting());
    ASSERT_TRUE(pinged.count() > 0 || pinged.wait(20000));
    EXPECT_NEAR(f.tools.pingLatency(), 14.903, 1e-9);
    EXPECT_EQ(f.tools.packetLoss(), 0);
}

TEST(SpeedTest, ReportsRealFailures)
{
    // Expected is only a prefix, since a cut connection has no HTTP error status to name. The last
    // field tells whether a download figure remains: a refused upload does not wipe the one
    // already measured.
    struct Case {
        SpeedServer::Mode mode;
        const char* expected;
        bool download;
    } cases[] = {
        {SpeedServer::Mode::serverError, "Download failed: HTTP 500", false},
        {SpeedServer::Mode::cutOff, "Download failed", false},
        {SpeedServer::Mode::uploadRefused, "Upload failed: HTTP 413", true},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.server.mode = c.mode;
        f.run();
        EXPECT_TRUE(f.tools.speedTestError().startsWith(c.expected)) << f.tools.speedTestError().toStdString();
        EXPECT_EQ(f.tools.networkDownloadSpeed() > 0, c.download) << c.expected;
        EXPECT_EQ(f.tools.networkUploadSpeed(), 0) << c.expected;
        EXPECT_FALSE(f.tools.isSpeedTesting());
    }
    // These lack a scheme, use a wrong one and lack a host. The setting is written after the
    // fixture, whose constructor would otherwise replace it, and the finished signal must still
    // come or run() would time out.
    for (const char* address : {"not a url", "ftp://127.0.0.1/", "http://"}) {
        Fixture f;
        UserDefaults::standard().setValue("speedTestBaseURL", QString::fromLatin1(address));
        f.run();
        EXPECT_TRUE(f.tools.speedTestError().contains("not valid")) << address;
        EXPECT_EQ(f.tools.networkDownloadSpeed(), 0);
    }
}

TEST(Ping, FailuresAreReportedAndFiguresKept)
{
    EXPECT_TRUE(pingFailure(pingOutput(goodPing, 0)).isEmpty());
    // Exit code 1 with total loss is a valid measurement, not a failure of the command. Exit code
    // 2 is one, and its error text is passed on without the line break.
    EXPECT_TRUE(pingFailure(pingOutput("5 packets transmitted, 0 received, 100% packet loss\n", 1)).isEmpty());
    ProcessResult unreachable = pingOutput("", 2);
    unreachable.standardError = "ping: connect: Network is unreachable\n";
    EXPECT_EQ(pingFailure(unreachable), "Ping failed: ping: connect: Network is unreachable");
    ProcessResult missing;
    missing.errorText = "No such file or directory";
    EXPECT_EQ(pingFailure(missing), "Ping failed: No such file or directory");
}

TEST(FlushDNS, ReportsTheOutcomeAndClearsItsOwnResult)
{
    NetworkTools tools;
    tools.setResultDisplayMs(200);
    tools.setFlushRunner([] { return NetworkTools::FlushResult{false, "systemd-resolved is not running"}; });
    tools.flushDNS();
    // No event loop runs between the two calls, so the first flush is still under way when the
    // second is made.
    EXPECT_TRUE(tools.isFlushingDNS());
    tools.flushDNS();   // ignored while one runs
    EXPECT_TRUE(waitUntil([&] { return tools.hasFlushResult(); }));
    EXPECT_FALSE(tools.isFlushingDNS());
    EXPECT_FALSE(tools.flushSucceeded());
    EXPECT_EQ(tools.flushMessage(), "Failed");
    EXPECT_EQ(tools.flushReason(), "systemd-resolved is not running");

    // A second flush before the first result's time is up keeps its own
    // result for its own full time. A timer started now is due just after
    // the first result's one, and timers go off in the order they are due:
    // when it goes off the first result's time is up and the second's not.
    tools.setFlushRunner([] { return NetworkTools::FlushResult{true, {}}; });
    // For example, the first result is due to go at 200 ms, this timer fires at 202, and a second
    // result that landed at 10 is due at 210. At 202 it must still show; had the first result's
    // timer cleared it, it would be gone.
    bool firstTimeUp = false, secondShown = false, secondLanded = false;
    QTimer::singleShot(200, Qt::PreciseTimer, [&] {
        firstTimeUp = true;
        secondLanded = tools.flushSucceeded();
        secondShown = tools.hasFlushResult();
    });
    tools.flushDNS();
    // The first flush failed, so success can only mean that the second one has landed.
    EXPECT_TRUE(waitUntil([&] { return tools.flushSucceeded(); }));
    EXPECT_EQ(tools.flushMessage(), "Flushed");
    EXPECT_TRUE(waitUntil([&] { return firstTimeUp; }));
    if (secondLanded)   // else the machine was too slow to tell
        EXPECT_TRUE(secondShown);
    EXPECT_TRUE(waitUntil([&] { return !tools.hasFlushResult(); }));
}
