#include "Platform/BoundedReply.h"

#include "Format/ByteFormat.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kv {

void BoundedReply::limit(QNetworkRequest& request, const ReplyLimits& limits)
{
    request.setTransferTimeout(limits.silenceMs);
}

BoundedReply* BoundedReply::watch(QNetworkReply* reply, const ReplyLimits& limits)
{
    return new BoundedReply(reply, limits);
}

BoundedReply::BoundedReply(QNetworkReply* reply, const ReplyLimits& limits)
    : QObject(reply), m_reply(reply), m_limits(limits)
{
    QTimer::singleShot(m_limits.deadlineMs, this, [this] { stop(Stop::Deadline); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (received > m_limits.maxBytes || total > m_limits.maxBytes)
            stop(Stop::TooLarge);
    });
}

void BoundedReply::stop(Stop why)
{
    // A reply that has just finished still takes the reason: its last
    // progress report comes after it is marked finished, and an answer
    // already past the cap is then read as too large, not as its error.
    if (m_stopped != Stop::None)
        return;
    m_stopped = why;
    m_reply->abort();
}

std::optional<QByteArray> BoundedReply::body() const
{
    if (!m_reply->isOpen())
        return QByteArray();
    QByteArray data = m_reply->read(m_limits.maxBytes + 1);
    if (data.size() > m_limits.maxBytes)
        return std::nullopt;
    return data;
}

QString BoundedReply::deadlineText(const QString& what) const
{
    return QStringLiteral("The server did not finish its answer within %1 seconds, so the %2 was stopped.")
        .arg(m_limits.deadlineMs / 1000.0)
        .arg(what);
}

QString BoundedReply::tooLargeText() const
{
    return QStringLiteral("The server's answer is larger than %1, so it was not read.").arg(ByteFormat::file(m_limits.maxBytes));
}

} // namespace kv
