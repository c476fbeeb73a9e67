#include "Settings/UpdateCheck.h"

#include "Format/ByteFormat.h"
#include "Platform/AppInfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QVersionNumber>

namespace kv {

namespace {
CheckForUpdatesModel::Fetcher& fetcher()
{
    static CheckForUpdatesModel::Fetcher f = CheckForUpdatesModel::defaultFetcher();
    return f;
}
} // namespace

CheckForUpdatesModel::CheckForUpdatesModel(QObject* parent) : QObject(parent) {}

QUrl CheckForUpdatesModel::feedUrl() { return QUrl(AppInfo::website() + QStringLiteral("/updates/latest.json")); }

void CheckForUpdatesModel::setFetcher(Fetcher f) { fetcher() = f ? std::move(f) : defaultFetcher(); }

CheckForUpdatesModel::Fetcher CheckForUpdatesModel::defaultFetcher() { return defaultFetcher(FetchLimits()); }

CheckForUpdatesModel::Fetcher CheckForUpdatesModel::defaultFetcher(FetchLimits limits)
{
    return [limits](const QUrl& url, QObject* context, std::function<void(const Result<QByteArray, QString>&)> done) {
        using Answer = Result<QByteArray, QString>;
        auto* nam = new QNetworkAccessManager(context);
        QNetworkRequest request(url);
        request.setTransferTimeout(limits.silenceMs);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = nam->get(request);
        // Why the reply was ended here, if it was; abort() finishes it at once.
        auto stopped = std::make_shared<QString>();
        auto stop = [reply, stopped](const QString& why) {
            if (!stopped->isEmpty())
                return;
            *stopped = why;
            reply->abort();
        };
        QTimer::singleShot(limits.deadlineMs, reply, [stop, limits] {
            stop(QStringLiteral("The server did not finish its answer within %1 seconds, so the check was stopped.")
                     .arg(limits.deadlineMs / 1000.0));
        });
        const QString tooLarge = QStringLiteral("The server's answer is larger than %1, so it was not read.")
                                     .arg(ByteFormat::file(limits.maxBytes));
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [stop, tooLarge, limits](qint64 received, qint64 total) {
                             if (received > limits.maxBytes || total > limits.maxBytes)
                                 stop(tooLarge);
                         });
        QObject::connect(reply, &QNetworkReply::finished, context, [reply, nam, done, stopped, tooLarge, limits] {
            if (!stopped->isEmpty()) {
                done(Answer::failure(*stopped));
            } else if (reply->error() != QNetworkReply::NoError) {
                done(Answer::failure(reply->errorString()));
            } else {
                const QByteArray data = reply->read(limits.maxBytes + 1);
                done(data.size() > limits.maxBytes ? Answer::failure(tooLarge) : Answer::success(data));
            }
            reply->deleteLater();
            nam->deleteLater();
        });
    };
}

CheckForUpdatesModel::Outcome CheckForUpdatesModel::interpret(const Result<QByteArray, QString>& answer,
                                                              const QString& running)
{
    const QString failedTitle = QStringLiteral("Couldn't Check for Updates");
    if (!answer)
        return {QStringLiteral("failed"), failedTitle,
                QStringLiteral("The update server could not be reached: %1").arg(answer.error())};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.value());
    const QString latestText = doc.object().value(QStringLiteral("version")).toString().trimmed();
    qsizetype suffix = 0;
    const QVersionNumber latest = QVersionNumber::fromString(latestText, &suffix);
    if (latest.isNull() || suffix != latestText.size())
        return {QStringLiteral("failed"), failedTitle, QStringLiteral("The update server gave an answer that could not be read.")};
    if (QVersionNumber::compare(latest, QVersionNumber::fromString(running)) > 0)
        return {QStringLiteral("updateAvailable"), QStringLiteral("A New Version Is Available"),
                QStringLiteral("Kestrelvault %1 is available. You have version %2.").arg(latestText, running)};
    return {QStringLiteral("upToDate"), QStringLiteral("You're all up to date!"),
            QStringLiteral("Kestrelvault %1 is the latest version.").arg(running)};
}

void CheckForUpdatesModel::check()
{
    const Latest::Ticket request = m_requests.next();
    m_status = QStringLiteral("checking");
    m_title.clear();
    m_message.clear();
    emit changed();
    fetcher()(feedUrl(), this, request.ifCurrent([this](const Result<QByteArray, QString>& answer) {
        const Outcome o = interpret(answer, AppInfo::shortVersion());
        m_status = o.status;
        m_title = o.title;
        m_message = o.message;
        emit changed();
    }));
}

} // namespace kv
