#include "Affiliate/WebPreview.h"
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "App/RecoveryNotice.h"
#include "Cleanup/FileMove.h"
#include "Demo/PersonaPackTools.h"
#include "Drives/MigrationService.h"
#include "Hands/HandPackService.h"
#include "Hygiene/ChaosCorralService.h"
#include "Linking/LinkService.h"
#include "Marketing/MarketingRun.h"
#include "Platform/AppInfo.h"
#include "Platform/Background.h"
#include "Files/Journal.h"
#include "Platform/PrivateFiles.h"
#include "Performance/Hwmon.h"
#include "Platform/SingleInstance.h"
#include "Platform/StartupWork.h"
#include "Platform/UserDefaults.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace {

// Finishes or undoes the file operations a crash or a kill cut short, so
// every item is at its old place or linked and registered, and no working
// copy is left.
QStringList recoverInterruptedWork()
{
    QStringList lines = kv::LinkService::recoverInterrupted();
    lines += kv::recoverInterruptedFolderMoves();
    lines += kv::PersonaPackTools::recoverInterruptedImports();
    lines += kv::HandPackService::recoverInterruptedImports();
    lines += kv::MigrationService::recoverInterrupted();
    lines += kv::ChaosCorralService::recoverInterrupted();
    // Settings a screenshot run had changed (the setup wizard's flag among
    // them), before any screen reads them.
    lines += kv::MarketingRun::recoverInterrupted();
    // Working copies and probes on drives that were away at an earlier start.
    kv::JournalRecord::removeLeftovers();
    return lines;
}

// The start's own file work, off the window's thread: a folder of ours on a
// drive that does not answer holds only that thread. The window waits for it
// a little, so that what it recovers is told with the first picture; what
// reads what it repairs (the link registry) waits for it on a worker.
void startFileWork(const QDeadlineTimer& budget)
{
    const kv::Mailbox toNotice(&kv::RecoveryNotice::shared());
    kv::StartupWork::begin([toNotice] {
        // Folders and files of an older install, or made under a loose
        // umask, become the user's alone.
        kv::PrivateFiles::tightenAll();
        const QStringList lines = recoverInterruptedWork();
        toNotice.post([lines] { kv::RecoveryNotice::shared().setLines(lines); });
        // Fans a previous run left in manual mode go back to automatic control.
        kv::Hwmon::restoreRecorded(kv::Hwmon::defaultRecordPath());
    });
    (void)kv::StartupWork::waitFor(int(budget.remainingTime()));
}

} // namespace

int main(int argc, char* argv[])
{
    if (const int code = kv::answerCommandLine(argc, argv); code >= 0)
        return code;
    // Before anything can make a media object (a sound effect included).
    kv::chooseMediaBackend();
    // The web engine must start before the application object exists.
    kv::WebPreview::initializeBeforeApplication();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kestrelvault"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kestrelvault"));
    QGuiApplication::setApplicationVersion(kv::AppInfo::shortVersion());
    // Lets the desktop match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.kestrelvault.kestrelvault"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kestrelvault.svg")));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // Read meanwhile, within its own time limit.
    kv::UserDefaults::readAhead();
    // What the window waits for of the file work before it (the lock and
    // the start's own work, both off its thread) together.
    const QDeadlineTimer budget(1500);
    // A second launch brings the first copy's window forward and ends.
    kv::SingleInstance instance;
    if (!instance.claim(3000, 10000, int(budget.remainingTime())))
        return 0;
    startFileWork(budget);

    kv::prepareLaunch();
    kv::chooseRenderer();
    kv::registerQmlTypes();

    QQmlApplicationEngine engine;
    kv::configureEngine(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
    QObject::connect(&instance, &kv::SingleInstance::activationRequested, &engine, [&engine] {
        for (QObject* root : engine.rootObjects()) {
            if (auto* window = qobject_cast<QWindow*>(root)) {
                window->showNormal();
                window->raise();
                window->requestActivate();
            }
        }
    });
    return QGuiApplication::exec();
}
