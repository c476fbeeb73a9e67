#pragma once

#include "Platform/Background.h"
#include "Platform/BoundedReply.h"
#include "Platform/Result.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

namespace kv {

// The update-check sheet: asks the product's version feed for the latest
// version and compares it with the running one. A check that cannot reach
// the feed says so; it never claims the application is up to date.
class CheckForUpdatesModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    explicit CheckForUpdatesModel(QObject* parent = nullptr);

    // The feed: a JSON object whose "version" names the latest release.
    static QUrl feedUrl();

    // Delivers the feed's bytes or a description of why it could not.
    using Fetcher = std::function<void(const QUrl&, QObject* context,
                                       std::function<void(const Result<QByteArray, QString>&)>)>;
    static void setFetcher(Fetcher fetcher);
    // What the feed's server may take: 10 s of silence, 30 s in all, 256 KB.
    static Fetcher defaultFetcher();
    static Fetcher defaultFetcher(ReplyLimits limits);

    bool isChecking() const { return m_status == QLatin1String("checking"); }
    // "idle", "checking", "upToDate", "updateAvailable" or "failed".
    QString status() const { return m_status; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }

    Q_INVOKABLE void check();

    // What the feed's answer means for `running`; exposed for tests.
    struct Outcome {
        QString status;
        QString title;
        QString message;
    };
    static Outcome interpret(const Result<QByteArray, QString>& answer, const QString& running);

signals:
    void changed();

private:
    QString m_status = QStringLiteral("idle");
    QString m_title;
    QString m_message;
    Latest m_requests;   // only the newest check's answer is shown
};

} // namespace kv
