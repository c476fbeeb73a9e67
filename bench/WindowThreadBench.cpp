// How long the window's thread is kept from its events during the user
// actions that write to the disk or read it for the screen: a settings toggle,
// a slider dragged through its values, a move-and-link batch of 50 items, the
// relink of 50 items that ends a migration, Keep Newest on a duplicate group
// of three 2 GB files, and a list of 1,000 files with their icons scrolled
// from top to bottom.
//
// With "start [rows]" it measures the start instead: a registry of `rows`
// linked items (200,000 unless given; their copies missing, so each check of
// one answers at once) and the main window loaded as the application loads
// it. Printed: the time until the window's first frame, then the waits of the
// window's thread from that frame until the rows are counted on the
// dashboard's services and every answer has landed.
//
// A probe thread posts a stamped event to the window's thread every
// millisecond; the wait until it is handled is how long that thread was busy
// (a block of 40 ms shows as one wait of about 40 ms). Printed per action: the
// probes, the 99th percentile and the longest wait. Each action runs as the
// application does it now, and as it did before the writes and the icons left
// the window's thread ("inline"), one after the other in the same run.
//
//   QT_QPA_PLATFORM=offscreen build/bench/window_thread_bench
//   QT_QPA_PLATFORM=offscreen build/bench/window_thread_bench start 200000
//   DISPLAY=:15 QT_QPA_PLATFORM=xcb build/bench/window_thread_bench   # Xvfb; the backend the application would choose
#include "BenchHome.h"
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Files/Trash.h"
#include "Linking/LinkService.h"
#include "Overview/OverviewSources.h"
#include "Services/SystemSpecsService.h"
#include "Scanners/DuplicateService.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Services/FileIcons.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <stdio.h>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace {

using Clock = std::chrono::steady_clock;

// Posts a stamped call to the window's thread every millisecond and records
// how long each waited.
class StallProbe {
public:
    explicit StallProbe(QObject* receiver) : m_receiver(receiver) {}
    void start()
    {
        m_waits.clear();
        m_running = true;
        m_thread = std::thread([this] {
            while (m_running) {
                const auto sent = Clock::now();
                QMetaObject::invokeMethod(
                    m_receiver,
                    [this, sent] {
                        m_waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    std::vector<double> stop()
    {
        m_running = false;
        m_thread.join();
        QCoreApplication::sendPostedEvents(m_receiver, QEvent::MetaCall);
        std::vector<double> out = m_waits;
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    QObject* m_receiver;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    std::vector<double> m_waits;
};

void report(const char* action, const std::vector<double>& waits)
{
    if (waits.empty()) {
        std::printf("%-44s no probes\n", action);
        return;
    }
    const double p99 = waits[std::min(waits.size() - 1, size_t(double(waits.size()) * 0.99))];
    std::printf("%-44s %7zu %9.2f %9.2f\n", action, waits.size(), p99, waits.back());
    std::fflush(stdout);
}

// Runs the event loop for `ms` milliseconds.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// `step(i)` once a frame (16 ms) for i = 0 … n-1, with the events in between.
void everyFrame(int n, const std::function<void(int)>& step)
{
    QEventLoop loop;
    int i = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (i == n) {
            loop.quit();
            return;
        }
        step(i++);
    });
    timer.start(16);
    loop.exec();
}

// As the settings file was written before: whole, synced, on the calling thread.
void inlineSettingsWrite(const QString& key, const QVariant& value)
{
    QSettings s(kv::UserDefaults::filePath(), QSettings::IniFormat);
    s.setValue(key, value);
    s.sync();
}

// The file icons as they were loaded before: a pixmap provider on the
// window's thread, the theme asked for every row.
class InlineIconProvider : public QQuickImageProvider {
public:
    InlineIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requested) override
    {
        const int pixels = std::max(requested.width(), requested.height());
        const QString name = kv::Workspace::iconNameForFile(QUrl::fromPercentEncoding(id.toUtf8()));
        QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull())
            icon = QIcon::fromTheme(name.section(QLatin1Char('-'), 0, 0) + QStringLiteral("-x-generic"),
                                    QIcon::fromTheme(QStringLiteral("text-x-generic")));
        QPixmap pm = icon.pixmap(pixels, pixels);
        if (size)
            *size = pm.size();
        return pm;
    }
};

QStringList makeFiles(const QString& folder, int n, qint64 size)
{
    static const char* const ext[] = {"pdf", "mov", "jpg", "txt", "zip", "mp3", "docx", "xlsx", "py", "bin", ""};
    QDir().mkpath(folder);
    QStringList out;
    for (int i = 0; i < n; ++i) {
        const QString e = QString::fromLatin1(ext[i % std::size(ext)]);
        const QString path = folder + QStringLiteral("/file%1%2").arg(i, 4, 10, QLatin1Char('0')).arg(e.isEmpty() ? e : "." + e);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(int(size), char('a' + i % 26)));
    }
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        out << folder + QLatin1Char('/') + name;
    return out;
}

// Moves `files` into `target` one after another as the move-and-link sheet
// does; with `inlineRegistry` the registry is also written on this thread
// after each item, as it was before.
void runBatch(kv::LinkService& service, const QStringList& files, const QString& target, bool inlineRegistry)
{
    QEventLoop loop;
    std::function<void(int)> next = [&](int i) {
        if (i == files.size()) {
            loop.quit();
            return;
        }
        const QString name = QFileInfo(files[i]).fileName();
        service.moveAndLink(files[i], target + QLatin1Char('/') + name, &loop,
                            [&, i](const kv::Result<kv::LinkedFile, kv::LinkError>&) {
                                if (inlineRegistry)
                                    (void)kv::LinkRegistryStore::update([](QList<kv::LinkedFile>&) {});
                                next(i + 1);
                            });
    };
    next(0);
    loop.exec();
    // Until the registry write has landed.
    QEventLoop saved;
    QObject::connect(&service, &kv::LinkService::registrySaveFinished, &saved, &QEventLoop::quit);
    QTimer::singleShot(5000, &saved, &QEventLoop::quit);
    saved.exec();
}

// `n` linked items below `folder`: links in "Items" to copies in "Old", all
// registered, and a new copy of each in "New". Gives the rows.
QList<kv::LinkedFile> makeLinkedItems(const QString& folder, int n)
{
    QDir().mkpath(folder + "/Items");
    const QStringList oldCopies = makeFiles(folder + "/Old", n, 4096);
    const QStringList newCopies = makeFiles(folder + "/New", n, 4096);
    QList<kv::LinkedFile> rows;
    for (int i = 0; i < n; ++i) {
        kv::LinkedFile row;
        row.id = QUuid::createUuid();
        row.fileName = QFileInfo(oldCopies[i]).fileName();
        row.originalPath = folder + "/Items/" + row.fileName;
        row.destinationPath = oldCopies[i];
        row.fileSize = 4096;
        row.mediaType = kv::mediaTypeForPath(row.fileName);
        row.setDateLinked(QDateTime::currentDateTimeUtc());
        QFile::link(row.destinationPath, row.originalPath);
        rows << row;
    }
    (void)kv::LinkRegistryStore::update([&rows](QList<kv::LinkedFile>& onDisk) { onDisk += rows; });
    return rows;
}

QString newCopyOf(const kv::LinkedFile& row)
{
    return QFileInfo(row.destinationPath).absolutePath().replace("/Old", "/New") + "/" + row.fileName;
}

// The migration's relink phase: one operation of the link service, its
// links swapped and the registry written once on the worker.
void runRelink(kv::LinkService& service, const QList<kv::LinkedFile>& rows)
{
    QList<kv::LinkService::RelinkItem> items;
    for (const kv::LinkedFile& row : rows)
        items << kv::LinkService::RelinkItem{row, newCopyOf(row), {}, {}};
    QEventLoop loop;
    service.relinkAll(items, &loop, [&](const QList<kv::LinkService::RelinkResult>&) { loop.quit(); });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
}

// As it was before: one item per turn of the event loop, its link swapped
// and the registry locked, rewritten and synced on this thread (the list
// model's reset that followed each item is left out, so if anything this
// shows the old way lighter than it was).
void runRelinkInline(const QList<kv::LinkedFile>& rows)
{
    QEventLoop loop;
    std::function<void(int)> next = [&](int i) {
        if (i == rows.size()) {
            loop.quit();
            return;
        }
        const kv::LinkedFile& row = rows[i];
        const QString fresh = row.originalPath + ".new";
        QFile::link(newCopyOf(row), fresh);
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(row.originalPath).constData());
        (void)kv::LinkRegistryStore::update([&](QList<kv::LinkedFile>& onDisk) {
            for (kv::LinkedFile& f : onDisk)
                if (f.id == row.id)
                    f.destinationPath = newCopyOf(row);
        });
        QTimer::singleShot(0, &loop, [&, i] { next(i + 1); });
    };
    next(0);
    loop.exec();
}

// A group of `n` copies of `size` bytes (sparse: no room taken), newest
// first, with no scan date, so that every copy is compared byte by byte
// right before it goes, as after an edit.
kv::DuplicateGroup makeDuplicateGroup(const QString& folder, int n, qint64 size)
{
    QDir().mkpath(folder);
    kv::DuplicateGroup g;
    g.size = size;
    for (int i = 0; i < n; ++i) {
        kv::DuplicateFile f;
        f.path = folder + QStringLiteral("/copy%1.bin").arg(i);
        f.size = size;
        QFile file(f.path);
        file.open(QIODevice::WriteOnly);
        file.resize(size);
        g.files << f;
    }
    return g;
}

// Keep Newest as the duplicate service runs it now: compared and trashed on
// its worker, the result landing on this thread.
void runKeepNewest(kv::DuplicateService& service, const kv::DuplicateGroup& group)
{
    QEventLoop loop;
    service.keepNewest(group, &loop, [&](const kv::TrashOutcome&) { loop.quit(); });
    loop.exec();
}

// As it was before: each older copy compared with the kept one and trashed
// on this thread.
void runKeepNewestInline(const kv::DuplicateGroup& group)
{
    for (qsizetype i = 1; i < group.files.size(); ++i)
        if (!kv::DuplicateTrash::differsFrom(group.files[i], group.files[0], group.size))
            (void)kv::Trash::moveToTrash(group.files[i].path);
}

// The start with a registry of `count` rows: the time to the first frame,
// then the window thread's waits until the rows have landed and settled.
int measureStart(QGuiApplication& app, const QString& home, int count)
{
    QList<kv::LinkedFile> rows;
    rows.reserve(count);
    const QDateTime linked = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        kv::LinkedFile row;
        row.id = QUuid::createUuid();
        row.fileName = QStringLiteral("Clip %1.mov").arg(i);
        row.originalPath = home + QStringLiteral("/Movies/Take %1/").arg(i / 100) + row.fileName;
        row.destinationPath = home + QStringLiteral("/Drive/Video/") + row.fileName;
        row.fileSize = 1'000'000 + i;
        row.mediaType = QStringLiteral("Video");
        row.setDateLinked(linked);
        rows << row;
    }
    (void)kv::LinkRegistryStore::update([&rows](QList<kv::LinkedFile>& onDisk) { onDisk = rows; });
    rows.clear();
    std::printf("registry: %d rows, %lld bytes\n", count,
                static_cast<long long>(QFileInfo(kv::LinkRegistryStore::path()).size()));
    {
        QSettings settings(kv::UserDefaults::filePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("hasCompletedSetup"), true);
    }

    QElapsedTimer clock;
    clock.start();
    kv::prepareLaunch();
    kv::chooseRenderer();
    kv::registerQmlTypes();
    QQmlApplicationEngine engine;
    kv::configureEngine(engine);
    QObject receiver;
    StallProbe probe(&receiver);
    double firstFrame = -1;
    engine.load(QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "the main window did not load\n");
        return 1;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, &receiver, [&] {
        if (firstFrame < 0) {
            firstFrame = double(clock.nsecsElapsed()) / 1e6;
            probe.start();
        }
    });
    auto& links = kv::LinkService::shared();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (firstFrame >= 0 && !links.isLoading() && links.count() == count)
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    loop.exec();
    const double landed = double(clock.nsecsElapsed()) / 1e6;
    // The answers the rows set off (the dashboard's link facts) land too.
    idle(3000);
    std::printf("first frame after %.0f ms; rows shown after %.0f ms\n", firstFrame, landed);
    std::printf("%-44s %7s %9s %9s\n", "action (waits of the window's thread, ms)", "probes", "p99", "longest");
    report("from the first frame until the rows settled", probe.stop());
    // As it was before: the registry read and decoded by a service made on
    // the window's thread, and the dashboard's link facts (a look at every
    // item and its drive) asked there.
    probe.start();
    QElapsedTimer inlineClock;
    inlineClock.start();
    {
        kv::LinkService inlineService;
        kv::OverviewSources sources({&inlineService, &kv::SystemSpecsService::shared()});
        (void)sources.linkFacts();
    }
    const double inlineMs = double(inlineClock.nsecsElapsed()) / 1e6;
    idle(300);
    report("the same on the window's thread (before)", probe.stop());
    std::printf("(the read and the link facts took %.0f ms there)\n", inlineMs);
    std::fflush(stdout);
    (void)app;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    pointHomeAt(dir.path());
    QGuiApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "start") {
        const int code = measureStart(app, dir.path(), argc > 2 ? std::atoi(argv[2]) : 200'000);
        std::fflush(stdout);
        std::_Exit(code);
    }
    // The icon theme, fonts and scene graph backend of the application.
    kv::prepareLaunch();
    const auto backend = kv::chooseRenderer();
    std::printf("scene graph backend: %s\n", backend ? qPrintable(*backend) : "Qt's default");
    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    engine.addImageProvider(QStringLiteral("fileiconinline"), new InlineIconProvider);

    // Two lists of the same files, so neither run finds the other's icons cached.
    const QStringList listedA = makeFiles(dir.path() + "/ListedA", 1000, 64);
    const QStringList listedB = makeFiles(dir.path() + "/ListedB", 1000, 64);

    QQuickWindow window;
    window.resize(900, 700);
    QQmlComponent comp(&engine);
    comp.setData(R"(
import QtQuick
import QtQuick.Controls
import Kestrelvault
import Kestrelvault.Core
Item {
    anchors.fill: parent
    property alias list: list
    property bool inlineIcons: false
    property var paths: []
    Row {
        id: controls
        Switch { objectName: "toggle"; checked: Settings.showFileThumbnails; onToggled: Settings.showFileThumbnails = checked }
        Slider { objectName: "slider"; from: 50; to: 100; value: Settings.cpuThreshold; onMoved: Settings.cpuThreshold = value }
    }
    ListView {
        id: list
        anchors { top: controls.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        model: paths
        clip: true
        delegate: Row {
            required property string modelData
            height: 28
            spacing: 8
            FileIconView { visible: !inlineIcons; path: modelData; size: 24 }
            Image {
                visible: inlineIcons
                width: 24; height: 24
                source: inlineIcons ? "image://fileiconinline/" + encodeURIComponent(modelData) : ""
                sourceSize: Qt.size(48, 48)
            }
            Text { text: modelData; color: "white" }
        }
    }
}
)",
                 QUrl(QStringLiteral("qrc:/bench/WindowThread.qml")));
    auto* root = qobject_cast<QQuickItem*>(comp.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(comp.errorString()));
        return 1;
    }
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    window.show();
    idle(800);

    QObject receiver;
    StallProbe probe(&receiver);
    auto& defaults = kv::UserDefaults::standard();
    std::printf("%-44s %7s %9s %9s\n", "action (waits of the window's thread, ms)", "probes", "p99", "longest");

    // Nothing asked of the window for four seconds: what the machine's load
    // alone costs the probes.
    probe.start();
    idle(4000);
    report("nothing (the machine's own noise)", probe.stop());

    // A settings toggle, twenty times, 200 ms apart (the writes included).
    for (const bool inlineWrite : {false, true}) {
        probe.start();
        for (int i = 0; i < 20; ++i) {
            const bool on = i % 2 == 0;
            defaults.setValue(QStringLiteral("showFileThumbnails"), on);
            if (inlineWrite)
                inlineSettingsWrite(QStringLiteral("showFileThumbnails"), on);
            idle(200);
        }
        idle(600);
        report(inlineWrite ? "settings toggle, written inline" : "settings toggle", probe.stop());
    }
    defaults.setValue(QStringLiteral("showFileThumbnails"), true);

    // A slider dragged through 120 values, one per frame.
    for (const bool inlineWrite : {false, true}) {
        probe.start();
        everyFrame(120, [&](int i) {
            const double v = 50 + (i % 100) * 0.5;
            defaults.setValue(QStringLiteral("cpuThreshold"), v);
            if (inlineWrite)
                inlineSettingsWrite(QStringLiteral("cpuThreshold"), v);
        });
        idle(600);
        report(inlineWrite ? "slider drag (120 values), written inline" : "slider drag (120 values)", probe.stop());
    }

    // A move-and-link batch of 50 items of 200 kB.
    {
        kv::LinkService service;
        for (const bool inlineRegistry : {false, true}) {
            const QString tag = inlineRegistry ? "inline" : "worker";
            const QStringList files = makeFiles(dir.path() + "/Batch-" + tag, 50, 200'000);
            const QString target = dir.path() + "/Drive/" + tag;
            QDir().mkpath(target);
            probe.start();
            runBatch(service, files, target, inlineRegistry);
            idle(200);
            report(inlineRegistry ? "move-and-link batch of 50, registry inline" : "move-and-link batch of 50",
                   probe.stop());
        }
    }

    // The relink of 50 items that ends a migration.
    for (const bool inlineRegistry : {false, true}) {
        const QList<kv::LinkedFile> rows =
            makeLinkedItems(dir.path() + (inlineRegistry ? "/Relink-inline" : "/Relink-worker"), 50);
        kv::LinkService service;
        probe.start();
        if (inlineRegistry)
            runRelinkInline(rows);
        else
            runRelink(service, rows);
        idle(200);
        report(inlineRegistry ? "relink of 50 items, registry inline per item"
                              : "relink of 50 items (migration's relink phase)",
               probe.stop());
    }

    // Keep Newest on a group of three 2 GB copies (two compared and trashed).
    {
        kv::DuplicateService duplicates;
        for (const bool inlineWork : {false, true}) {
            const kv::DuplicateGroup group =
                makeDuplicateGroup(dir.path() + (inlineWork ? "/Dups-inline" : "/Dups-worker"), 3, 2'000'000'000LL);
            probe.start();
            if (inlineWork)
                runKeepNewestInline(group);
            else
                runKeepNewest(duplicates, group);
            idle(200);
            report(inlineWork ? "Keep Newest, 3 copies of 2 GB, inline" : "Keep Newest, 3 copies of 2 GB",
                   probe.stop());
        }
    }

    // The list of 1,000 files scrolled top to bottom, 40 px a frame.
    auto* list = root->property("list").value<QQuickItem*>();
    // The old way first, so that the theme's own caches it fills favour the new.
    for (const bool inlineIcons : {true, false}) {
        root->setProperty("inlineIcons", inlineIcons);
        root->setProperty("paths", inlineIcons ? listedB : listedA);
        list->setProperty("contentY", 0);
        idle(500);
        const double end = list->property("contentHeight").toDouble() - list->height();
        probe.start();
        everyFrame(int(end / 40) + 1, [&](int i) { list->setProperty("contentY", std::min(end, i * 40.0)); });
        idle(300);
        report(inlineIcons ? "scroll 1,000 rows with icons, inline provider" : "scroll 1,000 rows with icons",
               probe.stop());
    }
    std::fflush(stdout);
    std::_Exit(0);
}
