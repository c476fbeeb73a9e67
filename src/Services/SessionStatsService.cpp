/*
 * Adds up what a session deleted, moved and freed, and turns on a timed celebration when the
 * processed bytes reach a milestone. Both record methods update the counters, emit changed and
 * only then call checkMilestone. Withholding stops neither the counting nor the timer.
 */
#include "Services/SessionStatsService.h"

#include <QPointer>
#include <QTimer>

namespace kv {

SessionStatsService& SessionStatsService::shared()
{
    static SessionStatsService instance;
    return instance;
}

SessionStatsService::SessionStatsService() : m_start(QDateTime::currentDateTime()) {}

void SessionStatsService::recordDeletion(qint64 bytes)
{
    m_filesDeleted += 1;
    m_bytesFreed += bytes;
    m_bytesProcessed += bytes;
    emit changed();
    checkMilestone();
}

void SessionStatsService::recordFileMoved(qint64 sizeBytes, bool freed)
{
    m_filesMoved += 1;
    if (freed)
        m_bytesFreed += sizeBytes;
    m_bytesProcessed += sizeBytes;
    emit changed();
    checkMilestone();
}

void SessionStatsService::resetSession()
{
    m_filesDeleted = 0;
    m_filesMoved = 0;
    m_bytesFreed = 0;
    m_bytesProcessed = 0;
    m_start = QDateTime::currentDateTime();
    m_lastMilestone = 0;
    emit changed();
    setShowCelebration(false);
}

void SessionStatsService::setWithheld(bool on)
{
    if (m_withheld == on)
        return;
    const bool celebrating = showCelebration();
    m_withheld = on;
    emit changed();
    if (celebrating != showCelebration())
        emit showCelebrationChanged();
}

void SessionStatsService::checkMilestone()
{
    // Goes from the last milestone down, which needs them in ascending order. With milestones of
    // 10 and 50, a jump from 5 to 60 celebrates 50 once; 10 is passed over later because
    // m_lastMilestone is already 50.
    for (auto it = milestones.rbegin(); it != milestones.rend(); ++it) {
        if (m_bytesProcessed >= *it && m_lastMilestone < *it) {
            m_lastMilestone = *it;
            emit changed();
            triggerCelebration();
            return;
        }
    }
}

void SessionStatsService::triggerCelebration()
{
    setShowCelebration(true);
    // Each celebration clears the flag on its own schedule; nothing cancels an
    // earlier one, so a second milestone within the window shows more briefly.
    QPointer<SessionStatsService> self(this);
    QTimer::singleShot(celebrationMs, this, [self] {
        if (self)
            self->setShowCelebration(false);
    });
}

void SessionStatsService::setShowCelebration(bool on)
{
    if (m_showCelebration == on)
        return;
    m_showCelebration = on;
    // The flag is stored even while withheld, so setWithheld(false) can still announce a
    // celebration that is running.
    if (!m_withheld)
        emit showCelebrationChanged();
}

QString SessionStatsService::sessionDuration() const
{
    return durationText(m_start.secsTo(QDateTime::currentDateTime()));
}

QString SessionStatsService::durationText(qint64 elapsedSeconds)
{
    // Whole minutes, rounded down: 119 seconds give "1 minute", and 7500 give 125 minutes, so "2h
    // 5m". A clock set back makes the count negative, which reads as "just started".
    const qint64 m = elapsedSeconds / 60;
    if (m < 1)
        return QStringLiteral("just started");
    if (m == 1)
        return QStringLiteral("1 minute");
    if (m > 59)
        return QStringLiteral("%1h %2m").arg(m / 60).arg(m % 60);
    return QStringLiteral("%1 minutes").arg(m);
}

} // namespace kv
