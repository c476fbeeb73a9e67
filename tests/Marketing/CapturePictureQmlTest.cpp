#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Hygiene/RavaVozuvService.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "ImportantItems/FakeAuthenticator.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Marketing/ScreenshotService.h"
#include "Marketing/WindowGrab.h"
#include "Models/Screens.h"
#include "Performance/PerformanceViewModel.h"
#include "Platform/NotificationCenter.h"
#include "Services/SystemSpecsService.h"
#include "support/DisplayWithWindowManager.h"
#include "support/QmlTestSupport.h"

#include <QCoreApplication>
#include <csignal>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickView>
#include <QQmlExpression>
#include <QQuickItem>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The picture ScreenshotService takes of `window` at `points`, once the
// capture has finished and the window is back.
QImage capture(QQuickWindow* window, QSize points = {})
{
    auto result = std::make_shared<std::optional<QImage>>();
    ScreenshotService::shared().grabWindow(window, points, [result](const QImage& picture) { *result = picture; });
    EXPECT_TRUE(kvtest::waitUntil([&] { return result->has_value(); }, 30'000)) << "the capture never finished";
    return result->value_or(QImage());
}

using kvtest::DisplayWithWindowManager;
using kvtest::rerunInChild;

class CapturePicture : public kvtest::MainWindowTest {
protected:
    // Under a window manager: the window at its first size, the least it
    // takes on this screen, then maximised. `normal` is that first size.
    void openAtItsFirstSize(QSize& first)
    {
        open();
        ASSERT_TRUE(kvtest::fittedToScreen(win));
        first = win->minimumSize();
        win->showNormal();
        win->setGeometry(QRect(QPoint(43, 27), first));
        ASSERT_TRUE(kvtest::waitUntil([&] { return win->size() == first && win->contentItem()->size() == QSizeF(first); }));
    }
    void openMaximisedFromItsFirstSize(QSize& normal)
    {
        ASSERT_NO_FATAL_FAILURE(openAtItsFirstSize(normal));
        win->showMaximized();
        ASSERT_TRUE(kvtest::waitUntil([&] { return win->size() != normal; })) << "the window manager maximises";
    }
    // Runs the test again under Xvfb and a window manager of its own, whose
    // process id the child finds in KV_TEST_WM_PID (to stop and resume it).
    void rerunWithAWindowManagerToStop()
    {
        DisplayWithWindowManager x;
        if (x.missing())
            GTEST_SKIP() << x.whyNot().toStdString();
        ASSERT_TRUE(x.ok()) << x.whyNot().toStdString();
        rerunInChild({{"QT_QPA_PLATFORM", "xcb"},
                      {"DISPLAY", x.display()},
                      {"KV_TEST_WM_PID", QString::number(x.windowManagerPid())}});
    }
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
    const double dpr = quickWindow()->devicePixelRatio();
    // The face in the accent blue, whatever the edge's smoothing does to it.
    const auto onFace = [](QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 90; };
    // A point of the button's face beside its glyph, once a frame draws the
    // face there (the button laid out in its place).
    QPointF centre;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2 - 17)) * dpr;
        const QImage frame = quickWindow()->grabWindow();
        return frame.rect().contains(centre.toPoint()) && onFace(frame.pixel(centre.toPoint()));
    })) << "the button is where the test looks";

    const QImage picture = capture(quickWindow());
    ASSERT_FALSE(picture.isNull());
    EXPECT_FALSE(onFace(picture.pixel(centre.toPoint()))) << "the button is in the picture";
    EXPECT_TRUE(kvtest::waitUntil([&] { return button->opacity() == 1.0 && button->isEnabled(); }));
}

// The swipe review's own camera button is not in a picture taken of the
// window on that screen either, and is back afterwards.
TEST_F(CapturePicture, TheSwipeReviewsCaptureButtonIsNotInItsPicture)
{
    load();
    content->setProperty("selectedTab", 11);
    kvtest::drainEvents();
    QQuickItem* button = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (button = find<QQuickItem>("flickdeckCaptureButton")) && button->isVisible(); }));
    ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    const double dpr = quickWindow()->devicePixelRatio();
    const QRect face = QRectF(button->mapToScene(QPointF(0, 0)) * dpr, button->size() * dpr).toAlignedRect();
    // The light strokes of its glyph on the dark disc.
    const auto glyphPixels = [&](const QImage& image) {
        int n = 0;
        for (int y = face.top(); y <= face.bottom(); ++y)
            for (int x = face.left(); x <= face.right(); ++x)
                n += qGray(image.pixel(x, y)) > 110;
        return n;
    };
    ASSERT_GT(glyphPixels(quickWindow()->grabWindow()), 10) << "the button is where the test looks";
    const QImage picture = capture(quickWindow());
    ASSERT_FALSE(picture.isNull());
    kvtest::saveShot(picture, "swipe-review-capture");
    EXPECT_EQ(glyphPixels(picture), 0) << "the button is in the picture";
    EXPECT_TRUE(kvtest::waitUntil([&] { return button->opacity() == 1.0; }));
}

// What the kit's camera button lies over or crowds on the shown screens:
// each shown, enabled control (a button, a field, a Tab stop other than a
// scrolling list, whose rows count) and, with `texts`, each text's glyphs,
// whose part in sight, inside every view that clips it, comes within 8
// points of the button's face (which grows by a tenth under the pointer).
QStringList coveredBy(QQuickItem* button, QQuickItem* root, bool texts)
{
    const QRectF face = button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).adjusted(-8, -8, 8, 8);
    QStringList under;
    std::function<void(QQuickItem*, QRectF)> walk = [&](QQuickItem* item, QRectF seen) {
        if (!item->isVisible() || item->opacity() <= 0 || item == button)
            return;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool control = item->isEnabled()
                             && (item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput")
                                 || item->inherits("QQuickTextEdit")
                                 || (item->activeFocusOnTab() && !item->inherits("QQuickFlickable")));
        if (control && box.intersected(seen).intersects(face))
            under << QStringLiteral("%1 \"%2\"").arg(item->objectName(), item->property("text").toString());
        const QString words = item->property("text").toString();
        if (texts && item->inherits("QQuickText") && !words.trimmed().isEmpty()) {
            if (item->mapRectToScene(kvtest::glyphBox(item)).intersected(seen).intersects(face))
                under << QStringLiteral("text \"%1\"").arg(words);
        }
        if (item->clip())
            seen = seen.intersected(box);
        for (QQuickItem* child : item->childItems())
            walk(child, seen);
    };
    walk(root, QRectF(QPointF(0, 0), root->window()->size()));
    return under;
}

// Scrolls every list and scroller shown below `root` to its foot (or, not
// `down`, its top), as far as the wheel goes, outer ones first; lists that
// build their rows as they come into sight grow meanwhile, so this goes on
// until none moves, and then until the screen is still with none to move
// (what a screen shows may still grow as its data comes in). False when
// they never come to rest.
bool scrollEverything(QQuickWindow* window, QQuickItem* root, bool down)
{
    for (int round = 0; round < 20; ++round) {
        bool moved = false;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickFlickable")) {
                const qreal height = item->height();
                const qreal end = item->property("originY").toReal() + item->property("contentHeight").toReal()
                                  + item->property("bottomMargin").toReal() - height;
                const qreal start = item->property("originY").toReal() - item->property("topMargin").toReal();
                const qreal to = down ? std::max(start, end) : start;
                if (std::abs(item->property("contentY").toReal() - to) > 0.5) {
                    item->setProperty("contentY", to);
                    moved = true;
                }
            }
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(root);
        if (!moved && kvtest::waitForStill(root)) {
            // Still at the ends once the screen rests.
            moved = false;
            walk(root);
            if (!moved)
                return true;
        }
        if (!kvtest::waitForFrame(window))
            return false;
    }
    return false;
}

// The window at one of the two sizes the screens are checked at, with the
// kit's camera button on, over a few screens in turn (a window for each
// few: building one costs about as much as looking at two screens), each
// in the user's own data and the demo's.
struct CornerCase {
    std::vector<int> tabs;
    bool large;   // 1920 × 1080 at 150 %, else 1366 × 768 at 100 %
};

class CaptureButtonCorner : public CapturePicture, public testing::WithParamInterface<CornerCase> {
protected:
    QQuickItem* button = nullptr;
    QStringList problems;

    // Opens the window at the case's size with the kit on; false when the
    // test runs again in a process of its own at 150 % instead.
    bool openAtTheCaseSize()
    {
        if (GetParam().large && !qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
            rerunInChild({{"QT_SCALE_FACTOR", "1.5"}});
            return false;
        }
        open();
        win->resize(GetParam().large ? QSize(1280, 720) : QSize(1366, 768));
        PrivacyScreenshotKit::shared().setEnabled(true);
        button = find<QQuickItem>("inAppCaptureButton");
        EXPECT_TRUE(button);
        return button != nullptr;
    }
    // What the button covers on the screen as it is and with everything
    // scrolled down to its lowest rows: neither a control nor a text.
    void look(const QString& where)
    {
        auto* screen = find<QQuickItem>("screenLoader");
        ASSERT_TRUE(screen);
        // The performance screen samples the machine every second; its
        // sampling stops, so that what it shows comes to rest at any load.
        for (auto* sampling : screen->findChildren<PerformanceViewModel*>())
            sampling->setActive(false);
        ASSERT_TRUE(kvtest::waitForStill(screen)) << where.toStdString();
        ASSERT_TRUE(button->isVisible()) << where.toStdString();
        kvtest::saveShot(win, "corner-" + where);
        for (const QString& c : coveredBy(button, win->contentItem(), true))
            problems << where + ": " + c;
        ASSERT_TRUE(scrollEverything(win, win->contentItem(), true)) << where.toStdString();
        kvtest::saveShot(win, "corner-" + where + "-scrolled");
        for (const QString& c : coveredBy(button, win->contentItem(), true))
            problems << where + " scrolled down: " + c;
        ASSERT_TRUE(scrollEverything(win, win->contentItem(), false)) << where.toStdString();
    }
    void showTab(int tab)
    {
        content->setProperty("selectedTab", tab);
        kvtest::drainEvents();
    }
    // Opens a sheet of the window by the root view's flag `shownBy`: the
    // button is out of sight while it is open, and back once it closes.
    void lookUnder(const char* shownBy, const char* sheetName)
    {
        content->setProperty(shownBy, true);
        QObject* sheet = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] { return (sheet = find(sheetName)) && sheet->property("opened").toBool(); }))
            << sheetName;
        ASSERT_TRUE(kvtest::waitForStill(sheet)) << sheetName;
        kvtest::saveShot(win, QStringLiteral("corner-under-%1").arg(sheetName));
        if (button->isVisible())
            problems << QStringLiteral("over the open %1").arg(sheetName);
        content->setProperty(shownBy, false);
        ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet->property("visible").toBool(); })) << sheetName;
        EXPECT_TRUE(kvtest::waitUntil([&] { return button->isVisible(); })) << "back after " << sheetName;
    }
    // Looks at the screen of `tab` in both data.
    void lookAt(int tab);
    // Looks at what the screen of `tab` shows after its own step (a scan, a
    // choice), where it has one.
    void lookAfterItsStep(int tab);
};

// With the kit on, its camera button covers no control and no text of any
// screen, in the user's own data or the demo's, at the top of each screen's
// lists or with its lowest rows scrolled into the corner (a breakdown row's
// share, the last drive card's button); nor System Junk's bottom bar after
// a scan, nor the buttons of the duplicate groups found, nor the finder's
// Open and file manager buttons; and it is not drawn over the window's
// sheets and alerts.
TEST_P(CaptureButtonCorner, CoversNoControlAndLeavesTheLowestRowsInSight)
{
    home.writeFile("Documents/passport notes.txt", QByteArray("passport number and renewal date"));
    if (!openAtTheCaseSize())
        return;
    for (const int tab : GetParam().tabs)
        ASSERT_NO_FATAL_FAILURE(lookAt(tab));
    for (const int tab : GetParam().tabs)
        ASSERT_NO_FATAL_FAILURE(lookAfterItsStep(tab));
    if (GetParam().tabs.front() == 0) {
        ASSERT_NO_FATAL_FAILURE(lookUnder("showSettings", "settingsSheet"));
        ASSERT_NO_FATAL_FAILURE(lookUnder("showEmptyTrashConfirm", "emptyTrashAlert"));
    }
    EXPECT_EQ(problems, QStringList());
}

void CaptureButtonCorner::lookAt(int tab)
{
    for (const char* demo : {"off", "silicon"}) {
        DemoDataService::shared().setDemoModeType(demo);
        showTab(tab);
        ASSERT_NO_FATAL_FAILURE(look(QStringLiteral("%1-%2").arg(Screens::forTab(tab).name, demo)));
        // Away and back, so that the screen is built anew on the next data.
        showTab(tab == 0 ? 2 : 0);
    }
}

void CaptureButtonCorner::lookAfterItsStep(int tab)
{
    if (tab == 1) {
        // System Junk with the demo's results: its bar with Clean at the foot.
        DemoDataService::shared().setDemoModeType("silicon");
        showTab(1);
        QMetaObject::invokeMethod(find("startScanButton"), "clicked");
        ASSERT_TRUE(kvtest::waitUntil([&] { return find("cleanupResultList") && find<QQuickItem>("cleanupResultList")->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(look("junk-results"));
        DemoDataService::shared().setDemoModeType("off");
    }
    if (tab == 4) {
        // Duplicates with more groups found in the home than the window
        // shows, each card's buttons at its foot.
        for (int group = 0; group < 12; ++group)
            for (const char* copy : {"a", "b"})
                home.writeFile(QStringLiteral("Copies/%1/%2.bin").arg(group).arg(copy), 1'100'000, char('a' + group));
        DemoDataService::shared().setDemoModeType("off");
        showTab(4);
        // After the scan the screen may have started on the home it was shown.
        ASSERT_TRUE(kvtest::waitUntil([&] { return find("findDuplicatesButton")->property("enabled").toBool(); }));
        kvtest::press(find("findDuplicatesButton"), "findDuplicatesButton");
        ASSERT_TRUE(kvtest::waitUntil([&] { return find("duplicateGroupCard") != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(look("duplicates-found"));
    }
    if (tab == 13) {
        // The finder with a file chosen: the pane's buttons at its foot.
        DemoDataService::shared().setDemoModeType("off");
        showTab(13);
        auto* finder = find<QQuickItem>("importantItemsView");
        ASSERT_TRUE(finder);
        auto* vm = finder->property("viewModel").value<ImportantItemsViewModel*>();
        ASSERT_TRUE(vm);
        auto auth = std::make_shared<kvtest::FakeAuthenticator>();
        vm->setAuthenticator(auth);
        vm->setDriveSource([] { return QList<FinderDrive>{{"Macintosh HD", "/", true, 500'000'000'000}}; });
        vm->drives()->discoverDrives();
        click("vaultConfirmButton");
        ASSERT_TRUE(kvtest::waitUntil([&] { return find("ownerPasswordPrompt") && find("ownerPasswordPrompt")->property("opened").toBool(); }));
        find<QQuickItem>("ownerPasswordField")->forceActiveFocus();
        QTest::keyClick(win, Qt::Key_P);
        QTest::keyClick(win, Qt::Key_W);
        click("ownerPasswordOK");
        ASSERT_TRUE(kvtest::waitUntil([&] { return vm->vault()->hasCryptoConsent(); }));
        click("scanNowButton");
        ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }));
        ASSERT_TRUE(kvtest::waitForTextsAtRest(win->contentItem()));
        QQuickItem* row = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] {
            for (QQuickItem* t : kvtest::visibleTexts(win->contentItem()))
                if (t->objectName() == "rowName" && t->property("text") == "passport notes.txt")
                    row = t;
            return row != nullptr;
        }));
        QTest::mouseClick(win, Qt::LeftButton, {}, row->mapToScene(QPointF(5, row->height() / 2)).toPoint());
        ASSERT_TRUE(kvtest::waitUntil([&] { return find("finderButton") && find<QQuickItem>("finderButton")->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(look("finder-pane"));
        RavaVozuvService::shared().reset();
    }
}

std::vector<CornerCase> cornerCases()
{
    std::vector<CornerCase> cases;
    for (const bool large : {false, true})
        for (const std::vector<int>& tabs : std::vector<std::vector<int>>{{0, 1, 2}, {4, 5, 6}, {7, 8, 9, 10}, {12, 13, 14}})
            cases.push_back({tabs, large});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Each, CaptureButtonCorner, testing::ValuesIn(cornerCases()),
                         [](const testing::TestParamInfo<CornerCase>& info) {
                             QStringList names;
                             for (const int tab : info.param.tabs)
                                 names << Screens::forTab(tab).name;
                             return (names.join('_') + (info.param.large ? "_1920x1080at150" : "_1366x768")).toStdString();
                         });

// A tooltip left open under the resting pointer is not in a capture, at the
// window's size or at the run's, and does not come back afterwards.
TEST_F(CapturePicture, AnOpenToolTipClosesBeforeTheCapture)
{
    open();
    auto* view = find<QQuickItem>("contentView");
    ASSERT_TRUE(view);
    for (const QSize points : {QSize(), ScreenshotService::kRunWindowSize}) {
        SCOPED_TRACE(points.isValid() ? "at the run's size" : "at the window's size");
        // The shared tooltip, as a row's hover shows it.
        QQmlExpression show(qmlContext(view), view, "ToolTip.show('Drag to copy \u2022 Right-click for more options')");
        show.evaluate();
        ASSERT_FALSE(show.hasError()) << show.error().toString().toStdString();
        ASSERT_TRUE(kvtest::waitUntil([&] { return !WindowGrab::openToolTips(win).isEmpty(); }));
        QQuickItem* tip = WindowGrab::openToolTips(win).first();
        ASSERT_TRUE(kvtest::waitUntil([&] { return tip->opacity() == 1.0; }));
        const QRect area = tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height())).toRect();
        const QImage withTip = win->grabWindow().copy(area);

        bool tipInPicture = true;
        auto seen = QObject::connect(&ScreenshotService::shared(), &ScreenshotService::isGrabbingChanged, win, [&] {
            if (!ScreenshotService::shared().isGrabbing())
                tipInPicture = !WindowGrab::openToolTips(win).isEmpty();
        });
        const QImage picture = capture(win, points);
        QObject::disconnect(seen);
        ASSERT_FALSE(picture.isNull());
        EXPECT_FALSE(tipInPicture);
        EXPECT_TRUE(WindowGrab::openToolTips(win).isEmpty()) << "the tooltip came back";
        if (!points.isValid()) {
            const QImage without = win->grabWindow().copy(area);
            EXPECT_EQ(picture.copy(area), without);
            EXPECT_NE(picture.copy(area), withTip);
        }
    }
}

// A picture the provider answers only when let go: a photo still being made
// when a capture starts.
class HeldPictures : public QQuickAsyncImageProvider {
public:
    class Response : public QQuickImageResponse {
    public:
        QQuickTextureFactory* textureFactory() const override
        {
            return QQuickTextureFactory::textureFactoryForImage(picture);
        }
        QImage picture;
    };
    QQuickImageResponse* requestImageResponse(const QString&, const QSize&) override
    {
        auto* r = new Response;
        held << r;
        return r;
    }
    // On the main thread.
    void letGo()
    {
        for (Response* r : std::exchange(held, {})) {
            r->picture = QImage(40, 40, QImage::Format_RGB32);
            r->picture.fill(Qt::red);
            emit r->finished();
        }
    }
    QList<Response*> held;
};

// A capture started while a picture of the window is still loading shows
// the picture, not the place it is loading in.
TEST(CapturePictureLoading, ACaptureWaitsForThePicturesStillLoading)
{
    QTemporaryDir dir;
    QFile qml(dir.filePath("Held.qml"));
    ASSERT_TRUE(qml.open(QIODevice::WriteOnly));
    qml.write("import QtQuick\nRectangle { width: 200; height: 100; color: 'black'\n"
              "  Image { objectName: 'photo'; anchors.fill: parent; asynchronous: true; cache: false; source: 'image://held/photo' } }\n");
    qml.close();
    QQuickView view;
    auto* pictures = new HeldPictures;
    view.engine()->addImageProvider("held", pictures);
    view.setSource(QUrl::fromLocalFile(qml.fileName()));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QObject* photo = view.rootObject()->findChild<QObject*>("photo");
    ASSERT_TRUE(photo);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !pictures->held.isEmpty(); }));
    ASSERT_EQ(photo->property("status").toInt(), 2);   // Loading

    // The photo is ready only after the capture has started.
    QTimer::singleShot(0, &view, [pictures] { pictures->letGo(); });
    const QImage shot = capture(&view);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(Qt::red));
}

// A window that goes away during its capture ends the capture with no
// picture, and the next capture, of another window, is taken.
TEST_F(CapturePicture, AWindowClosedDuringItsCaptureEndsIt)
{
    ScreenshotService& service = ScreenshotService::shared();
    auto* doomed = new QQuickWindow;
    doomed->resize(300, 200);
    doomed->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(doomed));
    QQuickWindow other;
    other.setColor(Qt::darkCyan);
    other.resize(320, 180);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    // Gone as soon as its capture has started.
    auto started = QObject::connect(&service, &ScreenshotService::isGrabbingChanged, &other, [&] {
        if (service.isGrabbing() && doomed)
            QMetaObject::invokeMethod(&other, [&] { delete std::exchange(doomed, nullptr); }, Qt::QueuedConnection);
    });
    std::optional<QImage> first;
    service.grabWindow(doomed, ScreenshotService::kRunWindowSize, [&](const QImage& picture) { first = picture; });
    const QImage second = capture(&other);
    QObject::disconnect(started);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->isNull());
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(second.size(), QSize(320, 180) * other.devicePixelRatio());
    EXPECT_EQ(QColor(second.pixel(10, 10)), QColor(Qt::darkCyan));
    EXPECT_FALSE(service.isGrabbing());
    EXPECT_EQ(service.grabsInProgress(), 0);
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
        const QImage picture = capture(win, run);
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
        if (x.missing())
            GTEST_SKIP() << x.whyNot().toStdString();
        ASSERT_TRUE(x.ok()) << x.whyNot().toStdString();
        rerunInChild({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.display()}});
        return;
    }
    QSize normal;
    ASSERT_NO_FATAL_FAILURE(openMaximisedFromItsFirstSize(normal));
    // Asked at once, as a second capture may be asked while one runs: each
    // starts from the state the one before put back.
    int pictures = 0;
    for (int picture = 0; picture < 3; ++picture)
        ScreenshotService::shared().grabWindow(win, ScreenshotService::kRunWindowSize, [&](const QImage& image) {
            EXPECT_EQ(image.size(), ScreenshotService::kRunWindowSize * win->devicePixelRatio());
            ++pictures;
        });
    ASSERT_TRUE(kvtest::waitUntil([&] { return pictures == 3; }, 60'000));
    ASSERT_TRUE(kvtest::waitUntil([&] { return win->windowStates() & Qt::WindowMaximized; }));
    win->showNormal();
    EXPECT_TRUE(kvtest::waitUntil([&] { return win->size() == normal; }))
        << win->width() << "x" << win->height();
}

// A busy machine can keep the window manager from answering for seconds.
// The capture waits for it to carry out the change of state rather than
// taking the still maximised geometry for the normal one, which the window
// manager would then keep as the window's normal size.
TEST_F(CapturePicture, AWindowManagerSlowToAnswerStillGivesBackTheNormalSize)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")) {
        rerunWithAWindowManagerToStop();
        return;
    }
    const pid_t wm = pid_t(qEnvironmentVariableIntValue("KV_TEST_WM_PID"));
    ASSERT_GT(wm, 0);
    QSize normal;
    ASSERT_NO_FATAL_FAILURE(openMaximisedFromItsFirstSize(normal));

    // The window manager stalls for longer than a resize is waited for.
    ASSERT_EQ(::kill(wm, SIGSTOP), 0);
    QTimer::singleShot(WindowGrab::kRefusedSettleMs + 1000, [wm] { ::kill(wm, SIGCONT); });
    const QImage picture = capture(win, ScreenshotService::kRunWindowSize);
    ::kill(wm, SIGCONT);
    EXPECT_EQ(picture.size(), ScreenshotService::kRunWindowSize * win->devicePixelRatio());
    ASSERT_TRUE(kvtest::waitUntil([&] { return win->windowStates() & Qt::WindowMaximized && win->size() != normal; }));
    win->showNormal();
    EXPECT_TRUE(kvtest::waitUntil([&] { return win->size() == normal; }))
        << win->width() << "x" << win->height();
}

// The same stall while a normal window is asked for the run's size: a
// window manager that keeps a busy machine waiting longer than a refused
// size is waited for still gives the picture at the run's size.
TEST_F(CapturePicture, AWindowManagerSlowToResizeStillGivesThePictureAtTheRunSize)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")) {
        rerunWithAWindowManagerToStop();
        return;
    }
    const pid_t wm = pid_t(qEnvironmentVariableIntValue("KV_TEST_WM_PID"));
    ASSERT_GT(wm, 0);
    QSize first;
    ASSERT_NO_FATAL_FAILURE(openAtItsFirstSize(first));
    ASSERT_NE(first, ScreenshotService::kRunWindowSize);

    ASSERT_EQ(::kill(wm, SIGSTOP), 0);
    QTimer::singleShot(WindowGrab::kRefusedSettleMs + 1000, [wm] { ::kill(wm, SIGCONT); });
    const QImage picture = capture(win, ScreenshotService::kRunWindowSize);
    ::kill(wm, SIGCONT);
    EXPECT_EQ(picture.size(), ScreenshotService::kRunWindowSize * win->devicePixelRatio());
    EXPECT_TRUE(kvtest::waitUntil([&] { return win->size() == first; })) << win->width() << "x" << win->height();
}

} // namespace
