/*
 * Runs the DNS flush and the network speed test without blocking the caller, and publishes
 * progress through changed(). A speed test downloads first; on success it starts the upload and a
 * ping side by side. Download and upload share m_reply and m_clock, so they must not overlap, and
 * m_isSpeedTesting keeps a second test out until the transfers end. The ping has its own running
 * flag and its own finished signal, because it may outlast the upload.
 */
#include "Performance/NetworkTools.h"

#include "Demo/DemoDataService.h"
#include "Performance/PerformanceFormat.h"
#include "Platform/Console.h"
#include "Platform/MachineProbes.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace kv {

namespace {

QString pingProgram()
{
    for (const char* p : {"/usr/bin/ping", "/bin/ping"})
        if (QFileInfo(QString::fromLatin1(p)).isExecutable())
            return QString::fromLatin1(p);
    return QStringLiteral("/usr/bin/ping");
}

// Joins a service path to the configured base address, keeping any path the base has: a base path
// of "/api//" and "/__down" give "/api/__down". Returns nothing unless the address has a host and
// an http or https scheme.
std::optional<QUrl> endpoint(const QString& path, const QString& query = {})
{
    QUrl url(NetworkTools::baseUrl().trimmed());
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return std::nullopt;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

int httpStatus(QNetworkReply* reply)
{
    // Yields 0 when no HTTP response arrived, which callers must tell apart from a refused
    // request.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

// An empty result means the ping ran properly, even if no reply came back. The checks go from the
// earliest failure to the latest, since an exit code says little about a process that never
// started or ran out of time.
QString pingFailure(const ProcessResult& r)
{
    if (!r.started)
        return QStringLiteral("Ping failed: ") + r.errorText;
    if (r.timedOut)
        return QStringLiteral("Ping failed: no answer in time");
    // 1 means no reply came back (the figures say so); anything else is an error.
    if (r.exitCode != 0 && r.exitCode != 1) {
        // Keeps the first line of the error output so the message fits on one line; without any
        // text the exit status is shown.
        const QString err = QString::fromUtf8(r.standardError).trimmed().section(QLatin1Char('\n'), 0, 0);
        return QStringLiteral("Ping failed: ") + (err.isEmpty() ? QStringLiteral("exit status %1").arg(r.exitCode) : err);
    }
    return {};
}

NetworkTools::NetworkTools(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    m_flushRunner = [] {
        const MachineProbes::FlushOutcome o = MachineProbes::flushDnsCaches();
        return FlushResult{o.success, o.reason};
    };
    m_pingRunner = [](const QString& target) {
        return runProcess(pingProgram(), {QStringLiteral("-c"), QStringLiteral("5"), target}, 30000, {}, 256 * 1024);
    };
}

NetworkTools::~NetworkTools()
{
    // m_reply is a QPointer and turns null when the reply is deleted, so a reply that is already
    // gone is not touched here.
    if (m_reply)
        m_reply->abort();
}

QString NetworkTools::baseUrl()
{
    return UserDefaults::standard().string(SettingsKeys::speedTestBaseURL);
}

void NetworkTools::flushDNS()
{
    if (m_isFlushingDNS)
        return;
    m_isFlushingDNS = true;
    emit changed();
    // The runner does the slow work in the background; members change in the completion callback,
    // which also clears the busy flag on success and failure alike.
    runInBackground(this, m_flushRunner, [this](const FlushResult& r) {
        m_isFlushingDNS = false;
        m_hasFlushResult = true;
        m_flushSucceeded = r.success;
        m_flushMessage = r.success ? QStringLiteral("Flushed") : QStringLiteral("Failed");
        m_flushReason = r.reason;
        if (!r.success)
            Console::line(QStringLiteral("[DNS] Flush failed: ") + r.reason);
        emit changed();
        // Each result clears itself only: a later flush keeps its own 3 seconds.
        const Latest::Ticket shown = m_flushShown.next();
        // With the default 3000 ms, results shown at 0 s and 2 s work like this: the timer at 3 s
        // finds its ticket outdated and does nothing, and the one at 5 s hides the second result.
        QTimer::singleShot(m_resultDisplayMs, this, [this, shown] {
            if (!shown.isCurrent())
                return;
            m_hasFlushResult = false;
            emit changed();
        });
    });
}

// Once the busy flag is set, each way out must clear it and emit speedTestFinished(), or later
// tests would be turned away. Old transfer figures are zeroed first, so a failed test cannot show
// the previous speed.
void NetworkTools::testNetworkSpeed()
{
    if (m_isSpeedTesting)
        return;
    m_isSpeedTesting = true;
    m_download = 0;
    m_upload = 0;
    m_speedTestError.clear();
    emit changed();
    if (DemoDataService::isDemoMode()) {
        QTimer::singleShot(500, this, [this] {
            m_download = 195.5;
            m_upload = 206.5;
            m_pingLatency = 11;
            m_packetLoss = 0;
            m_pingError.clear();
            m_isSpeedTesting = false;
            emit changed();
            emit speedTestFinished();
        });
        return;
    }
    const auto url = endpoint(QStringLiteral("/__down"), QStringLiteral("bytes=%1").arg(downloadBytes));
    if (!url) {
        m_speedTestError = QStringLiteral("Speed test address is not valid: ") + baseUrl();
        m_isSpeedTesting = false;
        emit changed();
        emit speedTestFinished();
        return;
    }
    QNetworkRequest request(*url);
    request.setTransferTimeout(60000);
    // An answer from a cache would measure the disk or memory instead of the connection.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_received = 0;
    m_clock.start();
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    // Count the bytes as they come instead of holding 10 MB.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        m_received += reply->skip(reply->bytesAvailable());
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Bytes may still be buffered when the reply finishes; they must be counted before the
        // total is compared with the declared length.
        m_received += reply->skip(reply->bytesAvailable());
        const double seconds = double(m_clock.nsecsElapsed()) / 1e9;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // A speed is given only for a complete transfer: 9,000,000 bytes of a declared 10,000,000
        // count as a failure. A missing length header reads as 0 and switches that comparison off.
        if (reply->error() != QNetworkReply::NoError || httpStatus(reply) / 100 != 2 || m_received == 0
            || (declared > 0 && m_received != declared)) {
            failSpeedTest(QStringLiteral("Download"), reply, m_received);
            return;
        }
        m_download = Perf::megabitsPerSecond(m_received, seconds);
        emit changed();
        // Both calls return at once. The end of the upload closes the speed test; the ping reports
        // separately through pingFinished().
        performUploadTest();
        runPingTest();
    });
}

void NetworkTools::failSpeedTest(const QString& what, QNetworkReply* reply, qint64 received)
{
    const int status = httpStatus(reply);
    const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    QString why;
    // The HTTP status comes first because Qt also sets a network error for refused requests, and
    // the status is the clearer reason. Status 0 falls through to the causes below.
    if (status != 0 && status / 100 != 2)
        why = QStringLiteral("HTTP %1").arg(status);
    else if (declared > 0 && received < declared)
        why = QStringLiteral("the connection closed after %1 of %2 bytes").arg(received).arg(declared);
    else if (reply->error() != QNetworkReply::NoError)
        why = reply->errorString();
    else
        why = QStringLiteral("no data arrived");
    m_speedTestError = what + QStringLiteral(" failed: ") + why;
    Console::line(QStringLiteral("[SpeedTest] ") + m_speedTestError);
    m_isSpeedTesting = false;
    emit changed();
    emit speedTestFinished();
}

void NetworkTools::performUploadTest()
{
    const auto url = endpoint(QStringLiteral("/__up"));
    QByteArray body(int(uploadBytes), Qt::Uninitialized);
    // Random bytes do not compress, so nothing on the way can shrink the body and inflate the
    // result. The fill works in 4-byte words: 5,242,880 bytes are 1,310,720 words with no
    // remainder. Keep uploadBytes a multiple of 4, or the last bytes stay uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(body.data()), body.size() / int(sizeof(quint32)));
    QNetworkRequest request(*url);
    request.setTransferTimeout(60000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    m_clock.start();
    QNetworkReply* reply = m_network->post(request, body);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const double seconds = double(m_clock.nsecsElapsed()) / 1e9;
        reply->readAll();
        if (reply->error() != QNetworkReply::NoError || httpStatus(reply) / 100 != 2) {
            failSpeedTest(QStringLiteral("Upload"), reply, 0);
            return;
        }
        m_upload = Perf::megabitsPerSecond(uploadBytes, seconds);
        m_isSpeedTesting = false;
        emit changed();
        emit speedTestFinished();
    });
}

void NetworkTools::runPingTest()
{
    // One ping at a time: a second test while the last ping still runs adds none.
    if (m_pingRunning)
        return;
    m_pingRunning = true;
    // The runner and target are copied into the task, so the background work does not read this
    // object's members.
    runInBackground(
        this, [run = m_pingRunner, target = pingTarget()] { return run(target); },
        [this](const ProcessResult& r) {
            // Cleared before applyPing(), whose signals may lead a listener to start another test.
            m_pingRunning = false;
            applyPing(r);
        });
}

void NetworkTools::applyPing(const ProcessResult& r)
{
    m_pingError = pingFailure(r);
    if (!m_pingError.isEmpty())
        Console::line(m_pingError);
    // The output is parsed even after a failure, since loss figures can still be there. A figure
    // that is absent leaves the earlier value in place.
    const Perf::PingFigures f = Perf::parsePing(QString::fromUtf8(r.standardOutput));
    if (f.packetLoss)
        m_packetLoss = *f.packetLoss;
    if (f.averageMs)
        m_pingLatency = *f.averageMs;
    emit changed();
    emit pingFinished();
}

} // namespace kv
