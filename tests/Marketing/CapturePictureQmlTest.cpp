#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Marketing/ScreenshotService.h"
#include "Platform/NotificationCenter.h"
#include "Services/SystemSpecsService.h"
#include "support/QmlTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Runs the current test again in a process of its own with `extra` added
// to its environment; the child's result is this test's.
void rerunInChild(const QList<QPair<QString, QString>>& extra)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = child.waitForFinished(240'000);
    if (!ended)
        child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// A virtual X display of 1366 by 768 with a window manager on it (Xvfb and
// openbox), for what only a window manager does: maximising, and keeping a
// maximised window's normal size. Both go with the object.
class DisplayWithWindowManager {
public:
    DisplayWithWindowManager()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        if (xvfb.isEmpty() || wm.isEmpty() || xprop.isEmpty()) {
            m_whyNot = QStringLiteral("needs Xvfb, openbox and xprop");
            return;
        }
        // The server picks a free display and writes its number.
        m_server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted() || !kvtest::waitUntil([&] { return m_server.canReadLine(); }, 20'000)) {
            m_whyNot = QStringLiteral("Xvfb did not start");
            return;
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_wm.setProcessEnvironment(env);
        m_wm.start(wm, {"--sm-disable"});
        // Ready once it names itself on the root window.
        auto managed = [&] {
            QProcess ask;
            ask.setProcessEnvironment(env);
            ask.start(xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"});
            ask.waitForFinished(5000);
            return ask.readAll().contains("window id");
        };
        if (!m_wm.waitForStarted() || !kvtest::waitUntil(managed, 20'000))
            m_whyNot = QStringLiteral("openbox did not start");
    }
    ~DisplayWithWindowManager()
    {
        for (QProcess* p : {&m_wm, &m_server}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
        }
    }
    bool ok() const { return m_whyNot.isEmpty(); }
    QString whyNot() const { return m_whyNot; }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QProcess m_wm;
    QString m_display;
    QString m_whyNot;
};

class CapturePicture : public kvtest::MainWindowTest {
protected:
    void TearDown() override
    {
        PrivacyScreenshotKit::shared().setEnabled(false);
        DemoBadge::setMarketingMode(false);
        NotificationCenter::defaultCenter().post(Notifications::demoModeChanged);
        MainWindowTest::TearDown();
    }
};

// The kit's camera button floats over the window, but a picture the
// marketing kit takes of the window never shows it; afterwards it is back.
TEST_F(CapturePicture, TheCaptureButtonIsNeverInTheMarketingPictures)
{
    load();
    PrivacyScreenshotKit::shared().setEnabled(true);
    auto* button = find<QQuickItem>("inAppCaptureButton");
    ASSERT_TRUE(button);
    ASSERT_TRUE(kvtest::waitUntil([&] { return button->isVisible() && button->opacity() == 1.0; }));
    QTest::qWait(100);
    const double dpr = quickWindow()->devicePixelRatio();
    // A point of the button's face beside its glyph.
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2 - 17)) * dpr;
    // The face in the accent blue, whatever the edge's smoothing does to it.
    const auto onFace = [](QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 90; };

    const QImage before = quickWindow()->grabWindow();
    ASSERT_TRUE(before.rect().contains(centre.toPoint()));
    ASSERT_TRUE(onFace(before.pixel(centre.toPoint()))) << "the button is where the test looks";

    const QImage picture = ScreenshotService::grabWindow(quickWindow());
    ASSERT_FALSE(picture.isNull());
    EXPECT_FALSE(onFace(picture.pixel(centre.toPoint()))) << "the button is in the picture";
    EXPECT_TRUE(kvtest::waitUntil([&] { return button->opacity() == 1.0 && button->isEnabled(); }));
}

// In demo data, as the scripted run shows it, the dashboard names the demo
// disk beside the demo figures, not the computer's own disk.
TEST_F(CapturePicture, TheDashboardNamesTheDemoDiskInDemoData)
{
    load();
    SystemSpecsService::shared().publish({}, "Real Disk", "Debian");
    const auto diskLine = [&]() -> QString {
        for (QQuickItem* text : kvtest::visibleTexts(quickWindow()->contentItem()))
            if (text->property("text").toString().startsWith("Startup Disk: "))
                return text->property("text").toString();
        return {};
    };
    ASSERT_TRUE(kvtest::waitUntil([&] { return diskLine() == "Startup Disk: Real Disk"; })) << diskLine().toStdString();

    DemoBadge::setMarketingMode(true);
    NotificationCenter::defaultCenter().post(Notifications::demoModeChanged);
    const QString demoDisk = DemoDataService::shared().profile().internalDrive.name;
    ASSERT_FALSE(demoDisk.isEmpty());
    EXPECT_TRUE(kvtest::waitUntil([&] { return diskLine() == "Startup Disk: " + demoDisk; })) << diskLine().toStdString();
}

// A one-off capture whose file manager cannot be opened: the opener's
// complaints stay off the terminal and the user is told where the file is.
TEST_F(CapturePicture, AFileManagerThatCannotOpenIsToldNotPrinted)
{
    load();
    const QString opener = home.writeFile("bin/opener", QByteArray("#!/bin/sh\n"
                                                                     "echo 'opener: no method available' >&2\n"
                                                                     "echo 'opener: line two' >&2\n"
                                                                     "exit 3\n"));
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScreenshotService& service = ScreenshotService::shared();
    service.clearNotice();
    service.setOpener(opener);
    testing::internal::CaptureStderr();
    service.captureCurrentScreen();
    QObject* alert = find("captureNoticeAlert");
    ASSERT_TRUE(alert);
    const bool told = kvtest::waitUntil([&] { return alert->property("shown").toBool(); }, 10000);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    service.setOpener("/usr/bin/xdg-open");
    ASSERT_TRUE(told);
    const QString message = alert->property("message").toString();
    EXPECT_TRUE(message.contains(home.path() + "/Desktop/Kestrelvault_Marketing")) << message.toStdString();
    EXPECT_TRUE(message.contains("KVT_")) << message.toStdString();
    EXPECT_EQ(stderrText.find("no method available"), std::string::npos) << stderrText;
    service.clearNotice();

    // An opener that cannot even start is told the same way.
    service.setOpener(home.path() + "/bin/missing");
    service.revealCapture(home.path() + "/Desktop/Kestrelvault_Marketing/shot.png");
    EXPECT_TRUE(kvtest::waitUntil([&] { return service.notice().contains("shot.png"); }));
    service.setOpener("/usr/bin/xdg-open");
    service.clearNotice();
}

// Help → "Capture Current Screen" takes the window once the menu has gone:
// neither the menu nor its highlighted title is in the picture, and the
// picture is still taken and saved.
TEST_F(CapturePicture, TheHelpMenuIsNotInItsOwnCapture)
{
    open();
    const QString opener = home.writeFile("bin/opener", QByteArray("#!/bin/sh\nexit 0\n"));
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScreenshotService& service = ScreenshotService::shared();
    service.setOpener(opener);
    QObject* help = find("helpMenu");
    ASSERT_TRUE(help);
    QMetaObject::invokeMethod(help, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return help->property("opened").toBool(); }));
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(help, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 0));
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->property("text").toString(), "Capture Current Screen");

    // What the window shows at the moment it is grabbed.
    int grabs = 0;
    bool menuShown = false;
    QStringList highlightedTitles;
    QObject::connect(&service, &ScreenshotService::isGrabbingChanged, win, [&] {
        if (!service.isGrabbing())
            return;
        ++grabs;
        menuShown = help->property("visible").toBool();
        for (QQuickItem* item : win->contentItem()->findChildren<QQuickItem*>())
            if (item->inherits("QQuickMenuBarItem") && item->property("highlighted").toBool())
                highlightedTitles << item->property("text").toString();
    });
    const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
    QTest::mouseClick(win, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(kvtest::waitUntil([&] { return grabs > 0; }, 10000));
    EXPECT_FALSE(menuShown);
    EXPECT_EQ(highlightedTitles, QStringList());
    const QDir folder(home.path() + "/Desktop/Kestrelvault_Marketing");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !folder.entryList({"KVT_*.png"}).isEmpty(); }, 10000));
    EXPECT_TRUE(kvtest::waitUntil([&] { return service.pendingWrites() == 0; }, 10000));
    service.setOpener("/usr/bin/xdg-open");
    service.clearNotice();
}

// A menu opened from its title and closed with Escape leaves no lit title
// behind once the pointer has left it (a capture would show it).
TEST_F(CapturePicture, AMenuClosedWithEscapeLeavesItsTitleUnlit)
{
    open();
    QObject* help = find("helpMenu");
    ASSERT_TRUE(help);
    // The bar's titles, found through the item tree.
    QQuickItem* title = nullptr;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == "Help")
            title = item;
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(win->contentItem());
    ASSERT_TRUE(title);
    auto* background = title->property("background").value<QQuickItem*>();
    ASSERT_TRUE(background);
    const auto lit = [&] { return background->property("color").value<QColor>().alpha() > 0; };
    const QPoint centre = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
    QTest::mouseMove(win, centre);
    QTest::mouseClick(win, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(kvtest::waitUntil([&] { return help->property("opened").toBool(); }));
    EXPECT_TRUE(lit());
    QTest::keyClick(win, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !help->property("visible").toBool(); }));
    QTest::mouseMove(win, QPoint(win->width() / 2, win->height() / 2));
    EXPECT_TRUE(kvtest::waitUntil([&] { return !lit(); })) << "the title is still lit";
}

// On a small screen (1366 by 768, where the window is usually maximised) a
// picture of the scripted run is still the whole window laid out at the
// run's size, as on a large screen, and the window is back in its place,
// size and state afterwards.
TEST_F(CapturePicture, OnASmallScreenTheRunPictureIsTheWholeWindowAtTheRunSize)
{
    const QSize small(1366, 768);
    if (QGuiApplication::primaryScreen()->size() != small) {
        // The screen is fixed when a process starts: the test runs again in
        // one of its own with the offscreen platform given a small screen.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile config(dir.filePath("screen.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"windowFrameMargins": false, "screens": [{"name": "small", "x": 0, "y": 0,
                         "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        config.close();
        rerunInChild({{"QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName()}});
        return;
    }
    open();
    const QSize run = ScreenshotService::kRunWindowSize;
    ScreenshotService& service = ScreenshotService::shared();
    QSizeF laidOut;
    QObject::connect(&service, &ScreenshotService::isGrabbingChanged, win, [&] {
        if (!service.isGrabbing())
            laidOut = win->contentItem()->size();
    });
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "a normal window");
        if (maximised) {
            win->showMaximized();
            ASSERT_TRUE(kvtest::waitUntil([&] { return win->contentItem()->size() == QSizeF(small); }));
        } else {
            win->showNormal();
            win->setGeometry(43, 27, 1300, 760);
            ASSERT_TRUE(kvtest::waitUntil([&] { return win->contentItem()->size() == QSizeF(1300, 760); }));
        }
        const QRect before = win->geometry();
        const Qt::WindowStates states = win->windowStates();
        laidOut = {};
        const QImage picture = ScreenshotService::grabWindow(win, run);
        EXPECT_EQ(picture.size(), run * win->devicePixelRatio());
        EXPECT_EQ(laidOut, QSizeF(run));
        EXPECT_TRUE(kvtest::waitUntil([&] { return win->geometry() == before && win->windowStates() == states; }))
            << win->geometry().x() << "," << win->geometry().y() << " " << win->width() << "x" << win->height();
        EXPECT_TRUE(kvtest::waitUntil([&] { return win->contentItem()->size() == QSizeF(before.size()); }));
    }
}

// The window manager keeps a window's normal size while it is maximised.
// After the run's pictures of a maximised window, un-maximising gives back
// the size it had before, not the maximised one.
TEST_F(CapturePicture, UnmaximisingAfterTheRunGivesBackTheNormalSize)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")) {
        DisplayWithWindowManager x;
        if (!x.ok())
            GTEST_SKIP() << x.whyNot().toStdString();
        rerunInChild({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.display()}});
        return;
    }
    open();
    win->showNormal();
    win->setGeometry(43, 27, 1280, 728);
    ASSERT_TRUE(kvtest::waitUntil([&] { return win->size() == QSize(1280, 728); }));
    const QSize normal = win->size();
    win->showMaximized();
    ASSERT_TRUE(kvtest::waitUntil([&] { return win->size() != normal; })) << "the window manager maximises";
    for (int picture = 0; picture < 3; ++picture)
        ScreenshotService::grabWindow(win, ScreenshotService::kRunWindowSize);
    ASSERT_TRUE(kvtest::waitUntil([&] { return win->windowStates() & Qt::WindowMaximized; }));
    win->showNormal();
    EXPECT_TRUE(kvtest::waitUntil([&] { return win->size() == normal; }))
        << win->width() << "x" << win->height();
}

} // namespace
