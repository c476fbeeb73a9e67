/*
 * Fetches the version feed and turns the answer into the status, title and message the sheet
 * shows. check() resets the model, hands the feed's address to the fetcher and passes what comes
 * back to interpret(), which does no I/O. The fetcher is shared by the whole process and can be
 * replaced through setFetcher(). Transport failures travel as a failed Result whose text ends up
 * in the message.
 */
#include "Settings/UpdateCheck.h"

#include "Platform/AppInfo.h"
#include "Platform/BoundedReply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVersionNumber>

namespace kv {

namespace {
// Built on first use and shared by all models, so a replacement affects each check started
// afterwards.
CheckForUpdatesModel::Fetcher& fetcher()
{
    static CheckForUpdatesModel::Fetcher f = CheckForUpdatesModel::defaultFetcher();
    return f;
}
} // namespace

CheckForUpdatesModel::CheckForUpdatesModel(QObject* parent) : QObject(parent) {}

QUrl CheckForUpdatesModel::feedUrl() { return QUrl(AppInfo::website() + QStringLiteral("/updates/latest.json")); }

// An empty function restores the network fetcher, so check() does not call an empty one.
void CheckForUpdatesModel::setFetcher(Fetcher f) { fetcher() = f ? std::move(f) : defaultFetcher(); }

CheckForUpdatesModel::Fetcher CheckForUpdatesModel::defaultFetcher() { return defaultFetcher(ReplyLimits()); }

CheckForUpdatesModel::Fetcher CheckForUpdatesModel::defaultFetcher(ReplyLimits limits)
{
    return [limits](const QUrl& url, QObject* context, std::function<void(const Result<QByteArray, QString>&)> done) {
        using Answer = Result<QByteArray, QString>;
        // Parented to the context: a model destroyed during a check takes the manager and its
        // reply along, and `done` is not called on a dead object.
        auto* nam = new QNetworkAccessManager(context);
        QNetworkRequest request(url);
        BoundedReply::limit(request, limits);
        // Follows redirects, but not from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = nam->get(request);
        BoundedReply* bounds = BoundedReply::watch(reply, limits);
        QObject::connect(reply, &QNetworkReply::finished, context, [reply, nam, done, bounds] {
            // The limits are asked about before the reply's own error, so a check that was cut off
            // is explained by the limit it hit.
            if (bounds->stopped() == BoundedReply::Stop::Deadline) {
                done(Answer::failure(bounds->deadlineText(QStringLiteral("check"))));
            } else if (bounds->stopped() == BoundedReply::Stop::TooLarge) {
                done(Answer::failure(bounds->tooLargeText()));
            } else if (reply->error() != QNetworkReply::NoError) {
                done(Answer::failure(reply->errorString()));
            } else {
                const std::optional<QByteArray> data = bounds->body();
                done(data ? Answer::success(*data) : Answer::failure(bounds->tooLargeText()));
            }
            // Deleted later because this runs inside the reply's own signal.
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
    // Bad JSON, a non-object and a missing or non-string "version" all end as an empty text here,
    // which gives a null version below.
    const QString latestText = doc.object().value(QStringLiteral("version")).toString().trimmed();
    qsizetype suffix = 0;
    const QVersionNumber latest = QVersionNumber::fromString(latestText, &suffix);
    // `suffix` is where parsing stopped: "2.1.0" stops at 5, its full length, and is accepted;
    // "2.1.0-beta" also stops at 5, but of 10, and is refused.
    if (latest.isNull() || suffix != latestText.size())
        return {QStringLiteral("failed"), failedTitle, QStringLiteral("The update server gave an answer that could not be read.")};
    // Compares segment by segment as numbers, so 1.10 is newer than 1.9. A running version newer
    // than the feed's counts as up to date.
    if (QVersionNumber::compare(latest, QVersionNumber::fromString(running)) > 0)
        return {QStringLiteral("updateAvailable"), QStringLiteral("A New Version Is Available"),
                QStringLiteral("Kestrelvault %1 is available. You have version %2.").arg(latestText, running)};
    return {QStringLiteral("upToDate"), QStringLiteral("You're all up to date!"),
            QStringLiteral("Kestrelvault %1 is the latest version.").arg(running)};
}

void CheckForUpdatesModel::check()
{
    // Taken before the fetch, so a late answer to an earlier check is dropped by ifCurrent() and
    // cannot overwrite this one's state.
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
