#include "Demo/DemoDataService.h"
#include "Flickdeck/FlickdeckService.h"
#include "ImportantItems/PreviewFixtures.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Marketing/ScreenshotService.h"
#include "Services/QuickLookPreview.h"
#include "Platform/UserDefaults.h"
#include "support/HeicFixture.h"
#include "support/QmlTestSupport.h"
#include "support/SoundLog.h"
#include "support/TempHome.h"
#include "support/VideoFixture.h"

#include <QDir>
#include <cmath>
#include <QFileInfo>
#include <QSGRendererInterface>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QFont>
#include <QTest>
#include <QWheelEvent>
#include <QAccessible>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kv::FlickdeckService;

class FlickdeckScreen : public kvtest::QmlViewTest {
protected:
    FlickdeckService& svc = FlickdeckService::shared();
    kvtest::SoundLog sounds;  // silences the game

    void SetUp() override
    {
        QmlViewTest::SetUp();
        kv::DemoDataService::shared().setDemoModeType("off");
        svc.reset();
    }
    // The level-complete view over a stand-in service: `kept` files kept and
    // `trashed` trashed in the batch, nothing else.
    QQuickItem* showLevelComplete(int kept, int trashed)
    {
        return QmlViewTest::show(QStringLiteral(R"(FlickdeckLevelCompleteView {
            service: QtObject {
                property int kept: %1
                property int trashed: %2
                property int tetherfolded: 0
                property int sorted: 0
                property real sizeReclaimed: 0
                property bool voiceFeedbackEnabled: false
                function reset() {}
            }
        })").arg(kept).arg(trashed).toUtf8(), QSizeF(1100, 650));
    }
    void TearDown() override
    {
        kv::QuickLookPreview::shared().closePreview();
        QmlViewTest::TearDown();
        svc.reset();
    }
    QQuickItem* show(const QByteArray& qml) { return QmlViewTest::show(qml, QSizeF(1280, 720)); }
    QQuickItem* find(const QString& name) const { return qobject_cast<QQuickItem*>(QmlViewTest::find(name)); }
    QPointF center(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }
    void click(QQuickItem* item) { QTest::mouseClick(&window, Qt::LeftButton, {}, center(item).toPoint()); }
    void load(const QStringList& paths)
    {
        bool done = false;
        svc.loadManualQueue(paths, [&] { done = true; });
        ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    }
    bool hasActiveFocus(const QString& name)
    {
        QQuickItem* item = find(name);
        return item && item->hasActiveFocus();
    }
    // Tabs through the screen until `name` has the keyboard focus.
    bool tabTo(const QString& name)
    {
        for (int i = 0; i < 40 && !hasActiveFocus(name); ++i)
            QTest::keyClick(&window, Qt::Key_Tab);
        return hasActiveFocus(name);
    }
};

// How sharp the picture in `rect` is: the largest step between neighbouring
// pixels over the range of brightness there. Dimming keeps it, blurring
// lowers it.
double sharpness(const QImage& image, const QRect& rect)
{
    int lo = 255, hi = 0, step = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int g = qGray(image.pixel(x, y));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
            if (x > rect.left())
                step = std::max(step, std::abs(g - qGray(image.pixel(x - 1, y))));
            if (y > rect.top())
                step = std::max(step, std::abs(g - qGray(image.pixel(x, y - 1))));
        }
    return hi > lo ? double(step) / (hi - lo) : 0;
}

TEST_F(FlickdeckScreen, KeysDragUndoAndCelebration)
{
    const QString a = home.writeFile("Review/a.jpg", 300000);
    const QString b = home.writeFile("Review/b.pdf", 200000);
    load({a, b});
    QQuickItem* screen = show("FlickdeckView {}");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(find("topCard"));
    EXPECT_TRUE(find("focusPrompt")->isVisible());

    // Before the keyboard is armed the arrows do nothing.
    QTest::keyClick(&window, Qt::Key_Left);
    QTest::qWait(400);   // proves that nothing happens: no swipe may start
    EXPECT_EQ(svc.queueCount(), 2);
    click(find("focusPrompt"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find("focusPrompt")->isVisible(); }));
    QTest::keyClick(&window, Qt::Key_Left);
    ASSERT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == 1; }));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(svc.lastActionFeedback(), "Moved to Trash");
    kvtest::saveShot(window.grabWindow(), "flickdeck-after-trash");

    // Undo through the header puts the file back in its folder.
    click(find("undoButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == 2; }));
    EXPECT_TRUE(QFileInfo::exists(a));

    // A drag to the right keeps the top card.
    QQuickItem* card = find("topCard");
    const QPoint from = center(card).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(&window, from + QPoint(i * 15, 0));
        ASSERT_TRUE(kvtest::waitForFrame(&window));
    }
    EXPECT_EQ(qobject_cast<QQuickItem*>(kvtest::findByName(card, "stampText"))->property("text").toString(), "KEEP");
    kvtest::saveShot(window.grabWindow(), "flickdeck-drag-keep");
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from + QPoint(150, 0));
    ASSERT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == 1; }));
    EXPECT_EQ(svc.kept(), 1);
    EXPECT_TRUE(QFileInfo::exists(a));

    // The last card ends the batch with the celebration, which closes.
    QTest::keyClick(&window, Qt::Key_Right);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("levelCompleteOverlay") && find("levelCompleteOverlay")->isVisible(); }));
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("victoryTitle") != nullptr; }));
    EXPECT_EQ(find("victoryTitle")->property("text").toString(), "Verification Complete!");
    kvtest::saveShot(window.grabWindow(), "flickdeck-level-complete");
    click(find("victoryDoneButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find("levelCompleteOverlay")->isVisible(); }));
    EXPECT_TRUE(find("allCaughtUp")->isVisible());
    EXPECT_EQ(svc.kept(), 0);
    // The reviewed files can be scanned again, offered in small print below
    // "Scan Downloads".
    QQuickItem* rescan = find("rescanReviewedButton");
    ASSERT_TRUE(rescan);
    EXPECT_TRUE(rescan->isVisible());
    EXPECT_EQ(rescan->property("font").value<QFont>().pixelSize(), 10);
    EXPECT_LT(rescan->property("font").value<QFont>().pixelSize(),
              find("scanDownloadsButton")->property("font").value<QFont>().pixelSize());
}

// "Scan Downloads" pressed from the keyboard: its panel goes while the scan
// runs, and the keyboard goes on at the first card, not past the cards.
TEST_F(FlickdeckScreen, AScanFromTheKeyboardHandsTheFocusToTheFirstCard)
{
    home.writeFile("Downloads/big.jpg", 300000);
    QQuickItem* screen = show("FlickdeckView {}");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(find("allCaughtUp")->isVisible());
    ASSERT_TRUE(tabTo("scanDownloadsButton"));
    QTest::keyClick(&window, Qt::Key_Space);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("topCard") != nullptr; }));
    EXPECT_TRUE(hasActiveFocus("topCard"));
    EXPECT_TRUE(qobject_cast<QQuickItem*>(kvtest::findByName(find("topCard"), "focusRing"))->isVisible());
    EXPECT_EQ(find("topCard")->property("file").toMap().value("name").toString(), "big.jpg");
    // A batch loaded while the keyboard is elsewhere leaves it there.
    find("peekButton")->forceActiveFocus(Qt::TabFocusReason);
    load({home.writeFile("Review/a.jpg", 300000), home.writeFile("Review/b.jpg", 200000)});
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("topCard") && find("topCard")->property("file").toMap().value("name") == "a.jpg"; }));
    EXPECT_TRUE(hasActiveFocus("peekButton"));
    // A decided card that had the keyboard hands it to the next one.
    find("topCard")->forceActiveFocus(Qt::TabFocusReason);
    svc.performAction(kv::FlickdeckAction::keep, svc.queue().first());
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("topCard") && find("topCard")->property("file").toMap().value("name") == "b.jpg"; }));
    EXPECT_TRUE(hasActiveFocus("topCard"));
}

TEST_F(FlickdeckScreen, JoystickTestViewAnswersTheArrowKeys)
{
    QQuickItem* view = QmlViewTest::show("DebugJoystickView {}", QSizeF(1280, 960));
    ASSERT_TRUE(view);
    // No click first: the keys reach it wherever the focus is.
    find("leftHandSwitch")->forceActiveFocus();
    // With room enough, the data panel lies below the box.
    QQuickItem* box = find("joystickTestBox");
    EXPECT_GE(find("physicsDataPanel")->mapToScene({0, 0}).y(), box->mapToScene({0, box->height()}).y());
    for (int i = 0; i < 9; ++i)
        QTest::keyPress(&window, Qt::Key_Right);
    EXPECT_EQ(find("translationXText")->property("text").toString(), "Translation X: 170");
    QTest::keyPress(&window, Qt::Key_Up);
    EXPECT_EQ(find("translationYText")->property("text").toString(), "Translation Y: -20");
    kvtest::saveShot(window.grabWindow(), "flickdeck-joystick-test");
    QTest::keyRelease(&window, Qt::Key_Right);
    EXPECT_EQ(find("translationXText")->property("text").toString(), "Translation X: 0");
    EXPECT_EQ(find("translationYText")->property("text").toString(), "Translation Y: -20");
    EXPECT_EQ(find("lastActionText")->property("text").toString(), "Last Action: None");

    // Dragging the stick 80 points left and letting go reports trash.
    QQuickItem* grab = find("joystickGrabArea");
    const QPoint from = center(grab).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 8; ++i) {
        QTest::mouseMove(&window, from - QPoint(i * 10 * 1, 0));
        ASSERT_TRUE(kvtest::waitForFrame(&window));
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from - QPoint(80, 0));
    EXPECT_TRUE(kvtest::waitUntil([&] { return find("lastActionText")->property("text").toString() == "Last Action: trash"; }));

    // Another key passes on; once the view is hidden the arrows are its no more.
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(find("leftHandSwitch")->property("checked").toBool());
    view->setVisible(false);
    QTest::keyPress(&window, Qt::Key_Down);
    EXPECT_EQ(find("translationYText")->property("text").toString(), "Translation Y: 0");
}

TEST_F(FlickdeckScreen, CaptureAndEditTakesTheWindowThroughThePrivacyKit)
{
    auto& kit = kv::PrivacyScreenshotKit::shared();
    kit.configureForApp();
    kit.capture().setDelayScale(0.2);
    window.setObjectName("mainWindow");
    load({home.writeFile("Review/a.jpg", 300000)});
    QQuickItem* screen = show("FlickdeckView { screenshotKit: PrivacyScreenshotKit; screenshotService: ScreenshotService;"
                              " screenshotEditor: Component { ScreenshotEditorView {} } }");
    ASSERT_TRUE(screen);
    EXPECT_TRUE(kit.isFlickdeckActive());
    bool menuShownAtCapture = true;
    QObject::connect(&kit.edit(), &kv::PrivacyKitEdit::capturedImageChanged, screen,
                     [&] { menuShownAtCapture = QmlViewTest::find("flickdeckCaptureMenu")->property("visible").toBool(); });
    const auto captureAndEdit = [&] {
        click(find("flickdeckCaptureButton"));
        ASSERT_TRUE(kvtest::waitUntil([&] { return QmlViewTest::find("flickdeckCaptureMenu")->property("opened").toBool(); }));
        ASSERT_TRUE(kvtest::waitForFrame(&window));  // the menu is placed after its first frame
        click(find("captureAndEditItem"));
    };

    // First use: the privacy notice, and nothing taken yet.
    captureAndEdit();
    ASSERT_TRUE(kvtest::waitUntil([&] { return kit.capture().showPrivacyNotice(); }));
    QTest::qWait(200);   // proves that nothing happens: no picture may be taken behind the notice
    EXPECT_FALSE(kit.edit().hasImage());
    EXPECT_FALSE(kit.isEditorOpen());

    // Continuing takes the window, without the menu, and opens the editor in the screen's sheet.
    kit.capture().acknowledgePrivacyNotice(true);
    ASSERT_TRUE(kvtest::waitUntil([&] { return kit.isEditorOpen() && kit.edit().hasImage(); }));
    EXPECT_FALSE(menuShownAtCapture);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("screenshotEditor") && find("screenshotEditor")->isVisible(); }));
    kvtest::saveShot(window.grabWindow(), "flickdeck-capture-editor");
    // Escape closes the sheet, and the kit hears of it.
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !kit.isEditorOpen(); }));

    // The notice is not asked for again.
    captureAndEdit();
    ASSERT_TRUE(kvtest::waitUntil([&] { return kit.isEditorOpen(); }));
    EXPECT_FALSE(kit.capture().showPrivacyNotice());
    kit.discard();
    // Nothing went to the Desktop.
    EXPECT_TRUE(QDir(home.path() + "/Desktop").entryList(QDir::Files).isEmpty());

    screen->setVisible(false);
    EXPECT_FALSE(kit.isFlickdeckActive());
    screen->setVisible(true);
    EXPECT_TRUE(kit.isFlickdeckActive());
}

// A picture file of one colour.
QString writePicture(const kvtest::TempHome& home, const QString& relative, const QColor& color)
{
    const QString path = home.path() + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(path));
    return path;
}

// The mean difference of two pictures over `rect`, 0 to 255.
double meanDifference(const QImage& a, const QImage& b, const QRect& rect)
{
    double sum = 0;
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x, ++n) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))) / 3.0;
        }
    return n ? sum / n : 0;
}

TEST_F(FlickdeckScreen, SpaceOpensThePreviewAndTheSameKeyClosesIt)
{
    const QString a = writePicture(home, "Review/a.png", Qt::red);
    load({a, writePicture(home, "Review/b.png", Qt::green)});
    ASSERT_TRUE(show("FlickdeckView {}"));
    QQmlComponent component(&engine);
    component.setData("import Kestrelvault\nQuickLookWindow {}", QUrl());
    std::unique_ptr<QObject> made(component.create());
    auto* panel = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_TRUE(panel) << component.errorString().toStdString();
    auto& preview = kv::QuickLookPreview::shared();

    QTest::keyClick(&window, Qt::Key_Space);
    ASSERT_TRUE(kvtest::waitUntil([&] { return panel->isVisible(); }));
    EXPECT_EQ(preview.filePath(), a);
    // The preview has the keyboard now: the second Space reaches it.
    ASSERT_TRUE(kvtest::waitUntil([&] { return QGuiApplication::focusWindow() == panel; }));
    QTest::keyClick(panel, Qt::Key_Space);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !panel->isVisible(); }));
    EXPECT_FALSE(preview.isActive());

    // Closed by its title bar instead, it still opens on the next Space.
    window.requestActivate();
    ASSERT_TRUE(kvtest::waitUntil([&] { return QGuiApplication::focusWindow() == &window; }));
    QTest::keyClick(&window, Qt::Key_Space);
    ASSERT_TRUE(kvtest::waitUntil([&] { return panel->isVisible(); }));
    panel->close();
    window.requestActivate();
    ASSERT_TRUE(kvtest::waitUntil([&] { return QGuiApplication::focusWindow() == &window; }));
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(kvtest::waitUntil([&] { return panel->isVisible(); }));
}

TEST_F(FlickdeckScreen, TheCardBehindShowsItsOwnFile)
{
    const QList<QColor> colors = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
    QStringList paths;
    for (int i = 0; i < colors.size(); ++i)
        paths << writePicture(home, QString("Review/%1.png").arg(QChar('a' + i)), colors[i]);
    load(paths);
    ASSERT_TRUE(show("FlickdeckView {}"));
    click(find("focusPrompt"));
    for (int left = 4; left >= 2; --left) {
        QTest::keyClick(&window, Qt::Key_Right);
        ASSERT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == left; }));
    }
    // The file now behind the top card shows under its own name and with its own picture.
    const QString name = svc.nextCard().value("name").toString();
    ASSERT_FALSE(name.isEmpty());
    QQuickItem* behind = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        behind = find("nextCard");
        return behind && kvtest::findByName(behind, "cardName")->property("text").toString() == name;
    }));
    QObject* picture = kvtest::findByName(behind, "previewImage");
    ASSERT_TRUE(picture);
    ASSERT_TRUE(kvtest::waitUntil([&] { return picture->property("status").toInt() == 1; }));
    EXPECT_TRUE(picture->property("source").toUrl().toString().endsWith(name)) << picture->property("source").toUrl().toString().toStdString();
    kvtest::saveShot(window.grabWindow(), "flickdeck-card-behind");
}

// The header's symbols stand as far apart as drawn: 8 points after the close
// symbol plus the row's 8, glyph to glyph; each is still hit in 24 by 24
// around its middle.
TEST_F(FlickdeckScreen, TheHeaderSymbolsAreSpacedAsDrawnAndHitAroundTheirMiddle)
{
    load({writePicture(home, "Review/a.png", Qt::red), writePicture(home, "Review/b.png", Qt::green)});
    ASSERT_TRUE(show("FlickdeckView {}"));
    QQuickItem* close = find("closeWithoutFinishingButton");
    QQuickItem* legend = find("legendButton");
    QQuickItem* gear = find("flickdeckSettingsButton");
    ASSERT_TRUE(close && legend && gear);
    ASSERT_TRUE(kvtest::waitUntil([&] { return close->isVisible(); }));
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const QRectF c = sceneRect(close), l = sceneRect(legend), g = sceneRect(gear);
    EXPECT_NEAR(l.left() - c.right(), 16, 0.5);
    EXPECT_NEAR(g.left() - l.right(), 8, 0.5);

    // On the picture: the last ink of the close symbol to the first of the legend's.
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    const QImage shot = window.grabWindow();
    const double dpr = shot.devicePixelRatio();
    const int y = int(c.center().y() * dpr);
    const int background = qGray(shot.pixel(int((c.right() + 8) * dpr), y));
    const auto ink = [&](int x) { return std::abs(qGray(shot.pixel(x, y)) - background) > 40; };
    int closeInk = -1, legendInk = -1;
    for (int x = int(c.left() * dpr); x < int(l.left() * dpr); ++x)
        if (ink(x))
            closeInk = x;
    for (int x = int(l.right() * dpr); x > int(c.right() * dpr); --x)
        if (ink(x))
            legendInk = x;
    ASSERT_TRUE(closeInk >= 0 && legendInk >= 0);
    EXPECT_NEAR((legendInk - closeInk - 1) / dpr, 16, 1);
    kvtest::saveShot(shot, "flickdeck-header");

    for (QQuickItem* button : {close, legend, gear}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QPointF middle(button->width() / 2, button->height() / 2);
        for (const QPointF away : {QPointF(11.5, 0), QPointF(-11.5, 0), QPointF(0, 11.5), QPointF(0, -11.5)})
            EXPECT_TRUE(button->contains(middle + away));
    }
}

// The top card throws a soft black shadow around it, the card behind a
// tighter one; the focus prompt's keyboard symbol glows blue.
TEST_F(FlickdeckScreen, TheCardsCastShadowsAndThePromptSymbolGlows)
{
    load({writePicture(home, "Review/a.png", Qt::red), writePicture(home, "Review/b.png", Qt::green)});
    ASSERT_TRUE(show("FlickdeckView {}"));
    QQuickItem* top = nullptr;
    QQuickItem* symbol = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (top = find("topCard")) && (symbol = find("focusPromptSymbol")); }));
    QQuickItem* glow = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (glow = qobject_cast<QQuickItem*>(kvtest::findByName(symbol, "symbolGlow"))) && glow->isVisible(); }));
    QImage shot;
    const auto at = [&](QPointF p) { return shot.pixelColor((p * shot.devicePixelRatio()).toPoint()); };
    // Beside the top card's left edge, and half way to the stack's edge.
    const QPointF left = top->mapToScene(QPointF(0, top->height() / 2));
    const QPointF beside = symbol->mapToScene(QPointF(-3, symbol->height() / 2));
    // The canvases paint a frame or two after they are shown.
    kvtest::waitUntil([&] {
        shot = window.grabWindow();
        return at(beside).blue() > at(beside).red() + 15;
    }, 5000);
    const QColor near = at(left - QPointF(2, 0));
    const QColor far = at(QPointF(std::max<qreal>(1, left.x() - 30), left.y()));
    EXPECT_LT(near.lightness() + 1, far.lightness()) << "no shadow beside the card: " << near.name().toStdString() << " against " << far.name().toStdString();
    EXPECT_LE(std::abs(near.red() - near.blue()), 4) << "the shadow is black";
    // Beside the symbol the prompt's dark veil turns blue.
    const QColor glowPixel = at(beside);
    EXPECT_GT(glowPixel.blue(), glowPixel.red() + 15) << glowPixel.name().toStdString();
    kvtest::saveShot(shot, "flickdeck-card-shadows");
}

// A name with a line break stays on the card's one line, the break marked.
TEST_F(FlickdeckScreen, ANameWithALineBreakStaysOnOneLine)
{
    load({writePicture(home, "Review/two\nlines.png", Qt::red)});
    ASSERT_TRUE(show("FlickdeckView {}"));
    QQuickItem* name = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (name = find("cardName")) != nullptr; }));
    EXPECT_EQ(name->property("text").toString(), QString("two⏎lines.png"));
    EXPECT_EQ(name->property("lineCount").toInt(), 1);
}

// A phone's HEIC photo shows itself on its card, not a placeholder.
TEST_F(FlickdeckScreen, AHeicPhotoShowsItsPicture)
{
    REQUIRE_HEIC_ENCODER();
    QDir().mkpath(home.path() + "/Review");
    const QString photo = home.path() + "/Review/IMG_0420.HEIC";
    ASSERT_TRUE(kvtest::writeHeic(photo, kvtest::halfRedHalfBlue()));
    load({photo});
    ASSERT_TRUE(show("FlickdeckView {}"));
    QQuickItem* image = nullptr;
    EXPECT_TRUE(kvtest::waitUntil([&] {
        image = find("previewImage");
        return image && image->property("status").toInt() == 1 && image->implicitWidth() > 1;
    })) << "no picture of the photo";
    ASSERT_TRUE(image);
    EXPECT_EQ(image->implicitWidth() / image->implicitHeight(), 1.5);
}

TEST_F(FlickdeckScreen, APdfPageIsDrawnOnWhitePaper)
{
    const QString pdf = home.path() + "/Review/letter.pdf";
    QDir().mkpath(home.path() + "/Review");
    kvtest::writePdf(pdf, {{"Dear reader,", "this text is black."}});
    load({pdf});
    ASSERT_TRUE(show("FlickdeckView {}"));
    ASSERT_TRUE(kvtest::waitUntil([&] {
        QQuickItem* image = find("previewImage");
        return image && image->property("status").toInt() == 1 && image->implicitWidth() > 1;
    }));
    QQuickItem* image = find("previewImage");
    ASSERT_TRUE(kvtest::waitForStill(image));
    const QImage shot = window.grabWindow();
    kvtest::saveShot(shot, "flickdeck-pdf-card");
    const QRgb corner = shot.pixel(image->mapToScene(QPointF(8, 8)).toPoint());
    EXPECT_TRUE(qRed(corner) > 240 && qGreen(corner) > 240 && qBlue(corner) > 240) << std::hex << corner;
}

TEST_F(FlickdeckScreen, ArchiveCountAndTextIconsKeepClearOfTheCardsEdges)
{
    const QString zip = home.path() + "/Review/photos.zip";
    QDir().mkpath(home.path() + "/Review");
    QStringList entries;
    for (int i = 1; i <= 31; ++i)
        entries << QString("photo_%1.jpg").arg(i, 2, 10, QChar('0'));
    kvtest::writeArchive(zip, "zip", entries);
    const QString md = home.writeFile("Review/notes.md", QByteArray("# Notes\n\nSome words.\n"));
    const QByteArray qml = "Row { spacing: 20\n"
                           "  FlickdeckCardView { objectName: 'zipCard'; width: 560; height: 600; file: ({ path: '" + zip.toUtf8() + "', name: 'photos.zip' }) }\n"
                           "  FlickdeckCardView { objectName: 'mdCard'; width: 560; height: 600; file: ({ path: '" + md.toUtf8() + "', name: 'notes.md' }) }\n"
                           "}";
    ASSERT_TRUE(QmlViewTest::show(qml, QSizeF(1160, 620)));
    const auto sceneRect = [](QObject* o) {
        auto* item = qobject_cast<QQuickItem*>(o);
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    QQuickItem* zipCard = find("zipCard");
    QQuickItem* chip = qobject_cast<QQuickItem*>(kvtest::findByName(zipCard, "archiveCountChip"));
    ASSERT_TRUE(chip);
    ASSERT_TRUE(kvtest::waitUntil([&] { return chip->isVisible(); }));
    EXPECT_EQ(kvtest::findByName(zipCard, "archiveCount")->property("text").toString(), "20 items");
    const QRectF hint = sceneRect(kvtest::findByName(zipCard, "expandHint"));
    ASSERT_FALSE(hint.isEmpty());
    EXPECT_FALSE(sceneRect(chip).intersects(hint)) << "count chip under the expand hint";

    // The twenty rows do not fit: the bar shows, and the wheel brings the
    // last into sight.
    auto* rows = qobject_cast<QQuickItem*>(kvtest::findByName(zipCard, "archiveRows"));
    auto* bar = qobject_cast<QQuickItem*>(kvtest::findByName(zipCard, "archiveScrollBar"));
    ASSERT_TRUE(rows && bar);
    ASSERT_GT(rows->property("contentHeight").toReal(), rows->height() + 1);
    EXPECT_TRUE(bar->isVisible());
    const QRectF listBox = sceneRect(rows);
    const auto moreShown = [&] {
        auto* last = qobject_cast<QQuickItem*>(kvtest::findByName(zipCard, "archiveRow_19"));
        return last && last->isVisible() && listBox.contains(sceneRect(last));
    };
    EXPECT_FALSE(moreShown());
    const QPointF at = listBox.center();
    for (int i = 0; i < 10 && !moreShown(); ++i) {
        QWheelEvent wheel(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &wheel);
    }
    EXPECT_TRUE(moreShown()) << "the last row stays out of sight";

    // A text file has no picture, only its icon: like a page, the icon
    // fills the frame from its head.
    QQuickItem* mdCard = find("mdCard");
    QObject* picture = kvtest::findByName(mdCard, "previewImage");
    ASSERT_TRUE(picture);
    ASSERT_TRUE(kvtest::waitUntil([&] {
        return picture->property("source").toUrl().toString().startsWith("image://fileicon/") && picture->property("status").toInt() == 1;
    }));
    const QRectF icon = sceneRect(picture);
    const QRectF area = sceneRect(kvtest::findByName(mdCard, "flickdeckPreview"));
    EXPECT_TRUE(area.contains(icon));
    EXPECT_EQ(picture->property("fillMode").toInt(), 2);  // PreserveAspectCrop
    EXPECT_EQ(picture->property("verticalAlignment").toInt(), int(Qt::AlignTop));
    // Filled: it covers the frame on both axes.
    const double pw = picture->property("paintedWidth").toDouble(), ph = picture->property("paintedHeight").toDouble();
    EXPECT_TRUE(pw >= icon.width() - 1 && ph >= icon.height() - 1)
        << "painted " << pw << " x " << ph << " in " << icon.width() << " x " << icon.height();
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    kvtest::saveShot(window.grabWindow(), "flickdeck-archive-and-text-cards");
}

// The card gives three quarters of its height to the preview and the next
// 0.15 to the file's rows, with 0.05 free above and below; rows that need
// more than their share run on into the space below, never over the preview
// and never past the card.
TEST_F(FlickdeckScreen, ThePreviewKeepsThreeQuartersOfTheCardAndTheRowsFitBelowIt)
{
    const QString png = writePicture(home, "Review/photo.png", Qt::red);
    const QByteArray file = "path: '" + png.toUtf8() + "', nameText: 'photo.png', folderText: '" + QFileInfo(png).path().toUtf8() +
                            "', sizeText: '10.1 MB', createdText: 'Created: Dec 16, 2026', secondDateText: 'Last Opened: Dec 16, 2026'";
    const QByteArray hint = ", smartHint: '📅 Downloaded 3+ months ago', fileAge: '4 months'";
    const QByteArray longFolder = ", folderText: '" + QByteArray("/home/someone/Downloads").append(QByteArray(3, '/').replace("/", "/a-folder-with-a-rather-long-name")) + "'";
    const QByteArray qml = "Row { spacing: 10\n"
                           "  FlickdeckCardView { objectName: 'plain'; width: 360; height: 580; file: ({" + file + "}) }\n"
                           "  FlickdeckCardView { objectName: 'reason'; width: 360; height: 580; file: ({" + file + ", matchedReason: 'tax'}) }\n"
                           "  FlickdeckCardView { objectName: 'hint'; width: 360; height: 580; file: ({" + file + hint + longFolder + "}) }\n"
                           "}";
    ASSERT_TRUE(QmlViewTest::show(qml, QSizeF(1120, 600)));
    const double h = 580;
    EXPECT_GT(qobject_cast<QQuickItem*>(kvtest::findByName(find("plain"), "cardFolder"))->property("lineCount").toInt(), 0);
    for (const char* name : {"plain", "reason", "hint"}) {
        SCOPED_TRACE(name);
        QQuickItem* card = find(name);
        ASSERT_TRUE(card);
        auto* preview = qobject_cast<QQuickItem*>(kvtest::findByName(card, "cardPreviewArea"));
        auto* info = qobject_cast<QQuickItem*>(kvtest::findByName(card, "cardInfo"));
        ASSERT_TRUE(preview && info);
        const QRectF p = preview->mapRectToItem(card, QRectF(0, 0, preview->width(), preview->height()));
        const QRectF rows = info->mapRectToItem(card, QRectF(0, 0, info->width(), info->height()));
        EXPECT_NEAR(p.top(), 0.05 * h, 0.5);
        EXPECT_NEAR(p.height(), 0.75 * h, 0.5);
        EXPECT_GE(rows.top(), p.bottom());
        EXPECT_LE(rows.bottom(), h - 4);
        if (QByteArray(name) == "plain")
            EXPECT_LE(rows.bottom(), 0.95 * h) << "the rows leave their share";
    }
    kvtest::saveShot(window.grabWindow(), "flickdeck-card-proportions");
}

// An archive's listing lies on the ultra-thin material, which no blur can
// take what lies behind from under the software renderer: there it is
// dense, and nothing behind the card shows through it. No outline runs
// round its edge.
TEST_F(FlickdeckScreen, TheArchiveListingHidesWhatLiesBehind)
{
    const QString zip = home.path() + "/Review/songs.zip";
    QDir().mkpath(home.path() + "/Review");
    kvtest::writeArchive(zip, "zip", {"a.mp3", "b.mp3", "c.mp3"});
    const QByteArray qml = "Rectangle { color: '#0000ff'\n"
                           "  FlickdeckPreview { objectName: 'zipPreview'; x: 20; y: 20; width: 400; height: 400; path: '"
                           + zip.toUtf8() + "' } }";
    ASSERT_TRUE(QmlViewTest::show(qml, QSizeF(440, 440)));
    // The listing is read in the background: its rows come when it is.
    QQuickItem* row = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        row = qobject_cast<QQuickItem*>(kvtest::findByName(find("zipPreview"), "archiveRow_1"));
        return row && row->isVisible();
    }));
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    const QImage shot = window.grabWindow();
    kvtest::saveShot(shot, "flickdeck-archive-material");
    // An odd row has no fill of its own: only the material and its tint,
    // without the blue behind.
    const QRgb clear = shot.pixel(row->mapToScene(QPointF(row->width() - 40, row->height() / 2)).toPoint());
    if (window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        EXPECT_LT(qBlue(clear), 50) << std::hex << clear;
    const QRgb edge = shot.pixel(row->mapToScene(QPointF(0, row->height() / 2)).toPoint());
    const QRgb inside = shot.pixel(row->mapToScene(QPointF(6, row->height() / 2)).toPoint());
    EXPECT_LE(std::abs(qGray(edge) - qGray(inside)), 3) << std::hex << edge << " " << inside;
    // The header's light fill stays inside the rounded corner.
    const QRgb corner = shot.pixel(find("zipPreview")->mapToScene(QPointF(1, 1)).toPoint());
    EXPECT_LT(qRed(corner), 6) << std::hex << corner;
}

// The capture menu of the screen, opened by a click on its button.
class FlickdeckCapture : public FlickdeckScreen {
protected:
    kv::ScreenshotService& shots = kv::ScreenshotService::shared();
    void SetUp() override
    {
        FlickdeckScreen::SetUp();
        shots.setOpener("/bin/true");  // nothing is shown in a file manager
        load({writePicture(home, "Review/a.png", Qt::darkCyan)});
        ASSERT_TRUE(show("FlickdeckView { screenshotKit: PrivacyScreenshotKit; screenshotService: ScreenshotService }"));
    }
    void TearDown() override
    {
        FlickdeckScreen::TearDown();
        shots.setOpener("/usr/bin/xdg-open");
    }
    QObject* menu() { return QmlViewTest::find("flickdeckCaptureMenu"); }
    void openMenu()
    {
        click(find("flickdeckCaptureButton"));
        ASSERT_TRUE(kvtest::waitUntil([&] { return menu()->property("opened").toBool(); }));
        ASSERT_TRUE(kvtest::waitForFrame(&window));  // the menu is placed after its first frame
    }
};

TEST_F(FlickdeckCapture, CaptureScreenTakesTheScreenWithoutItsMenu)
{
    openMenu();
    QQuickItem* item = find("captureScreenItem");
    const QRect where = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    const QImage withMenu = window.grabWindow();
    QSignalSpy saved(&shots, &kv::ScreenshotService::currentScreenSaved);
    click(item);
    ASSERT_TRUE(kvtest::waitUntil([&] { return saved.count() == 1; }));
    const QImage withoutMenu = window.grabWindow();
    const QImage picture = QImage(saved.at(0).at(0).toString()).scaled(withoutMenu.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_FALSE(picture.isNull());
    kvtest::saveShot(picture, "flickdeck-capture-screen");
    // Where the menu was, the picture shows the screen under it.
    ASSERT_GT(meanDifference(withMenu, withoutMenu, where), 20);
    EXPECT_LT(meanDifference(picture, withoutMenu, where), 8);
}

TEST_F(FlickdeckCapture, TheMenuStaysInReachDuringTheCelebration)
{
    svc.setDemoForceVictory(true);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("levelCompleteFrame") && qFuzzyCompare(find("levelCompleteFrame")->scale(), 1.0); }));
    find("fireworksView")->setVisible(false);  // a still picture to compare
    openMenu();
    EXPECT_TRUE(find("levelCompleteOverlay")->isVisible());
    kvtest::saveShot(window.grabWindow(), "flickdeck-capture-menu-celebration");
    QMetaObject::invokeMethod(menu(), "close");
}

TEST_F(FlickdeckScreen, TheCelebrationBlursTheGameFadesInAndComesToRest)
{
    load({home.writeFile("Review/a.jpg", 300000)});
    QQuickItem* screen = show("FlickdeckView {}");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("topCard") != nullptr; }));
    ASSERT_TRUE(kvtest::waitForStill(screen));
    // Left of the card: the header's title and the edge of the top card.
    const QRect strip(0, 0, 80, 700);
    const double before = sharpness(window.grabWindow(), strip);
    ASSERT_GT(before, 0.3);

    // The forced victory (the marketing run's) shows it with the sound.
    svc.setDemoForceVictory(true);
    EXPECT_FALSE(svc.demoForceVictory());
    EXPECT_EQ(sounds.names(), QStringList{"Hero"});
    // It fades in and grows from 90 %.
    QQuickItem* dimming = find("levelCompleteDimming");
    QQuickItem* frame = find("levelCompleteFrame");
    ASSERT_TRUE(dimming && frame);
    EXPECT_LT(dimming->opacity(), 0.3);
    EXPECT_LT(frame->scale(), 0.95);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("fireworksView") != nullptr; }));
    ASSERT_TRUE(kvtest::waitUntil([&] { return qFuzzyCompare(dimming->opacity(), 0.6) && qFuzzyCompare(frame->scale(), 1.0); }));
    // One shadow: blurred by a shader, or painted once where there are no
    // shaders.
    EXPECT_NE(find("levelCompleteShadow")->isVisible(), find("levelCompleteSoftShadow")->isVisible());

    // The game behind is blurred, not only dimmed: the card, which covers
    // nearly all of it, is put aside to look.
    kvtest::saveShot(window.grabWindow(), "flickdeck-celebration");
    frame->setVisible(false);
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    EXPECT_LT(sharpness(window.grabWindow(), strip), before * 0.4);
    frame->setVisible(true);

    // The bursts go on for as long as the card is shown: past the dozen
    // that once ended them, the clock still runs and each adds 30 sparks.
    QQuickItem* fireworks = find("fireworksView");
    EXPECT_TRUE(fireworks->property("animating").toBool());
    auto* clock = fireworks->findChild<QObject*>("burstClock");
    ASSERT_TRUE(clock);
    for (int burst = 0; burst < 20; ++burst) {
        const int before = fireworks->property("particleCount").toInt();
        QMetaObject::invokeMethod(clock, "triggered");
        EXPECT_EQ(fireworks->property("particleCount").toInt(), before + 30) << burst;
        EXPECT_TRUE(clock->property("running").toBool()) << burst;
    }
    EXPECT_TRUE(fireworks->property("animating").toBool());
}

// The card is at least 1100 x 650 where the screen has room, grows with it
// 20 points in from its edges, and gives up those margins first on a
// smaller screen, never leaving it.
TEST_F(FlickdeckScreen, TheCelebrationCardGrowsWithTheScreenAndStaysOnIt)
{
    struct Case {
        QSizeF screen;
        QSizeF card;
    };
    for (const Case& c : {Case{{1030, 700}, {1030, 660}}, Case{{1116, 680}, {1100, 650}},
                          Case{{1670, 1000}, {1630, 960}}}) {
        SCOPED_TRACE(c.screen.width());
        std::unique_ptr<QQuickItem> screen(QmlViewTest::show("FlickdeckView {}", c.screen));
        ASSERT_TRUE(screen);
        svc.setDemoForceVictory(true);
        QQuickItem* frame = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] {
            frame = find("levelCompleteFrame");
            return frame && qFuzzyCompare(frame->scale(), 1.0);
        }));
        EXPECT_EQ(QSizeF(frame->width(), frame->height()), c.card);
        EXPECT_EQ(frame->mapToScene({0, 0}), QPointF((c.screen.width() - c.card.width()) / 2,
                                                     (c.screen.height() - c.card.height()) / 2));
    }
}

TEST_F(FlickdeckScreen, FireworksStopWhileTheWindowIsHidden)
{
    QQuickItem* fireworks = show("FireworksView { width: 800; height: 600 }");
    ASSERT_TRUE(fireworks);
    EXPECT_TRUE(fireworks->property("animating").toBool());
    window.hide();
    EXPECT_FALSE(fireworks->property("animating").toBool());
    const int count = fireworks->property("particleCount").toInt();
    QTest::qWait(700);   // proves that nothing happens: a hidden show adds no particles
    EXPECT_EQ(fireworks->property("particleCount").toInt(), count);
    window.show();
    EXPECT_TRUE(fireworks->property("animating").toBool());
}

TEST_F(FlickdeckScreen, FeedbackComesInFromTheTopAndTheVictoryTitleIsAGradient)
{
    load({home.writeFile("Review/a.jpg", 300000), home.writeFile("Review/b.jpg", 200000)});
    QQuickItem* screen = show("FlickdeckView {}");
    ASSERT_TRUE(screen);
    EXPECT_EQ(find("undoButton")->property("tip").toString(), "Undo the last action (Ctrl+Z)");
    svc.setLastActionFeedback("⚠️ Already Tetherfold'd");
    QQuickItem* toast = find("feedbackToast");
    ASSERT_TRUE(toast);
    EXPECT_LT(toast->y(), 0);  // above its place, on its way in
    ASSERT_TRUE(kvtest::waitUntil([&] { return toast->y() == 0 && toast->opacity() == 1; }));
    EXPECT_LT(toast->mapToScene({0, 0}).y(), 100);  // just under the header
    svc.setLastActionFeedback("Moved to Trash");
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("feedbackToast") && find("feedbackText")->property("text") == "Moved to Trash"; }));

    // Trash one file so that the celebration is not a verification run.
    click(find("focusPrompt"));
    QTest::keyClick(&window, Qt::Key_Left);
    ASSERT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == 1; }));
    QTest::keyClick(&window, Qt::Key_Left);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("victoryTitle") != nullptr; }));
    find("fireworksView")->setVisible(false);  // a still picture to compare
    QQuickItem* title = find("victoryTitle");
    ASSERT_TRUE(kvtest::waitUntil([&] { return qFuzzyCompare(find("levelCompleteFrame")->scale(), 1.0); }));
    ASSERT_TRUE(kvtest::waitForStill(title));
    const QImage shot = window.grabWindow();
    const QRectF r = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    // The letters (bright, unlike the purple card) run from white at the top
    // to yellow at their foot.
    double blueTop = 0, blueFoot = 0;
    int top = 0, foot = 0;
    for (int y = int(r.top()); y < int(r.bottom()); ++y)
        for (int x = int(r.left()); x < int(r.right()); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (qRed(c) < 200 || qGreen(c) < 170)
                continue;
            if (y < r.center().y()) {
                blueTop += qBlue(c);
                ++top;
            } else {
                blueFoot += qBlue(c);
                ++foot;
            }
        }
    ASSERT_GT(top, 10);
    ASSERT_GT(foot, 10);
    EXPECT_GT(blueTop / top, blueFoot / foot + 40);
}

// A failed decision's toast is heard as an alert, and it leaves with the
// screen: a later visit does not show it again.
TEST_F(FlickdeckScreen, AFailureToastIsAnAlertAndLeavesWithTheScreen)
{
    const QString path = home.writeFile("Review/gone.jpg", 300000);
    load({path});
    QQuickItem* screen = show("FlickdeckView {}");
    ASSERT_TRUE(screen);
    QFile::remove(path);
    ASSERT_TRUE(svc.performActionOn("trash", svc.topCard().value("id").toString()));
    ASSERT_TRUE(kvtest::waitUntil([&] {
        return find("feedbackToast") && find("feedbackText")->property("text").toString().startsWith("Trash failed");
    }));
    QAccessible::setActive(true);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(find("feedbackText"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::AlertMessage);
    EXPECT_TRUE(a->text(QAccessible::Name).startsWith("Trash failed"));
    QAccessible::setActive(false);

    delete screen;
    kvtest::drainEvents();
    EXPECT_EQ(svc.lastActionFeedback(), QString());
    ASSERT_TRUE(show("FlickdeckView {}"));
    EXPECT_EQ(find("feedbackToast"), nullptr);
}

// A scan from the keyboard that deals nothing new gives the keyboard back to
// its button, not to whatever follows in the window (the capture button).
TEST_F(FlickdeckScreen, AScanThatFindsNothingKeepsTheKeyboardOnItsButton)
{
    QQuickItem* screen = show("FlickdeckView {}");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(find("allCaughtUp")->isVisible());
    ASSERT_TRUE(tabTo("scanDownloadsButton"));
    bool scanned = false;
    QObject::connect(&svc, &FlickdeckService::isScanningChanged, screen, [&] { scanned = !svc.isScanning(); });
    QTest::keyClick(&window, Qt::Key_Space);
    ASSERT_TRUE(kvtest::waitUntil([&] { return scanned && hasActiveFocus("scanDownloadsButton"); }));
    EXPECT_EQ(svc.queueCount(), 0);
}

TEST_F(FlickdeckScreen, EveryControlWorksByKeyboardAlone)
{
    const QString a = home.writeFile("Review/a.jpg", 300000);
    load({a, home.writeFile("Review/b.jpg", 200000), home.writeFile("Review/c.jpg", 150000)});
    QQuickItem* screen = show("FlickdeckView {}");
    ASSERT_TRUE(screen);

    // The legend opens from the keyboard and Escape closes it.
    ASSERT_TRUE(tabTo("legendButton"));
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return QmlViewTest::find("destinationsLegend")->property("visible").toBool(); }));
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !QmlViewTest::find("destinationsLegend")->property("visible").toBool(); }));
    EXPECT_FALSE(screen->property("showDestinations").toBool());
    ASSERT_TRUE(tabTo("legendButton"));  // and opens again
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return QmlViewTest::find("destinationsLegend")->property("visible").toBool(); }));
    QTest::keyClick(&window, Qt::Key_Escape);

    // The keys are armed from a Tab stop.
    ASSERT_TRUE(tabTo("focusPrompt"));
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find("focusPrompt")->isVisible(); }));
    QTest::keyClick(&window, Qt::Key_Left);
    ASSERT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == 2; }));
    EXPECT_FALSE(QFileInfo::exists(a));
    QTest::keyClick(&window, Qt::Key_Right);
    ASSERT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == 1; }));

    // Undo has no key (undoing a keep would land at once); the header's
    // button undoes from the keyboard, the newest decision first.
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(svc.queueCount(), 1);
    EXPECT_EQ(svc.undoCount(), 2);
    ASSERT_TRUE(tabTo("undoButton"));
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == 2; }));
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == 3; }));
    EXPECT_TRUE(QFileInfo::exists(a));

    // The celebration's buttons take Return.
    for (int left : {2, 1}) {
        QTest::keyClick(&window, Qt::Key_Right);
        ASSERT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == left; }));
    }
    QTest::keyClick(&window, Qt::Key_Right);
    ASSERT_TRUE(kvtest::waitUntil([&] { return hasActiveFocus("victoryDoneButton"); }));
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find("levelCompleteOverlay")->isVisible(); }));
    EXPECT_EQ(svc.kept(), 0);
}

TEST_F(FlickdeckScreen, AVideoCardShowsAFrame)
{
    const QString clip = home.path() + "/Review/clip.mp4";
    QDir().mkpath(home.path() + "/Review");
    ASSERT_TRUE(kvtest::writeVideo(clip, 320, 240, 20, 10, [](int) { return QColor(Qt::red); }));
    load({clip});
    QQuickItem* screen = show("FlickdeckView {}");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(kvtest::waitUntil([&] {
        QQuickItem* image = find("previewImage");
        return image && image->property("status").toInt() == 1 && image->implicitWidth() > 1;
    }));
    QQuickItem* image = find("previewImage");
    EXPECT_EQ(image->implicitWidth(), 320);
    ASSERT_TRUE(kvtest::waitForStill(image));
    const QImage shot = window.grabWindow();
    const QPointF c = image->mapToScene(QPointF(image->width() / 2, image->height() / 2));
    const QRgb px = shot.pixel(c.toPoint());
    EXPECT_TRUE(qRed(px) > 180 && qGreen(px) < 80 && qBlue(px) < 80) << std::hex << px;
    kvtest::saveShot(shot, "flickdeck-video-card");
}

TEST_F(FlickdeckScreen, TheJoystickDrawsItsStickBlobAndDashedRim)
{
    QQuickItem* stick = show("FlickdeckJoystick {}");
    ASSERT_TRUE(stick);
    EXPECT_FALSE(find("joystickStickLine")->isVisible());
    QObject* rim = QmlViewTest::find("joystickKnobRimPath");
    ASSERT_TRUE(rim);
    EXPECT_EQ(rim->property("strokeStyle").toInt(), int(Qt::DashLine));
    // The drop blob fades out over its blur instead of ending at a hard edge.
    EXPECT_TRUE(find("joystickDropBlob")->inherits("QQuickShape"));
    stick->setProperty("translationX", 170);
    EXPECT_TRUE(find("joystickStickLine")->isVisible());
    kvtest::saveShot(window.grabWindow(), "flickdeck-joystick-pulled");
}

// A batch of kept files only: the other three tiles' symbols are at half
// strength, their figures and titles as readable as ever.
TEST_F(FlickdeckScreen, AVerificationRunDimsOnlyTheOtherTilesSymbols)
{
    QQuickItem* root = showLevelComplete(3, 0);
    ASSERT_TRUE(root);
    for (const char* name : {"statTrashed", "statTetherfolded", "statSorted"}) {
        SCOPED_TRACE(name);
        QQuickItem* tile = find(name);
        ASSERT_TRUE(tile);
        EXPECT_DOUBLE_EQ(tile->opacity(), 1.0);
        EXPECT_NEAR(tile->property("iconColor").value<QColor>().alphaF(), 0.5, 0.01);
        QObject* value = kvtest::findByName(tile, "statValue");
        ASSERT_TRUE(value);
        EXPECT_EQ(value->property("color").value<QColor>(), QColor(Qt::white));
    }
    QQuickItem* kept = find("statKept");
    EXPECT_DOUBLE_EQ(kept->property("iconColor").value<QColor>().alphaF(), 1.0);
    EXPECT_DOUBLE_EQ(kept->scale(), 1.05);
}

// The celebration's tiles stand their figure and caption the default 16 in
// from their edges, after the 40-point symbol frame and the row's spacing,
// in a grid 16 in from either side of its 400 points.
TEST_F(FlickdeckScreen, TheTilesStandTheDefaultInsetIn)
{
    QQuickItem* root = showLevelComplete(3, 12);
    ASSERT_TRUE(root);
    for (const char* name : {"statTrashed", "statTetherfolded", "statSorted", "statKept"}) {
        SCOPED_TRACE(name);
        QQuickItem* tile = find(name);
        ASSERT_TRUE(tile);
        auto* value = qobject_cast<QQuickItem*>(kvtest::findByName(tile, "statValue"));
        auto* title = qobject_cast<QQuickItem*>(kvtest::findByName(tile, "statTitle"));
        ASSERT_TRUE(value && title);
        const QRectF v = value->mapRectToItem(tile, QRectF(0, 0, value->width(), value->height()));
        const QRectF t = title->mapRectToItem(tile, QRectF(0, 0, title->width(), title->height()));
        EXPECT_DOUBLE_EQ(v.left(), 16 + 40 + 8);
        EXPECT_DOUBLE_EQ(v.top(), 16);
        EXPECT_DOUBLE_EQ(tile->height() - t.bottom(), 16);
    }
    const QRectF first = find("statTrashed")->mapRectToScene(QRectF(0, 0, find("statTrashed")->width(), 1));
    const QRectF second = find("statTetherfolded")->mapRectToScene(QRectF(0, 0, find("statTetherfolded")->width(), 1));
    EXPECT_DOUBLE_EQ(second.right() - first.left(), 400 - 2 * 16);
}

// "Scanning..." grows with its spinner: the pair is drawn at 1.5 times its
// size, the label's letters as much as the wheel.
TEST_F(FlickdeckScreen, TheScanningLabelGrowsWithItsSpinner)
{
    QQuickItem* root = QmlViewTest::show(R"(FlickdeckMainContent {
        service: QtObject {
            property bool isScanning: true
            property bool isDecisionPending: false
            property int queueCount: 0
            property int reviewedCount: 0
            property var topCard: null
            property var nextCard: null
            property string pendingFileId: ""
        }
    })", QSizeF(800, 600));
    ASSERT_TRUE(root);
    QQuickItem* label = find("scanningText");
    ASSERT_TRUE(label && label->isVisible());
    const QRectF drawn = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
    EXPECT_NEAR(drawn.height() / label->height(), 1.5, 0.01);
    QQuickItem* wheel = qobject_cast<QQuickItem*>(kvtest::findByName(find("scanningState"), "loadingWheel"));
    ASSERT_TRUE(wheel);
    QQuickItem* spinner = wheel->parentItem();   // the wheel itself turns
    // The regular spinner (32) at one and a half times its size.
    EXPECT_NEAR(spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height())).height(), 48, 0.5);
}

// The plate is lit from its top leading corner and casts its shadow down;
// the hand rides the knob: inside the group the offset moves, it is moved by
// the offset again, so it sits at twice the offset plus (20, 40).
TEST_F(FlickdeckScreen, TheJoystickPlateAndHandAreDrawnWhereTheyBelong)
{
    QQuickItem* root = QmlViewTest::show("Rectangle { color: \"#808080\"; FlickdeckJoystick { x: 60; y: 60 } }",
                                         QSizeF(280, 300));
    ASSERT_TRUE(root);
    QQuickItem* stick = find("flickdeckJoystick");
    ASSERT_TRUE(stick && kvtest::waitForStill(stick));
    const QImage shot = window.grabWindow();
    kvtest::saveShot(shot, "flickdeck-joystick-plate");
    const int cx = 140, cy = 140;
    const auto grey = [&](int dx, int dy) { return qGray(shot.pixel(cx + dx, cy + dy)); };
    // A diagonal gradient: the other two corners alike, top leading lighter.
    EXPECT_NEAR(grey(45, -45), grey(-45, 45), 2);
    EXPECT_GT(grey(-45, -45), grey(45, 45) + 3);
    // The deep shadow falls below the plate, hardly above it.
    EXPECT_LT(grey(0, 86), grey(0, -86) - 20);

    struct Case {
        double pullX, pullY, handX, handY;
    };
    for (const Case c : {Case{200, -60, 120, 4}, Case{0, 100, 20, 100}, Case{-40, 0, -4, 40}}) {
        stick->setProperty("translationX", c.pullX);
        stick->setProperty("translationY", c.pullY);
        QQuickItem* hand = find("joystickHand");
        ASSERT_TRUE(hand);
        const auto handAt = [&] {
            return hand->mapToItem(stick, QPointF(hand->width() / 2, hand->height() / 2)) - QPointF(80, 80);
        };
        EXPECT_TRUE(kvtest::waitUntil([&] {
            const QPointF at = handAt();
            return std::abs(at.x() - c.handX) < 0.5 && std::abs(at.y() - c.handY) < 0.5;
        })) << c.pullX << "," << c.pullY << ": hand at " << handAt().x() << "," << handAt().y();
    }
}

// The arrow keys stand as an inverted T: the up key between two empty
// spaces of 90 (8 from each), over the middle of the bottom row, with 20
// of margin at the sides.
TEST_F(FlickdeckScreen, TheArrowKeysStandAsAnInvertedT)
{
    ASSERT_TRUE(QmlViewTest::show("Item { FlickdeckKeyboardOverlay {} }", QSizeF(400, 200)));
    QQuickItem* overlay = find("flickdeckKeyboardOverlay");
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->width(), 20 + 90 + 8 + 56 + 8 + 90 + 20);
    const struct {
        const char* key;
        qreal x;
    } keys[] = {{"keyUp", 118}, {"keyLeft", 58}, {"keyDown", 118}, {"keyRight", 178}};
    for (const auto& k : keys) {
        QQuickItem* key = find(k.key);
        ASSERT_TRUE(key) << k.key;
        EXPECT_EQ(key->mapToItem(overlay, QPointF(0, 0)).x(), k.x) << k.key;
    }
}

// The swipe review in System Hygiene's sheet offers the same capture menu,
// and hides the window's own capture button while it is open.
class FlickdeckInHygiene : public kvtest::MainWindowTest {
protected:
    kvtest::SoundLog sounds;
};

TEST_F(FlickdeckInHygiene, TheSheetHasTheCaptureMenuAndMarksTheGameShown)
{
    auto& kit = kv::PrivacyScreenshotKit::shared();
    home.writeFile("Downloads/setup.dmg", 400000);
    load();
    content = find("contentView");
    ASSERT_TRUE(content);
    content->setProperty("selectedTab", 12);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("swipeSheet") != nullptr; }));
    EXPECT_FALSE(kit.isFlickdeckActive());
    kv::FlickdeckService::shared().loadDownloads();
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("swipeSheet")->property("opened").toBool(); }));
    QObject* sheet = find("swipeSheet");
    QQuickItem* button = find<QQuickItem>("flickdeckCaptureButton", sheet->property("contentItem").value<QObject*>());
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(kit.isFlickdeckActive());
    // Built as the sheet opened, after the queue was loaded: it shows the first card.
    QObject* name = find("cardName", sheet->property("contentItem").value<QObject*>());
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), "setup.dmg");
    QMetaObject::invokeMethod(sheet, "close");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !kit.isFlickdeckActive(); }));
    kv::FlickdeckService::shared().reset();
}

// On a 1366 x 768 screen the Downloads review's focus prompt keeps clear of
// the controls' label under it.
TEST_F(FlickdeckInHygiene, TheFocusPromptKeepsClearOfTheControlsLabelOnASmallScreen)
{
    home.writeFile("Downloads/setup.dmg", 400000);
    load();
    content = find("contentView");
    ASSERT_TRUE(content);
    const QSize size(1366, 702);
    window->setProperty("roomWidth", size.width());
    window->setProperty("roomHeight", size.height());
    quickWindow()->resize(size);
    ASSERT_TRUE(kvtest::waitUntil([&] { return quickWindow()->size() == size; }));
    content->setProperty("selectedTab", 12);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("swipeSheet") != nullptr; }));
    kv::FlickdeckService::shared().loadDownloads();
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("swipeSheet")->property("opened").toBool(); }));
    QObject* sheet = find("swipeSheet")->property("contentItem").value<QObject*>();
    auto* prompt = find<QQuickItem>("focusPromptText", sheet);
    auto* label = find<QQuickItem>("controlsLabel", sheet);
    ASSERT_TRUE(prompt && label);
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    const auto rect = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
    kvtest::saveShot(quickWindow()->grabWindow(), "downloads-review-1366");
    EXPECT_TRUE(prompt->isVisible() && label->isVisible());
    EXPECT_FALSE(rect(prompt).intersects(rect(label)))
        << "prompt " << rect(prompt).y() << "+" << rect(prompt).height() << ", label " << rect(label).y() << "+"
        << rect(label).height();
    QMetaObject::invokeMethod(find("swipeSheet"), "close");
    kv::FlickdeckService::shared().reset();
}

// Armed by keyboard in System Hygiene's sheet, the keys act at once: the
// keyboard goes to the top card, named and framed, never to the sheet's
// frame; on the way there Peek (top centre) comes before the card, not
// after the control panel.
TEST_F(FlickdeckInHygiene, ArmingTheKeysHandsTheKeyboardToTheTopCard)
{
    auto& svc = kv::FlickdeckService::shared();
    home.writeFile("Downloads/setup.dmg", 400000);
    home.writeFile("Downloads/notes.txt", 300000);
    open();
    content = find("contentView");
    content->setProperty("selectedTab", 12);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("swipeSheet") != nullptr; }));
    svc.loadDownloads();
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("swipeSheet")->property("opened").toBool(); }));
    ASSERT_TRUE(kvtest::waitUntil([&] { return find<QQuickItem>("topCard") && find<QQuickItem>("focusPrompt"); }));
    QStringList order;
    for (int i = 0; i < 60 && !order.contains("focusPrompt"); ++i) {
        QTest::keyClick(win, Qt::Key_Tab);
        if (QQuickItem* f = win->activeFocusItem())
            order << f->objectName();
    }
    ASSERT_TRUE(order.contains("focusPrompt")) << order.join(", ").toStdString();
    EXPECT_LT(order.indexOf("peekButton"), order.indexOf("topCard")) << order.join(", ").toStdString();
    EXPECT_GE(order.indexOf("peekButton"), 0) << order.join(", ").toStdString();
    const int before = svc.queueCount();
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return win->activeFocusItem() && win->activeFocusItem()->objectName() == "topCard"; }));
    EXPECT_TRUE(kvtest::focusRingShown(win->activeFocusItem()));
    QTest::keyClick(win, Qt::Key_Right);
    EXPECT_TRUE(kvtest::waitUntil([&] { return svc.queueCount() == before - 1; }));
    QMetaObject::invokeMethod(find("swipeSheet"), "close");
    svc.reset();
}

// Whether all of `item` lies inside every clipping item around it (the
// screen's scroller and any of its own), that is, in view.
bool inView(QQuickItem* item)
{
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!item->isVisible() || rect.isEmpty())
        return false;
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->clip() && !p->mapRectToScene(QRectF(0, 0, p->width(), p->height())).adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect))
            return false;
    return rect.bottom() <= item->window()->height() && rect.right() <= item->window()->width();
}

class FlickdeckInWindow : public kvtest::MainWindowTest {
protected:
    kvtest::SoundLog sounds;
};

// Once the game's keyboard controls are on, the arrows decide only while
// the keyboard is in the game: in the sidebar they go on moving the selection.
TEST_F(FlickdeckInWindow, TheSidebarKeepsItsArrowsOnceTheGameHasTheKeys)
{
    auto& svc = kv::FlickdeckService::shared();
    bool loaded = false;
    svc.loadManualQueue({home.writeFile("Review/a.jpg", 300000), home.writeFile("Review/b.jpg", 200000),
                         home.writeFile("Review/c.jpg", 100500)},
                        [&] { loaded = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return loaded; }));
    open();
    content = find("contentView");
    content->setProperty("selectedTab", 11);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find<QQuickItem>("focusPrompt") && find<QQuickItem>("topCard"); }));
    ASSERT_TRUE(kvtest::waitForStill(win->contentItem()));
    QQuickItem* prompt = find<QQuickItem>("focusPrompt");
    QTest::mouseClick(win, Qt::LeftButton, {}, prompt->mapToScene({prompt->width() / 2, prompt->height() / 2}).toPoint());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !prompt->isVisible(); }));
    QTest::keyClick(win, Qt::Key_Right);
    ASSERT_TRUE(kvtest::waitUntil([&] { return svc.kept() == 1; }));

    find<QQuickItem>("sidebarList")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(win, Qt::Key_Down);
    EXPECT_TRUE(kvtest::waitUntil([&] { return content->property("selectedTab").toInt() == 12; }));
    EXPECT_EQ(svc.queueCount(), 2);
    EXPECT_EQ(svc.sessionStats(), (kv::FlickdeckService::SessionStats{1, 0, 0, 0, 0}));
    svc.reset();
}

// On 1366 x 768 and on 1920 x 1080 at 150 % the window has 702 and 654
// points: the swipe review fits in them, and the joystick test view shows its
// box and scrolls to the rest of its one column.
TEST_F(FlickdeckInWindow, TheScreensFitTheWindowsOfSmallScreens)
{
    load();
    content = find("contentView");
    ASSERT_TRUE(content);
    bool loaded = false;
    kv::FlickdeckService::shared().loadManualQueue({home.writeFile("Review/a.jpg", 300000)}, [&] { loaded = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return loaded; }));
    for (const QSize size : {QSize(1280, 654), QSize(1366, 702)}) {
        SCOPED_TRACE(size.height());
        window->setProperty("roomWidth", size.width());
        window->setProperty("roomHeight", size.height());
        quickWindow()->resize(size);
        ASSERT_TRUE(kvtest::waitUntil([&] { return quickWindow()->size() == size; }));

        content->setProperty("selectedTab", 11);
        ASSERT_TRUE(kvtest::waitUntil([&] { return find<QQuickItem>("flickdeckCaptureButton") && find<QQuickItem>("topCard"); }));
        ASSERT_TRUE(kvtest::waitForStill(quickWindow()->contentItem()));
        EXPECT_TRUE(inView(find<QQuickItem>("flickdeckCaptureButton")));
        EXPECT_TRUE(inView(find<QQuickItem>("topCard")));
        // The keys are wider than the panel here: what overflows it, evenly
        // on both sides, is the empty room beside the up key.
        auto* panel = find<QQuickItem>("controlPanel");
        ASSERT_TRUE(panel);
        const auto sceneRect = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
        const QRectF room = sceneRect(panel);
        QRectF shown;
        for (const char* name : {"controlsLabel", "keyUp", "keyLeft", "keyRight"}) {
            auto* item = find<QQuickItem>(name);
            ASSERT_TRUE(item) << name;
            shown |= sceneRect(item);
            EXPECT_TRUE(room.contains(sceneRect(item))) << name;
        }
        EXPECT_NEAR(shown.center().x(), room.center().x(), 1);
        kvtest::saveShot(quickWindow()->grabWindow(), QString("flickdeck-window-%1").arg(size.height()));

        content->setProperty("selectedTab", 14);
        ASSERT_TRUE(kvtest::waitUntil([&] { return find<QQuickItem>("lastActionText") != nullptr; }));
        ASSERT_TRUE(kvtest::waitForStill(quickWindow()->contentItem()));
        EXPECT_TRUE(inView(find<QQuickItem>("joystickTestBox")));
        kvtest::saveShot(quickWindow()->grabWindow(), QString("joystick-window-%1").arg(size.height()));
        // One column at every height: what is below the box is scrolled to,
        // with the bar in sight.
        auto* scroller = find<QQuickItem>("joystickScroller");
        ASSERT_TRUE(scroller);
        EXPECT_TRUE(find<QQuickItem>("joystickScrollBar")->isVisible());
        EXPECT_GE(find<QQuickItem>("physicsDataPanel")->mapToScene({0, 0}).y(),
                  find<QQuickItem>("joystickTestBox")->mapToScene({0, 400}).y());
        scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
        ASSERT_TRUE(kvtest::waitForStill(quickWindow()->contentItem()));
        EXPECT_TRUE(inView(find<QQuickItem>("lastActionText")));
        EXPECT_TRUE(inView(find<QQuickItem>("leftHandSwitch")));
        scroller->setProperty("contentY", 0);
    }
    kv::FlickdeckService::shared().reset();
}

} // namespace
