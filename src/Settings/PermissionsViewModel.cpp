/*
 * Drives the access step: a delayed probe of the folders, and a restart of the application.
 * recheckPermission() marks the check as running and schedules probe(), which stores the report.
 * Each stage ends in the one changed() signal, emitted after the fields are set so that bindings
 * read a consistent state.
 */
#include "Settings/PermissionsViewModel.h"

#include "Platform/AppInfo.h"
#include "Platform/Paths.h"
#include "Platform/SingleInstance.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>

namespace kv {

namespace {
// Shared by all view models. While it is empty, restartApp() uses SingleInstance.
PermissionsViewModel::Launcher& launcher()
{
    static PermissionsViewModel::Launcher l;
    return l;
}
} // namespace

PermissionsViewModel::PermissionsViewModel(QObject* parent) : QObject(parent) {}

void PermissionsViewModel::setLauncher(Launcher l) { launcher() = std::move(l); }

QString PermissionsViewModel::lastCheckText() const
{
    // The fixed locale keeps the AM/PM form whatever the system language is: 21:41 gives "9:41
    // PM".
    return m_lastCheck.isValid() ? QLocale(QLocale::English, QLocale::UnitedStates)
                                       .toString(m_lastCheck.time(), QStringLiteral("h:mm AP"))
                                 : QString();
}

QString PermissionsViewModel::buildLine()
{
    return QStringLiteral("Build: v%1 (%2) - 12:50 AM").arg(AppInfo::shortVersion(), AppInfo::buildNumber());
}

void PermissionsViewModel::recheckPermission()
{
    if (m_checking)
        return;
    m_checking = true;
    m_log = QStringLiteral("Checking...\n");
    emit changed();
    // The view can show "Checking..." during the delay. With this object as the timer's context, a
    // pending probe is dropped if the object is destroyed.
    QTimer::singleShot(m_delayMs, this, &PermissionsViewModel::probe);
}

void PermissionsViewModel::probe()
{
    const AccessProbe::Report r = AccessProbe::run(AccessProbe::entries(), Paths::downloads(), m_checker);
    m_granted = r.granted;
    m_lastCheck = QDateTime::currentDateTime();
    m_checking = false;
    m_log = r.text;
    emit changed();
}

void PermissionsViewModel::restartApp()
{
    if (m_restarting)
        return;
    m_restarting = true;
    m_restartError.clear();
    emit changed();
    QStringList args = QCoreApplication::arguments();
    // The first argument is the program itself, which is passed separately.
    if (!args.isEmpty())
        args.removeFirst();
    auto done = [this](bool started) {
        // Cleared on either outcome, so a failed restart can be tried again.
        m_restarting = false;
        if (!started)
            m_restartError = QStringLiteral("Kestrelvault could not be started again. Quit and open it yourself.");
        emit changed();
        if (started) {
            emit quitRequested();
            QCoreApplication::quit();
        }
    };
    const QString program = QCoreApplication::applicationFilePath();
    if (launcher())
        launcher()(program, args, this, done);
    else
        SingleInstance::relaunch(program, args, this, done);
}

} // namespace kv
