#include "App/Launch.h"
#include "App/WindowRoom.h"
#include "Demo/DemoDataService.h"
#include "ImportantItems/FakeAuthenticator.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "Marketing/MarketingRun.h"
#include "Marketing/ScreenshotService.h"
#include "Marketing/ScreenshotTarget.h"
#include "Models/Screens.h"
#include "Platform/Settings.h"
#include "support/DisplayWithWindowManager.h"
#include "support/QmlTestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace kv;

namespace {

std::string str(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
std::string str(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()).toStdString(); }

// The window manager's settings: its title bar's font, a panel along the
// top of the screen (a margin that windows keep out of), and where it puts
// a new window ("Smart", or "UnderMouse"; centred or not).
QString openboxConfig(const QTemporaryDir& dir, int titleFontSize, int topPanel, const QString& placement = "Smart",
                      bool centred = false)
{
    const QString path = dir.filePath(QStringLiteral("rc-%1-%2-%3-%4.xml").arg(titleFontSize).arg(topPanel).arg(placement).arg(centred));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral(R"(<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>%2</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <placement><policy>%3</policy><center>%4</center></placement>
  <theme>
    <font place="ActiveWindow"><name>sans</name><size>%1</size></font>
    <font place="InactiveWindow"><name>sans</name><size>%1</size></font>
  </theme>
</openbox_config>
)")
                   .arg(titleFontSize)
                   .arg(topPanel)
                   .arg(placement, centred ? "yes" : "no")
                   .toUtf8());
    return path;
}

TEST(WindowRoom, TheRoomAndThePlaceInsideTheAvailableArea)
{
    const QRect small(0, 0, 1366, 768);
    const QRect belowPanel(0, 32, 1366, 736);
    const QRect secondScreen(1366, 0, 1920, 1080);
    const QMargins titleBar(1, 30, 1, 1);
    EXPECT_EQ(WindowRoom::roomFor(small, titleBar), QSize(1364, 737));
    EXPECT_EQ(WindowRoom::roomFor(belowPanel, QMargins()), QSize(1366, 736));
    EXPECT_EQ(WindowRoom::roomFor(QRect(0, 0, 20, 20), titleBar), QSize(18, 0));

    struct Case {
        const char* what;
        QRect frame;
        QRect available;
        QRect placed;
    };
    const Case cases[] = {
        {"inside stays", {10, 10, 800, 600}, small, {10, 10, 800, 600}},
        {"past the bottom moves up", {43, 20, 1282, 759}, small, {43, 9, 1282, 759}},
        {"under the panel moves down", {0, 0, 1282, 700}, belowPanel, {0, 32, 1282, 700}},
        {"past the right moves left", {200, 0, 1282, 700}, small, {84, 0, 1282, 700}},
        {"larger than the screen is capped", {-5, -5, 2000, 900}, small, small},
        {"on the second screen", {3000, 500, 1282, 759}, secondScreen, {2004, 321, 1282, 759}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowRoom::placeInside(c.frame, c.available), c.placed) << c.what;

    // At 150 % each side reaches us rounded to whole points: two are kept
    // free, so the frame ends short of the edge in pixels too.
    const QMargins rounded(1, 13, 1, 3);
    EXPECT_EQ(WindowRoom::roomFor(QRect(0, 0, 1280, 720), rounded, 1.5), QSize(1276, 702));
    EXPECT_EQ(WindowRoom::roomFor(QRect(0, 0, 1280, 720), rounded, 2.0), QSize(1278, 704));
    EXPECT_EQ(WindowRoom::placeInside(QRect(0, 2, 1278, 718), QRect(0, 0, 1280, 720), 2), QRect(0, 0, 1278, 718));
}

// The first window, title bar and borders included, is seen whole on a
// small screen: with a tall title bar, and below a panel. Each window
// manager setting is a case of its own, so CTest runs them side by side.
struct Frame {
    int titleFont;
    int topPanel;
    const char* placement = "Smart";
    bool centred = false;
};
class FirstWindow : public kvtest::MainWindowTest, public testing::WithParamInterface<Frame> {};

TEST_P(FirstWindow, FitsTheScreenWithItsFrame)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        kvtest::DisplayWithWindowManager x({QSize(1366, 768)}, openboxConfig(dir, GetParam().titleFont, GetParam().topPanel,
                                                                QString::fromLatin1(GetParam().placement), GetParam().centred));
        if (x.missing())
            GTEST_SKIP() << x.whyNot().toStdString();
        ASSERT_TRUE(x.ok()) << x.whyNot().toStdString();
        kvtest::rerunInChild({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.display()}});
        return;
    }
    load();
    QQuickWindow* w = quickWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QRect available = w->screen()->availableGeometry();
    // Framed once the window manager has taken it.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !w->frameMargins().isNull(); }, 10'000));
    const auto seenWhole = [&] { return available.contains(w->frameGeometry()); };
    EXPECT_TRUE(kvtest::waitUntil(seenWhole, 10'000))
        << "frame " << str(w->frameGeometry()) << " on " << str(available) << ", title bar " << w->frameMargins().top()
        << ", room " << window->property("roomHeight").toInt();
    EXPECT_TRUE(kvtest::fittedToScreen(w));
}

INSTANTIATE_TEST_SUITE_P(Each, FirstWindow,
                         testing::Values(Frame{8, 0}, Frame{24, 0}, Frame{24, 32}, Frame{10, 0, "Smart", true},
                                         Frame{24, 32, "UnderMouse"}),
                         [](const testing::TestParamInfo<Frame>& info) {
                             return "title" + std::to_string(info.param.titleFont) + "_panel"
                                    + std::to_string(info.param.topPanel)
                                    + (std::string(info.param.placement) == "Smart" ? "" : "_" + std::string(info.param.placement))
                                    + (info.param.centred ? "_centred" : "");
                         });

// What the X server says of a window, in its own pixels: where the client
// area lies on the root and how wide each side of the frame around it is.
struct ServerGeometry {
    QRect client;
    QMargins frame;
    QRect workArea;
    QRect frameRect() const { return client.marginsAdded(frame); }
};
std::optional<ServerGeometry> serverGeometry(WId window)
{
    const auto ask = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xprop"), args);
        p.waitForFinished(10'000);
        return QString::fromLatin1(p.readAllStandardOutput());
    };
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {"-id", QString::number(window)});
    info.waitForFinished(10'000);
    const QString text = QString::fromLatin1(info.readAllStandardOutput());
    const auto field = [&](const QString& name) {
        const qsizetype at = text.indexOf(name);
        return at < 0 ? -1 : text.mid(at + name.size()).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    };
    const auto numbers = [](const QString& line) {
        QList<int> out;
        for (const QString& n : line.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << n.trimmed().toInt();
        return out;
    };
    const QList<int> extents = numbers(ask({"-id", QString::number(window), "_NET_FRAME_EXTENTS"}));
    const QList<int> work = numbers(ask({"-root", "_NET_WORKAREA"}));
    if (extents.size() != 4 || work.size() < 4 || field("Width:") <= 0)
        return std::nullopt;
    return ServerGeometry{QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:")),
                          QMargins(extents[0], extents[2], extents[1], extents[3]), QRect(work[0], work[1], work[2], work[3])};
}

// The first window on a screen of 1366 x 768 pixels and on one of 1920 x
// 1080 pixels at 150 % (1280 x 720 points): the frame, counted in the X
// server's own pixels, lies inside the screen's work area, and in that
// fitted window every screen shows without a sideways scroll bar, the
// finder's header card above its start picture.
struct FittedScreen {
    QSize screen;
    const char* scale;
};
class FittedWindow : public kvtest::MainWindowTest, public testing::WithParamInterface<FittedScreen> {};

TEST_P(FittedWindow, EveryScreenFitsWithoutASidewaysBar)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")) {
        kvtest::DisplayWithWindowManager x({GetParam().screen});
        if (x.missing())
            GTEST_SKIP() << x.whyNot().toStdString();
        ASSERT_TRUE(x.ok()) << x.whyNot().toStdString();
        kvtest::rerunInChild({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.display()}, {"QT_SCALE_FACTOR", GetParam().scale}});
        return;
    }
    open();
    ASSERT_TRUE(kvtest::fittedToScreen(win));
    // Drawn as the application draws on this display: software where its
    // OpenGL is drawn by the processor.
    const bool software = chooseSceneGraphBackend(std::nullopt, probeGlRenderer()) == QStringLiteral("software");
    EXPECT_EQ(win->rendererInterface()->graphicsApi() == QSGRendererInterface::Software, software);
    ASSERT_TRUE(kvtest::waitForFrame(win));
    std::optional<ServerGeometry> server;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        server = serverGeometry(win->winId());
        return server && !server->frame.isNull();
    }, 10'000));
    EXPECT_TRUE(server->workArea.contains(server->frameRect()))
        << "frame " << str(server->frameRect()) << " in the work area " << str(server->workArea);

    auto* scroller = find<QQuickItem>("screenScroller");
    ASSERT_TRUE(scroller);
    QStringList bars;
    for (const int tab : Screens::keyOrder()) {
        content->setProperty("selectedTab", tab);
        ASSERT_TRUE(kvtest::waitForFrame(win));
        const qreal over = scroller->property("contentWidth").toReal() - scroller->width();
        if (over > 0.5)
            bars << QStringLiteral("tab %1: %2 points wider than its area").arg(tab).arg(over);
    }
    // The setup wizard, the whole window wide, as well.
    kv::Settings::shared().setHasCompletedSetup(false);
    QQuickItem* wizard = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (wizard = find<QQuickItem>("wizardScroller")) != nullptr; }));
    ASSERT_TRUE(kvtest::waitForFrame(win));
    if (const qreal over = wizard->property("contentWidth").toReal() - wizard->width(); over > 0.5)
        bars << QStringLiteral("the setup wizard: %1 points wider than the window").arg(over);
    kv::Settings::shared().setHasCompletedSetup(true);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("screenScroller") != nullptr; }));
    EXPECT_EQ(bars, QStringList()) << "window " << str(win->size());

    // Past the finder's vault, with three attached drives on its chips and in
    // either mode, its start picture lies wholly below the header card.
    for (const Screen finderTab : {Screen::importantItems, Screen::importantItemsCrypto}) {
        SCOPED_TRACE(Screens::tab(finderTab));
        content->setProperty("selectedTab", Screens::tab(finderTab));
        kvtest::drainEvents();
        auto* finder = find<QQuickItem>("importantItemsView");
        ASSERT_TRUE(finder);
        auto* vm = finder->property("viewModel").value<ImportantItemsViewModel*>();
        ASSERT_TRUE(vm);
        vm->setAuthenticator(std::make_shared<kvtest::FakeAuthenticator>());
        vm->setDriveSource([] {
            return QList<FinderDrive>{{"Startup Disk", "/", true, 500'000'000'000},
                                      {"KVBackup", "/media/me/KVBackup", false, 32'000'000},
                                      {"KVPhotos", "/media/me/KVPhotos", false, 32'000'000},
                                      {"KVArchive", "/media/me/KVArchive", false, 64'000'000}};
        });
        vm->drives()->discoverDrives();
        ASSERT_NO_FATAL_FAILURE(answerFinderPassword());
        auto* hero = find<QQuickItem>("zeroStateHero");
        auto* panel = find<QQuickItem>("fullHeaderPanel");
        ASSERT_TRUE(hero && panel);
        ASSERT_TRUE(kvtest::waitUntil(
            [&] { return hero->isVisible() && !find<QQuickItem>("privacyConsentOverlay")->isVisible(); }));
        ASSERT_TRUE(kvtest::waitUntilSteady(win, [&] { return hero->mapRectToScene(hero->boundingRect()); }));
        kvtest::saveShot(win->grabWindow(), QStringLiteral("finder%1-%2x%3")
                                                .arg(Screens::tab(finderTab))
                                                .arg(GetParam().screen.width())
                                                .arg(GetParam().screen.height()));
        const qreal panelBottom = panel->mapToScene(QPointF(0, panel->height())).y();
        const qreal heroTop = hero->mapToScene(QPointF(0, 0)).y();
        EXPECT_LE(panelBottom, heroTop) << "the header card reaches over the picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Each, FittedWindow,
                         testing::Values(FittedScreen{QSize(1366, 768), "1"}, FittedScreen{QSize(1920, 1080), "1.5"}),
                         [](const testing::TestParamInfo<FittedScreen>& info) {
                             return std::to_string(info.param.screen.width()) + "x" + std::to_string(info.param.screen.height());
                         });

// The window under a window manager, on a small and a large screen, in demo
// data: 200 rounds of resizing, maximising and restoring on each, a screen
// shown for each block of ten rounds, then the scripted run maximised,
// full-screen and at its normal size. The process lives, every size lands,
// and every picture of the run is whole.
//
// The test command runs a short form in stints that CTest spreads over the
// cores, each on a display and in a process of its own: each screen's first
// block of rounds once, the first half of the screens on the small screen
// and the second half on the large one, and the run in each state. The
// whole stress, all rounds of a screen in one process and then the run in
// every state, runs with KV_WINDOW_STRESS set (`ctest -L stress`).
struct Stint {
    QSize screen;
    int firstRound = 0;
    int endRound = 0;
    QList<Qt::WindowState> runStates;
};
constexpr int kRounds = 200;
constexpr int kRoundsPerBlock = 10;   // a screen is shown for each block

QList<Stint> stints()
{
    QList<Stint> all;
    const QList<Qt::WindowState> states{Qt::WindowMaximized, Qt::WindowFullScreen, Qt::WindowNoState};
    const QList<QSize> sizes{QSize(1366, 768), QSize(1920, 1080)};
    const int screens = int(Screens::keyOrder().size());
    const int screensPerSize = int((screens + sizes.size() - 1) / sizes.size());
    for (int s = 0; s < sizes.size(); ++s) {
        const QSize screen = sizes[s];
        if (qEnvironmentVariableIsSet("KV_WINDOW_STRESS")) {
            all << Stint{screen, 0, kRounds, states};
            continue;
        }
        const int firstBlock = s * screensPerSize;
        const int endBlock = std::min(firstBlock + screensPerSize, screens);
        for (int block = firstBlock; block < endBlock; ++block)
            all << Stint{screen, block * kRoundsPerBlock, (block + 1) * kRoundsPerBlock, {}};
        for (const Qt::WindowState state : states)
            all << Stint{screen, 0, 0, {state}};
    }
    return all;
}

std::string stintName(const testing::TestParamInfo<Stint>& info)
{
    const Stint& s = info.param;
    std::string name = std::to_string(s.screen.width()) + "x" + std::to_string(s.screen.height());
    if (s.endRound > s.firstRound)
        name += "_rounds" + std::to_string(s.firstRound) + "to" + std::to_string(s.endRound - 1);
    if (s.runStates.size() > 1)
        name += "_runs";
    else if (!s.runStates.isEmpty())
        name += s.runStates[0] == Qt::WindowMaximized    ? "_runMaximised"
                : s.runStates[0] == Qt::WindowFullScreen ? "_runFullScreen"
                                                         : "_runNormal";
    return name;
}

class WindowSurvives : public kvtest::MainWindowTest, public testing::WithParamInterface<Stint> {};

// Whether a picture has content in each of its quarters (a blank or half
// drawn picture has a quarter of one or two colours).
bool drawnInEveryQuarter(const QImage& picture)
{
    const int w = picture.width() / 2;
    const int h = picture.height() / 2;
    for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)}) {
        QSet<QRgb> colours;
        for (int y = corner.y(); y < corner.y() + h; y += 7)
            for (int x = corner.x(); x < corner.x() + w; x += 7)
                colours.insert(picture.pixel(x, y));
        if (colours.size() < 8)
            return false;
    }
    return true;
}

TEST_P(WindowSurvives, ResizingMaximisingAndTheRun)
{
    const Stint& stint = GetParam();
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")) {
        // Each screen a display of its own: the window manager maximises
        // to the screen the window is on.
        kvtest::DisplayWithWindowManager x({stint.screen});
        if (x.missing())
            GTEST_SKIP() << x.whyNot().toStdString();
        ASSERT_TRUE(x.ok()) << x.whyNot().toStdString();
        // The whole stress is a labelled run of its own with its own limit.
        const bool whole = stint.endRound - stint.firstRound == kRounds;
        kvtest::rerunInChild({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.display()}}, whole ? 1'200'000 : 240'000);
        return;
    }
    open();
    ASSERT_TRUE(kvtest::fittedToScreen(win));
    DemoDataService::shared().setDemoModeType(QStringLiteral("silicon"));
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QList<int> tabs = Screens::keyOrder();
    for (QScreen* screen : screens) {
        if (stint.endRound <= stint.firstRound)
            break;
        SCOPED_TRACE(screen->name().toStdString());
        const QRect available = screen->availableGeometry();
        win->showNormal();
        ASSERT_TRUE(kvtest::waitUntil([&] { return !(win->windowStates() & Qt::WindowMaximized); }));
        win->setFramePosition(available.topLeft());
        ASSERT_TRUE(kvtest::waitUntil([&] { return win->screen() == screen; }, 10'000));
        const QSize least = win->minimumSize();
        const QSize most = available.size().shrunkBy(win->frameMargins()).expandedTo(least);
        for (int round = stint.firstRound; round < stint.endRound; ++round) {
            SCOPED_TRACE(round);
            if (round % kRoundsPerBlock == 0)
                content->setProperty("selectedTab", tabs[(round / kRoundsPerBlock) % tabs.size()]);
            // Sizes from the least to the most the screen takes, in steps.
            const QSize size(least.width() + (most.width() - least.width()) * (round % 7) / 6,
                             least.height() + (most.height() - least.height()) * (round % 5) / 4);
            win->resize(size);
            const auto laidOutAt = [&](QSize s) { return win->size() == s && win->contentItem()->size() == QSizeF(s); };
            ASSERT_TRUE(kvtest::waitUntil([&] { return laidOutAt(size); }, 10'000))
                << "asked " << str(size) << ", has " << str(win->size());
            win->showMaximized();
            ASSERT_TRUE(kvtest::waitUntil(
                [&] { return (win->windowStates() & Qt::WindowMaximized) && win->size() != size && laidOutAt(win->size()); },
                10'000));
            win->showNormal();
            ASSERT_TRUE(kvtest::waitUntil(
                [&] { return !(win->windowStates() & Qt::WindowMaximized) && laidOutAt(size); }, 10'000))
                << "asked " << str(size) << ", has " << str(win->size());
        }
    }

    if (stint.runStates.isEmpty())
        return;
    // The run, over a setup row and two screens.
    ScreenshotService& service = ScreenshotService::shared();
    service.deselectAll();
    const QList<ScreenshotTarget>& targets = service.targets();
    QStringList names;
    for (int i = 0; i < targets.size(); ++i) {
        if (targets[i].id == "setup_permissions" || targets[i].id == "dashboard" || targets[i].id == "bigfiles") {
            service.setTargetEnabled(i, true);
            names << targets[i].filename;
        }
    }
    ASSERT_EQ(names.size(), 3);
    MarketingRun& run = MarketingRun::shared();
    run.setWaitScale(0.05);
    QList<QSizeF> laidOut;
    QObject::connect(&service, &ScreenshotService::isGrabbingChanged, win, [&] {
        if (!service.isGrabbing())
            laidOut << win->contentItem()->size();
    });
    const QDir folder(service.marketingFolderPath());
    for (const Qt::WindowState state : stint.runStates) {
        SCOPED_TRACE(int(state));
        QScreen* screen = win->screen();
        const QSize normal = win->minimumSize().expandedTo(QSize(1280, 700));
        win->setWindowStates(state);
        const QRect asked(screen->availableGeometry().topLeft() + QPoint(20, 40), normal);
        if (state == Qt::WindowNoState)
            win->setGeometry(asked);
        // Until the window manager's size for the state has landed and been laid out.
        const auto landed = [&] {
            switch (state) {
            case Qt::WindowMaximized:
                return win->frameGeometry().size() == screen->availableGeometry().size();
            case Qt::WindowFullScreen:
                return win->geometry() == screen->geometry();
            default:
                // The place as well as the size: the window manager may
                // answer the resize before the move, and the place taken
                // as "before" would then be the old one.
                return win->geometry() == asked;
            }
        };
        ASSERT_TRUE(kvtest::waitUntil(
            [&] {
                return win->windowStates() == state && landed() && win->contentItem()->size() == QSizeF(win->size());
            },
            10'000))
            << str(win->frameGeometry()) << " in " << str(screen->availableGeometry());
        const QRect before = win->geometry();
        laidOut.clear();
        ASSERT_TRUE(run.start(content));
        ASSERT_TRUE(kvtest::waitUntil([&] { return !run.isRunning(); }, 120'000));
        EXPECT_EQ(laidOut, QList<QSizeF>(names.size(), QSizeF(ScreenshotService::kRunWindowSize)));
        for (const QString& name : names) {
            const QImage picture(folder.filePath(name + ".png"));
            EXPECT_EQ(picture.size(), QSize(5760, 3240)) << name.toStdString();
            EXPECT_TRUE(!picture.isNull() && drawnInEveryQuarter(picture)) << name.toStdString() << " is not whole";
        }
        // A maximised or full-screen window is where the window manager puts
        // it: X11 reports its place in the frame's or the screen's coordinates
        // depending on which event came last, so only its size is compared.
        // A normal window is back at its own place.
        EXPECT_TRUE(kvtest::waitUntil([&] {
            return win->windowStates() == state &&
                   (state == Qt::WindowNoState ? win->geometry() == before : win->size() == before.size());
        })) << str(win->geometry()) << " after the run, " << str(before) << " before";
    }
    run.setWaitScale(1.0);
    service.setTargets(ScreenshotTarget::allTargets());
}

INSTANTIATE_TEST_SUITE_P(Each, WindowSurvives, testing::ValuesIn(stints()), stintName);

} // namespace
