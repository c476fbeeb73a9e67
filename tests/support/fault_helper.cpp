// A second process for the fault tests: it runs one file operation of the
// application with HOME and the XDG folders it inherits, and kills itself
// (SIGKILL, no clean-up of any kind) at the N-th time a named fault point is
// reached. The test then looks at what was left and runs the recovery.
//
//   kv_fault_helper <point|-> <n> move <file> <destination> [volume]
//   kv_fault_helper <point|-> <n> restore <row id> <delete copy 0|1>
//   kv_fault_helper <point|-> <n> folder-move <item> <folder>
//   kv_fault_helper <point|-> <n> swipe-sort <file>
//   kv_fault_helper <point|-> <n> import <pack folder>
//   kv_fault_helper <point|-> <n> hand-import <zip archive>
//   kv_fault_helper <point|-> <n> migrate <link target> <new folder>
//   kv_fault_helper <point|-> <n> corral
//   kv_fault_helper <point|-> <n> probe <folder>
//   kv_fault_helper -          0 append-rows <count> <name prefix>
//   kv_fault_helper -          0 instance
//   kv_fault_helper -          0 relaunch <log file>
//   kv_fault_helper -          0 set-default <key> <value>   (prints "set", then waits to be killed)
//   kv_fault_helper -          0 marketing-run   (prints "setup" once the wizard is shown, then waits to be killed)
//   kv_fault_helper -          0 start-recovery  (the start's recovery; prints the lines it tells)
//   kv_fault_helper <point|-> <n> move-batch <destination folder> <file>...
//
// Exit status: 0 done, 1 the operation failed, 3 another copy is running.

#include "Cleanup/FileMove.h"
#include "Demo/PersonaPackTools.h"
#include "Drives/MigrationService.h"
#include "Flickdeck/FlickdeckService.h"
#include "Hands/HandPackService.h"
#include "Hygiene/ChaosCorralService.h"
#include "Linking/LinkUtils.h"
#include "Linking/LinkService.h"
#include "Marketing/MarketingRun.h"
#include "Files/FaultHook.h"
#include "Platform/SingleInstance.h"
#include "Platform/UserDefaults.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTextStream>
#include <QUuid>

#include <atomic>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4)
        return 2;
    const QString point = a[1];
    const int at = a[2].toInt();
    const QString op = a[3];
    if (point != QLatin1String("-")) {
        static std::atomic<int> hits{0};
        kv::FaultHook::install([point, at](const QString& reached, const QString&) {
            if (reached == point && ++hits == at)
                std::raise(SIGKILL);
        });
    }

    if (op == QLatin1String("move") && a.size() >= 6) {
        kv::LinkService service;
        bool ok = false;
        QEventLoop loop;
        service.moveAndLink(a[4], a[5], a.size() > 6 ? a[6] : QString(), &loop,
                            [&](const kv::Result<kv::LinkedFile, kv::LinkError>& r) {
                                ok = r.ok();
                                if (!ok)
                                    std::fprintf(stderr, "%s\n", qPrintable(r.error().message()));
                                loop.quit();
                            });
        loop.exec();
        return ok ? 0 : 1;
    }
    if (op == QLatin1String("restore") && a.size() >= 6) {
        kv::LinkService service;
        const QUuid id = QUuid::fromString(a[4]);
        for (const kv::LinkedFile& row : service.linkedFiles()) {
            if (row.id != id)
                continue;
            bool ok = false;
            QEventLoop loop;
            service.restore(row, a[5] == QLatin1String("1"), &loop, [&](const kv::Result<void, QString>& r) {
                ok = r.ok();
                loop.quit();
            });
            loop.exec();
            return ok ? 0 : 1;
        }
        return 1;
    }
    if (op == QLatin1String("migrate") && a.size() >= 6) {
        kv::LinkService service;
        kv::MigrationService migration(service);
        bool ok = false;
        QEventLoop loop;
        migration.migrate(a[4], a[5], [&](const kv::Result<void, kv::MigrationService::MigrationError>& r) {
            ok = r.ok();
            if (!ok)
                std::fprintf(stderr, "%s\n", qPrintable(r.error().message()));
            loop.quit();
        });
        loop.exec();
        return ok ? 0 : 1;
    }
    if (op == QLatin1String("corral")) {
        bool ok = false;
        QEventLoop loop;
        kv::ChaosCorralService::shared().corralDownloads([&](const kv::Result<void, kv::CorralError>& r) {
            ok = r.ok();
            if (!ok)
                std::fprintf(stderr, "%s\n", qPrintable(r.error().message));
            loop.quit();
        });
        if (!kv::ChaosCorralService::shared().isCorrailing())
            return ok ? 0 : 1;
        loop.exec();
        return ok ? 0 : 1;
    }
    if (op == QLatin1String("probe") && a.size() >= 5)
        return kv::LinkUtils::writeProbe(a[4], QStringLiteral(".kestrelvault_test_")) ? 0 : 1;
    if (op == QLatin1String("folder-move") && a.size() >= 6)
        return kv::moveIntoFolder(a[4], a[5]).ok() ? 0 : 1;
    if (op == QLatin1String("swipe-sort") && a.size() >= 5) {
        // The swipe review sorts one file into its folder under home.
        kv::FlickdeckService engine;
        bool loaded = false;
        engine.loadManualQueue({a[4]}, [&] { loaded = true; });
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (engine.queue().isEmpty())
            return 1;
        engine.performAction(kv::FlickdeckAction::tidyloom, engine.queue().first());
        for (int i = 0; i < 1200 && engine.sorted() == 0 && engine.lastActionFeedback().isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return engine.sorted() == 1 ? 0 : 1;
    }
    if (op == QLatin1String("import") && a.size() >= 5)
        return kv::PersonaPackTools::installPack(a[4], kv::DemoPersona::logicCreator).ok() ? 0 : 1;
    if (op == QLatin1String("hand-import") && a.size() >= 5)
        return kv::HandPackService::shared().importHandPack(a[4]).ok() ? 0 : 1;
    if (op == QLatin1String("append-rows") && a.size() >= 6) {
        for (int i = 0; i < a[4].toInt(); ++i) {
            kv::LinkedFile row;
            row.id = QUuid::createUuid();
            row.fileName = a[5] + QString::number(i);
            row.originalPath = QStringLiteral("/nowhere/") + row.fileName;
            row.destinationPath = QStringLiteral("/drive/") + row.fileName;
            row.mediaType = QStringLiteral("Other");
            const auto r = kv::LinkRegistryStore::update([&row](QList<kv::LinkedFile>& rows) { rows.append(row); });
            if (!r.ok())
                return 1;
        }
        return 0;
    }
    if (op == QLatin1String("set-default") && a.size() >= 6) {
        kv::UserDefaults::standard().setValue(a[4], a[5]);
        std::printf("set\n");
        std::fflush(stdout);
        QThread::sleep(60);
        return 0;
    }
    if (op == QLatin1String("marketing-run")) {
        // The scripted run, its waits shortened, until it shows the first
        // step of the setup wizard; the settings file has it by then.
        QObject navigator;
        navigator.setProperty("selectedTab", 3);
        navigator.setProperty("showSettings", true);
        QQuickWindow window;
        kv::MarketingRun run;
        run.setWaitScale(0.01);
        run.setWindowChooser([&window] { return &window; });
        run.setCapture([](QQuickWindow*, const QString& name, const QString&, const std::function<void()>& done) {
            if (name.startsWith(QLatin1String("00a"))) {
                kv::UserDefaults::standard().flush();
                std::printf("setup\n");
                std::fflush(stdout);
                QThread::sleep(60);
            }
            done();
        });
        run.start(&navigator);
        app.exec();
        return 0;
    }
    if (op == QLatin1String("start-recovery")) {
        for (const QString& line : kv::MarketingRun::recoverInterrupted())
            std::printf("%s\n", qPrintable(line));
        return 0;
    }
    if (op == QLatin1String("move-batch") && a.size() >= 6) {
        // As the move-and-link sheet runs a batch: each item once the one
        // before it is done.
        kv::LinkService service;
        const QString folder = a[4];
        const QStringList files = a.mid(5);
        int failures = 0;
        QEventLoop loop;
        std::function<void(int)> next = [&](int i) {
            if (i >= files.size()) {
                loop.quit();
                return;
            }
            const QString target = folder + QLatin1Char('/') + QFileInfo(files[i]).fileName();
            service.moveAndLink(files[i], target, &loop, [&, i](const kv::Result<kv::LinkedFile, kv::LinkError>& r) {
                failures += r.ok() ? 0 : 1;
                next(i + 1);
            });
        };
        next(0);
        loop.exec();
        service.waitForIdle();
        return failures == 0 ? 0 : 1;
    }
    if (op == QLatin1String("instance")) {
        kv::SingleInstance instance;
        return instance.claim() ? 0 : 3;
    }
    if (op == QLatin1String("relaunch") && a.size() >= 5) {
        // The first copy relaunches itself and ends once the new copy took
        // over; the new copy runs until a launch asks it forward. Each notes
        // what happened in the log file, one line at a time.
        const QString log = a[4];
        const auto note = [&log](const QString& line) {
            QFile f(log);
            if (f.open(QIODevice::Append))
                f.write((line + QLatin1Char('\n')).toUtf8());
        };
        const bool relaunched = qEnvironmentVariableIsSet(kv::SingleInstance::handoverVariable);
        const QString who = relaunched ? QStringLiteral("new") : QStringLiteral("old");
        kv::SingleInstance instance;
        const bool first = instance.claim();
        note(who + (first ? QStringLiteral(" first") : QStringLiteral(" second")));
        if (!first)
            return 3;
        int code = 0;
        if (!relaunched) {
            kv::SingleInstance::relaunch(app.applicationFilePath(), a.mid(1), &app, [&](bool started) {
                note(started ? QStringLiteral("old handed over") : QStringLiteral("old relaunch failed"));
                code = started ? 0 : 1;
                app.quit();
            });
        } else {
            QObject::connect(&instance, &kv::SingleInstance::activationRequested, &app, [&] {
                note(QStringLiteral("new activated"));
                app.quit();
            });
            QTimer::singleShot(30000, &app, [&] {
                note(QStringLiteral("new timed out"));
                code = 1;
                app.quit();
            });
        }
        app.exec();
        return code;
    }
    return 2;
}
