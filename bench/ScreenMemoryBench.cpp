// Resident memory of the main window through a session of every screen: the
// window opens on the dashboard in demo mode (every screen has content
// without a real disk), then visits every tab twice in the sidebar's tab
// numbers, letting each settle, and reports VmRSS after each screen, after
// each round and back on the dashboard. A second round that costs more than
// the first means something is kept per visit.
//
//   screen_memory_bench [settle-ms] [--demo silicon|intel|off] [--files N] [--scans] [--hold]
//
// --files N: the temporary home holds N generated files (documents, photos
// as small PNGs' names, caches, downloads, some of them copies of one
// another) for the screens that read the real disk when demo mode is off.
// --scans: on each visit, Big Files, Duplicates and System Junk also run
// the scan a user starts by hand, and the finder unlocks and runs its
// search; the figure is taken once they have ended. The home then also
// holds a big sparse file in every thousand, copies of its larger files
// and documents the finder looks for, so that each scan finds something.
//
// Draws offscreen with the software renderer unless QT_QPA_PLATFORM or
// QT_QUICK_BACKEND say otherwise. Reports figures only; it judges nothing.
#include "BenchClock.h"
#include "BenchHome.h"
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Demo/DemoDataService.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "Platform/OwnerAuthentication.h"
#include "Scanners/DuplicateService.h"
#include "Models/Screens.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return -1;
}

double mb(long kb) { return double(kb) / 1024.0; }

// What the program's heap holds in live blocks, in MB: set beside VmRSS, it
// tells memory still referenced from memory freed but kept by the allocator.
double heapInUseMb()
{
    const struct mallinfo2 mi = ::mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

void report(const QString& label, const QString& note = {})
{
    std::printf("%-32s %9.1f MB resident %9.1f MB heap in use%s\n", qPrintable(label), mb(statusKb("VmRSS")),
                heapInUseMb(), qPrintable(note));
    std::fflush(stdout);
}

// Every tab of the sidebar and the tabs reached from elsewhere, in tab
// number order (there is no tab 3).
QList<int> everyTab()
{
    QList<int> tabs;
    for (const kv::ScreenEntry& e : kv::Screens::all())
        tabs.append(e.tab);
    std::sort(tabs.begin(), tabs.end());
    return tabs;
}

// `count` files under `home` in folders of 100, a tenth of them in caches
// and a tenth copies of an earlier file, so that every scan finds something.
// `forScans`: one file in a thousand is also a sparse file over 100 MB (each
// of its own size, so none is read for a digest), and every hundredth file
// copies the one fifty before it, both over 1 MB (the duplicate finder's
// least size).
void generateHome(const QString& home, int count, bool forScans)
{
    const char* kinds[] = {"Documents/report-%1.txt", "Downloads/setup-%1.bin", ".cache/app%2/blob-%1.bin",
                           "Music/track-%1.mp3", "Pictures/photo-%1.jpg", "Projects/src%2/file-%1.cpp"};
    for (int i = 0; i < count; ++i) {
        QString rel = QString::fromLatin1(kinds[i % 6]).replace(QLatin1String("%2"), QString::number(i / 100)).arg(i);
        rel.insert(rel.indexOf(QLatin1Char('/')), QStringLiteral("/set%1").arg(i / 600));
        const QString path = home + QLatin1Char('/') + rel;
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            continue;
        // Every tenth file repeats file i - 7's bytes; sizes spread from 1 kB to 2 MB.
        // With `forScans`, every hundredth repeats file i - 50, which holds file i - 57's bytes.
        const int seed = forScans && i % 100 == 0 && i >= 100 ? i - 57 : i % 10 == 0 && i >= 7 ? i - 7 : i;
        const int size = 1024 + (seed * 7919) % (2 * 1024 * 1024) / (i % 50 == 0 ? 1 : 64);
        f.write(QByteArray(size, char('a' + seed % 26)) + QByteArray::number(seed));
        if (forScans && i % 100 == 50) {
            QFile note(home + QStringLiteral("/Documents/set%1/contract-%2.txt").arg(i / 600).arg(i));
            if (note.open(QIODevice::WriteOnly))
                note.write("passport number and tax return of " + QByteArray::number(i) + '\n');
        }
        if (forScans && i % 1000 == 0) {
            QFile big(home + QStringLiteral("/Movies/set%1/film-%2.mov").arg(i / 10000).arg(i));
            QDir().mkpath(big.fileName().section(QLatin1Char('/'), 0, -2));
            if (big.open(QIODevice::WriteOnly))
                big.resize(qint64(110 + i / 1000) * 1000 * 1000 + i);
        }
    }
}

// The object called `name` in the window's items or below them.
QObject* findNamed(QQuickWindow* window, const QString& name)
{
    QList<QQuickItem*> items{window->contentItem()};
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeLast();
        if (item->objectName() == name)
            return item;
        if (QObject* child = item->findChild<QObject*>(name))
            return child;
        items.append(item->childItems());
    }
    return nullptr;
}

// The scans a user starts by hand, by tab: the buttons that start one (the
// first that is shown), what says it still runs (the duplicate finder's
// service when none is named) and what tells what it found.
struct ScanStep {
    int tab;
    QStringList buttons;
    QString busyObject;
    const char* busyProperty;
    QString foundObject;
    const char* foundProperty;
};
const QList<ScanStep>& scanSteps()
{
    static const QList<ScanStep> steps = {
        {kv::Screens::tab(kv::Screen::systemJunk), {QStringLiteral("startScanButton"), QStringLiteral("rescanButton")},
         QStringLiteral("cleanupView"), "scanning", QStringLiteral("cleanupViewModel"), "visibleCount"},
        {kv::Screens::tab(kv::Screen::bigFiles), {QStringLiteral("scanButton")}, QStringLiteral("bigFileViewModel"),
         "isScanning", QStringLiteral("bigFileViewModel"), "countText"},
        {kv::Screens::tab(kv::Screen::duplicates), {QStringLiteral("findDuplicatesButton")}, {}, nullptr, {}, nullptr},
    };
    return steps;
}

// Lets the finder's vault open without a password.
class OpenDoor : public kv::OwnerAuthenticator {
public:
    QString unavailableReason() const override { return {}; }
    void evaluate(QByteArray, QObject* context, std::function<void(Outcome)> reply) override
    {
        QTimer::singleShot(0, context, [reply] { reply(Outcome::success); });
    }
};

void waitWhile(const std::function<bool()>& busy)
{
    runEventsFor(200);
    while (busy())
        runEventsFor(100);
}

// Unlocks the finder and runs its search to its end: its time and what it found.
QString runFinderSearch(QQuickWindow* window)
{
    QObject* view = findNamed(window, QStringLiteral("importantItemsView"));
    auto* vm = view ? view->property("viewModel").value<kv::ImportantItemsViewModel*>() : nullptr;
    if (!vm)
        return {};
    vm->setAuthenticator(std::make_shared<OpenDoor>());
    vm->vault()->authenticateUser();
    vm->vault()->submitPassword(QStringLiteral("bench"));
    waitWhile([vm] { return !vm->vault()->hasCryptoConsent(); });
    QElapsedTimer clock;
    clock.start();
    vm->startScan();
    waitWhile([vm] { return vm->isScanning(); });
    return QStringLiteral(", search %1 s, %2 found")
        .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1)
        .arg(vm->results()->resultCount());
}

// Runs the tab's scan to its end, if it has one: its time and what it found.
QString runScan(QQuickWindow* window, int tab)
{
    if (tab == kv::Screens::tab(kv::Screen::importantItems))
        return runFinderSearch(window);
    for (const ScanStep& step : scanSteps()) {
        if (step.tab != tab)
            continue;
        for (const QString& name : step.buttons) {
            auto* button = qobject_cast<QQuickItem*>(findNamed(window, name));
            if (!button || !button->isVisible() || !button->isEnabled())
                continue;
            QElapsedTimer clock;
            clock.start();
            QMetaObject::invokeMethod(button, "clicked");
            auto busy = [&] {
                if (!step.busyProperty)
                    return kv::DuplicateService::shared().isScanning();
                QObject* o = findNamed(window, step.busyObject);
                return o && o->property(step.busyProperty).toBool();
            };
            waitWhile(busy);
            QObject* found = step.foundProperty ? findNamed(window, step.foundObject) : nullptr;
            return QStringLiteral(", scan %1 s, %2")
                .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1)
                .arg(found ? found->property(step.foundProperty).toString()
                           : QStringLiteral("%1 groups").arg(kv::DuplicateService::shared().groupCount()));
        }
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessAsked();
    QTemporaryDir home;
    pointHomeAt(home.path());

    QGuiApplication app(argc, argv);
    int settleMs = 3000;
    int files = 0;
    QString demo = QStringLiteral("silicon");
    const QStringList args = app.arguments();
    const bool scans = args.contains(QLatin1String("--scans"));
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--demo") && i + 1 < args.size())
            demo = args.at(++i);
        else if (args.at(i) == QLatin1String("--files") && i + 1 < args.size())
            files = args.at(++i).toInt();
        else if (args.at(i).toInt() > 0)
            settleMs = args.at(i).toInt();
    }
    if (files > 0)
        generateHome(home.path(), files, scans);

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    kv::prepareLaunch();
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::hasCompletedSetup, true);
    if (demo != QLatin1String("off"))
        kv::DemoDataService::shared().setDemoModeType(demo);
    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    QQmlComponent main(&engine, QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(main.create()));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(main.errorString()));
        return 1;
    }
    window->resize(1280, 728);
    window->show();
    QObject* content = window->findChild<QObject*>(QStringLiteral("contentView"));
    if (!content) {
        std::fprintf(stderr, "no contentView in the main window\n");
        return 1;
    }
    runEventsFor(settleMs);
    std::printf("settle %d ms, demo %s, backend %s%s\n", settleMs, qPrintable(demo),
                qPrintable(qEnvironmentVariable("QT_QUICK_BACKEND")), scans ? ", scans" : "");
    report(QStringLiteral("dashboard at start"));

    const QList<int> tabs = everyTab();
    for (int round = 1; round <= 2; ++round) {
        for (int tab : tabs) {
            content->setProperty("selectedTab", tab);
            runEventsFor(settleMs);
            const QString scanned = scans ? runScan(window.get(), tab) : QString();
            if (!scanned.isEmpty())
                runEventsFor(settleMs);
            report(QStringLiteral("  %1 (tab %2)").arg(kv::Screens::forTab(tab).view).arg(tab), scanned);
        }
        report(QStringLiteral("after round %1").arg(round));
        content->setProperty("selectedTab", 0);
        runEventsFor(settleMs);
        report(QStringLiteral("round %1, back on dashboard").arg(round));
    }
    std::printf("%-32s %9.1f MB\n", "peak resident (VmHWM)", mb(statusKb("VmHWM")));
    std::fflush(stdout);
    // --hold: leaves without freeing anything, so that a heap profiler run
    // over the bench counts what is still held back on the dashboard.
    if (args.contains(QLatin1String("--hold")))
        std::_Exit(0);
    window.reset();
    return 0;
}
