#pragma once

#include "Platform/Background.h"
#include "Platform/Process.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kv {

// The maintenance tools of the performance screen: flushing the resolver's
// cache, and the speed test (download, then upload with a ping beside it).
// Every failure is reported as one: a flush that did not happen never reads
// "Flushed", and a transfer that failed, was refused or was cut short gives
// no figure.
class NetworkTools : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isFlushingDNS READ isFlushingDNS NOTIFY changed)
    Q_PROPERTY(bool hasFlushResult READ hasFlushResult NOTIFY changed)
    Q_PROPERTY(bool flushSucceeded READ flushSucceeded NOTIFY changed)
    Q_PROPERTY(QString flushMessage READ flushMessage NOTIFY changed)
    Q_PROPERTY(QString flushReason READ flushReason NOTIFY changed)
    Q_PROPERTY(bool isSpeedTesting READ isSpeedTesting NOTIFY changed)
    Q_PROPERTY(double networkDownloadSpeed READ networkDownloadSpeed NOTIFY changed)
    Q_PROPERTY(double networkUploadSpeed READ networkUploadSpeed NOTIFY changed)
    Q_PROPERTY(double pingLatency READ pingLatency NOTIFY changed)
    Q_PROPERTY(double packetLoss READ packetLoss NOTIFY changed)
    Q_PROPERTY(QString speedTestError READ speedTestError NOTIFY changed)
    Q_PROPERTY(QString pingError READ pingError NOTIFY changed)
public:
    explicit NetworkTools(QObject* parent = nullptr);
    ~NetworkTools() override;

    // The speed-test service's address (setting "speedTestBaseURL") and the
    // resolver that is pinged.
    static QString baseUrl();
    static QString pingTarget() { return QStringLiteral("1.1.1.1"); }
    static constexpr qint64 downloadBytes = 10'000'000;
    static constexpr qint64 uploadBytes = 5 * 1024 * 1024;

    bool isFlushingDNS() const { return m_isFlushingDNS; }
    bool hasFlushResult() const { return m_hasFlushResult; }
    bool flushSucceeded() const { return m_flushSucceeded; }
    QString flushMessage() const { return m_flushMessage; }
    QString flushReason() const { return m_flushReason; }
    bool isSpeedTesting() const { return m_isSpeedTesting; }
    double networkDownloadSpeed() const { return m_download; }
    double networkUploadSpeed() const { return m_upload; }
    double pingLatency() const { return m_pingLatency; }
    double packetLoss() const { return m_packetLoss; }
    QString speedTestError() const { return m_speedTestError; }
    QString pingError() const { return m_pingError; }

    Q_INVOKABLE void flushDNS();
    Q_INVOKABLE void testNetworkSpeed();

    // For tests: what runs the flush and the ping in place of the system's tools.
    struct FlushResult {
        bool success = false;
        QString reason;
    };
    void setFlushRunner(std::function<FlushResult()> run) { m_flushRunner = std::move(run); }
    void setPingRunner(std::function<ProcessResult(const QString& target)> run) { m_pingRunner = std::move(run); }
    // For tests: how long a result stays on screen.
    void setResultDisplayMs(int ms) { m_resultDisplayMs = ms; }

signals:
    void changed();
    void speedTestFinished();
    void pingFinished();

private:
    void performUploadTest();
    void runPingTest();
    void failSpeedTest(const QString& what, QNetworkReply* reply, qint64 received);
    void applyPing(const ProcessResult& r);

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QElapsedTimer m_clock;
    qint64 m_received = 0;
    std::function<FlushResult()> m_flushRunner;
    std::function<ProcessResult(const QString&)> m_pingRunner;
    int m_resultDisplayMs = 3000;
    Latest m_flushShown;   // the newest flush result: only its timer clears it
    bool m_pingRunning = false;

    bool m_isFlushingDNS = false;
    bool m_hasFlushResult = false;
    bool m_flushSucceeded = false;
    QString m_flushMessage;
    QString m_flushReason;
    bool m_isSpeedTesting = false;
    double m_download = 0;
    double m_upload = 0;
    double m_pingLatency = 0;
    double m_packetLoss = 0;
    QString m_speedTestError;
    QString m_pingError;
};

// The figures and failures of one finished ping run.
QString pingFailure(const ProcessResult& r);

} // namespace kv
