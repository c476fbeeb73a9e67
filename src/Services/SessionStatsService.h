#pragma once

#include <QDateTime>
#include <QObject>
#include <array>

namespace kv {

// What the user has won back during this run: files trashed or deleted,
// items moved to another drive, bytes freed and bytes handled. Nothing is
// stored. Call it on the main thread, after the action succeeded.
class SessionStatsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 filesDeleted READ filesDeleted NOTIFY changed)
    Q_PROPERTY(qint64 filesMoved READ filesMoved NOTIFY changed)
    Q_PROPERTY(qint64 bytesFreed READ bytesFreed NOTIFY changed)
    Q_PROPERTY(qint64 bytesProcessed READ bytesProcessed NOTIFY changed)
    Q_PROPERTY(QDateTime sessionStartTime READ sessionStartTime NOTIFY changed)
    Q_PROPERTY(bool showCelebration READ showCelebration NOTIFY showCelebrationChanged)
    Q_PROPERTY(qint64 lastMilestone READ lastMilestone NOTIFY changed)
    Q_PROPERTY(bool hasActivity READ hasActivity NOTIFY changed)
public:
    static SessionStatsService& shared();
    // One of a test's own, beside the shared one the window uses.
    SessionStatsService();

    static constexpr std::array<qint64, 9> milestones = {
        100'000'000LL,    500'000'000LL,    1'000'000'000LL,  2'000'000'000LL,   5'000'000'000LL,
        10'000'000'000LL, 25'000'000'000LL, 50'000'000'000LL, 100'000'000'000LL,
    };

    qint64 filesDeleted() const { return m_filesDeleted; }
    qint64 filesMoved() const { return m_filesMoved; }
    qint64 bytesFreed() const { return m_bytesFreed; }
    qint64 bytesProcessed() const { return m_bytesProcessed; }
    QDateTime sessionStartTime() const { return m_start; }
    bool showCelebration() const { return m_showCelebration; }
    qint64 lastMilestone() const { return m_lastMilestone; }
    bool hasActivity() const { return m_filesDeleted > 0 || m_filesMoved > 0 || m_bytesProcessed > 0; }

    Q_INVOKABLE void recordDeletion(qint64 bytes);
    Q_INVOKABLE void recordFileTrashed(qint64 sizeBytes) { recordDeletion(sizeBytes); }
    Q_INVOKABLE void recordFileMoved(qint64 sizeBytes, bool freed);
    Q_INVOKABLE void resetSession();

    // "just started", "1 minute", "N minutes", "Hh Mm".
    Q_INVOKABLE QString sessionDuration() const;
    static QString durationText(qint64 elapsedSeconds);

    // How long a celebration stays up, in milliseconds (tests shorten it).
    int celebrationMs = 3000;

signals:
    void changed();
    void showCelebrationChanged();

private:
    void checkMilestone();
    void triggerCelebration();
    void setShowCelebration(bool on);

    qint64 m_filesDeleted = 0;
    qint64 m_filesMoved = 0;
    qint64 m_bytesFreed = 0;
    qint64 m_bytesProcessed = 0;
    QDateTime m_start;
    bool m_showCelebration = false;
    qint64 m_lastMilestone = 0;
};

} // namespace kv
