#include "Settings/PermissionsViewModel.h"

#include "Platform/AppInfo.h"
#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QTimer>

namespace kv {

namespace {
PermissionsViewModel::Launcher& launcher()
{
    static PermissionsViewModel::Launcher l = [](const QString& program, const QStringList& args) {
        // Returns once the new process has been executed (or failed to be).
        return QProcess::startDetached(program, args);
    };
    return l;
}
} // namespace

PermissionsViewModel::PermissionsViewModel(QObject* parent) : QObject(parent) {}

void PermissionsViewModel::setLauncher(Launcher l) { launcher() = std::move(l); }

QString PermissionsViewModel::lastCheckText() const
{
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
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    if (!launcher()(QCoreApplication::applicationFilePath(), args)) {
        m_restartError = QStringLiteral("Kestrelvault could not be started again. Quit and open it yourself.");
        emit changed();
        return;
    }
    emit quitRequested();
    QCoreApplication::quit();
}

} // namespace kv
