#pragma once

#include "Settings/AccessProbe.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <functional>

namespace kv {

// The access step: probes the folders the scans read, reports each, and
// relaunches the application on request.
class PermissionsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasFullDiskAccess READ hasFullDiskAccess NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(bool hasChecked READ hasChecked NOTIFY changed)
    Q_PROPERTY(QString lastCheckText READ lastCheckText NOTIFY changed)
    Q_PROPERTY(QString debugLog READ debugLog NOTIFY changed)
    Q_PROPERTY(QString restartError READ restartError NOTIFY changed)
    Q_PROPERTY(bool isRestarting READ isRestarting NOTIFY changed)
    Q_PROPERTY(QString buildLine READ buildLine CONSTANT)
public:
    explicit PermissionsViewModel(QObject* parent = nullptr);

    bool hasFullDiskAccess() const { return m_granted; }
    bool isChecking() const { return m_checking; }
    bool hasChecked() const { return m_lastCheck.isValid(); }
    // The time of the last probe, shortened ("9:41 PM").
    QString lastCheckText() const;
    QString debugLog() const { return m_log; }
    QString restartError() const { return m_restartError; }
    bool isRestarting() const { return m_restarting; }
    static QString buildLine();

    // Starts a probe; ignored while one is pending.
    Q_INVOKABLE void recheckPermission();
    // Starts a new instance of the application that takes this one's place;
    // this one quits only once the new one has started and asked to take
    // over, and stays with a message when that did not happen.
    Q_INVOKABLE void restartApp();

    // How a new instance is started (tests replace it): program, arguments,
    // and the answer whether it started and took over.
    using Launcher = std::function<void(const QString& program, const QStringList& arguments, QObject* context,
                                        std::function<void(bool started)> done)>;
    static void setLauncher(Launcher launcher);
    // What a probe checks (tests replace it).
    using Checker = std::function<AccessProbe::Access(const QString&)>;
    void setChecker(Checker checker) { m_checker = std::move(checker); }
    // Delay before the probe runs, in milliseconds.
    void setProbeDelay(int ms) { m_delayMs = ms; }

signals:
    void changed();
    void quitRequested();

private:
    void probe();

    bool m_granted = false;
    bool m_checking = false;
    QDateTime m_lastCheck;
    QString m_log;
    QString m_restartError;
    bool m_restarting = false;
    Checker m_checker = AccessProbe::check;
    int m_delayMs = 500;
};

} // namespace kv
