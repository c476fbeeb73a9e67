#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class QNetworkReply;
class QNetworkRequest;

namespace kv {

// What a server may take over one answer. The transfer time-out of a request
// notices only silence, so a server that trickles bytes is ended by the
// deadline; an answer longer than the cap is never read into memory.
struct ReplyLimits {
    int silenceMs = 10000;
    int deadlineMs = 30000;
    qint64 maxBytes = 256 * 1000;
};

// Holds one network reply to its limits: ends it at the deadline, or as soon
// as it grows past the cap, and remembers why it was ended on this side. It
// lives as the reply's child, so it goes with the reply.
class BoundedReply : public QObject {
public:
    enum class Stop { None, Deadline, TooLarge, Cancelled };

    // Sets the request's silence time-out; call before the request is sent.
    static void limit(QNetworkRequest& request, const ReplyLimits& limits);
    // Starts watching `reply`, which was sent with a limited request.
    static BoundedReply* watch(QNetworkReply* reply, const ReplyLimits& limits);

    QNetworkReply* reply() const { return m_reply; }
    // Why the reply was ended here; None when it finished on its own.
    Stop stopped() const { return m_stopped; }
    // Ends the reply now for `why`; the first reason given is the one kept.
    // abort() finishes the reply at once, so its finished handler runs before
    // this returns.
    void stop(Stop why);

    // The finished reply's body, or nothing when it is longer than the cap.
    std::optional<QByteArray> body() const;

    // "The server did not finish its answer within 30 seconds, so the
    // <what> was stopped."
    QString deadlineText(const QString& what) const;
    // "The server's answer is larger than 256 KB, so it was not read."
    QString tooLargeText() const;

private:
    BoundedReply(QNetworkReply* reply, const ReplyLimits& limits);

    QNetworkReply* m_reply;
    ReplyLimits m_limits;
    Stop m_stopped = Stop::None;
};

} // namespace kv
