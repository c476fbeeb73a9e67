#include "Marketing/FloatingCaptureWindowController.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

class FloatingPanel : public kvtest::QmlViewTest {
protected:
    // After the engine, so the panel goes before the engine it was built in.
    std::unique_ptr<FloatingCaptureWindowController> controller;

    void SetUp() override
    {
        QmlViewTest::SetUp();
        controller = std::make_unique<FloatingCaptureWindowController>();
        controller->setEngine(&engine);
        PrivacyScreenshotKit::shared().configureForApp();
        PrivacyScreenshotKit::shared().capture().setDelayScale(0.05);
    }
    void TearDown() override
    {
        controller.reset();
        PrivacyScreenshotKit& kit = PrivacyScreenshotKit::shared();
        kit.discard();
        kit.capture().setShowPrivacyNotice(false);
        kit.capture().setDelayScale(1.0);
        QmlViewTest::TearDown();
    }

    QQuickWindow* panel() const { return controller->floatingWindow(); }
    QQuickWindow* popover() const
    {
        return panel() ? qobject_cast<QQuickWindow*>(kvtest::findByName(panel(), "floatingCaptureMenu")) : nullptr;
    }
    QQuickWindow* showPanel()
    {
        controller->show();
        EXPECT_TRUE(kvtest::waitUntil([&] { return panel() && panel()->isVisible(); }));
        EXPECT_TRUE(kvtest::waitForFrame(panel()));
        return panel();
    }
    // Opens the popover by clicking the panel's button.
    QQuickWindow* openMenu()
    {
        QTest::mouseClick(panel(), Qt::LeftButton, {}, QPoint(30, 30));
        EXPECT_TRUE(kvtest::waitUntil([&] { return popover() && popover()->isVisible(); }));
        EXPECT_TRUE(kvtest::waitForFrame(popover()));
        return popover();
    }
    void clickRow(const QString& name)
    {
        auto* row = qobject_cast<QQuickItem*>(kvtest::findByName(popover(), name));
        ASSERT_TRUE(row) << name.toStdString();
        const QPointF at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        QTest::mouseClick(popover(), Qt::LeftButton, {}, at.toPoint());
    }
};

// show() and hide() act only once the event loop runs; hide() before any
// show() makes nothing; repeated shows make one panel; toggle() goes by
// whether the panel is shown.
TEST_F(FloatingPanel, QueuedShowHideAndToggle)
{
    testing::internal::CaptureStdout();
    controller->hide();
    QTest::qWait(50);   // proves that nothing happens: no panel is made
    EXPECT_EQ(panel(), nullptr) << "a hide before any show makes no panel";

    controller->toggle();
    EXPECT_EQ(panel(), nullptr) << "toggle only queues its show";
    ASSERT_TRUE(kvtest::waitUntil([&] { return panel() && panel()->isVisible(); }));
    QQuickWindow* first = panel();

    controller->show();
    controller->show();
    QTest::qWait(50);   // proves that nothing happens: no second panel is made
    EXPECT_EQ(panel(), first);
    int panels = 0;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        panels += w->objectName() == QLatin1String("floatingCaptureWindow");
    EXPECT_EQ(panels, 1);

    controller->hide();
    EXPECT_TRUE(first->isVisible()) << "hide only queues its step";
    ASSERT_TRUE(kvtest::waitUntil([&] { return !first->isVisible(); }));
    EXPECT_EQ(panel(), first) << "a hidden panel is kept";

    controller->toggle();
    ASSERT_TRUE(kvtest::waitUntil([&] { return first->isVisible(); }));
    controller->toggle();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !first->isVisible(); }));
    EXPECT_EQ(panel(), first);

    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out.count("[PrivacyScreenshotKit] Floating window created\n"), 1) << out.toStdString();
    EXPECT_EQ(out.count("[PrivacyScreenshotKit] Floating button shown at: QRect("), 4) << out.toStdString();

    // A small frameless window above the others that leaves the keyboard alone.
    const Qt::WindowFlags flags = first->flags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(first->size(), QSize(60, 60));
    EXPECT_EQ(first->color().alpha(), 0);
    EXPECT_NE(first->objectName(), QStringLiteral("mainWindow")) << "the kit's window capture must not take the panel";
}

// Qt counts y downwards: the panel's bottom edge is 100 px above the bottom
// of the available area and its left edge 80 px in from the right.
TEST_F(FloatingPanel, StartsNearTheLowerRightCorner)
{
    EXPECT_EQ(FloatingCaptureWindowController::initialFrame(nullptr), QRect(100, 100, 60, 60));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    const QRect frame = FloatingCaptureWindowController::initialFrame(screen);
    EXPECT_EQ(frame.size(), QSize(60, 60));
    EXPECT_EQ(area.right() + 1 - frame.left(), 80);
    EXPECT_EQ(area.bottom() + 1 - (frame.bottom() + 1), 100);
    QQuickWindow* w = showPanel();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->geometry(), frame);
}

// "Hide Button" hides the panel and switches the kit off for good.
TEST_F(FloatingPanel, HideButtonHidesThePanelAndSwitchesTheKitOff)
{
    PrivacyScreenshotKit& kit = PrivacyScreenshotKit::shared();
    kit.setEnabled(true);
    ASSERT_TRUE(showPanel());
    QQuickWindow* menu = openMenu();
    ASSERT_TRUE(menu);
    // It hangs beside the button, on the screen.
    EXPECT_LT(menu->x() + menu->width(), panel()->x() + 30);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(menu->geometry()));
    auto* title = qobject_cast<QQuickItem*>(kvtest::findByName(menu, "floatingCaptureMenuTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Privacy Capture"));

    clickRow("floatingCaptureHide");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !panel()->isVisible(); }));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(kit.isEnabled());
    EXPECT_FALSE(UserDefaults::standard().boolean("Kestrelvault_screenshotEnabled", true));
    kit.configureForApp();
    EXPECT_FALSE(kit.isEnabled()) << "the next start reads the kit as off";

    // The panel can come back; its menu starts closed.
    controller->show();
    ASSERT_TRUE(kvtest::waitUntil([&] { return panel()->isVisible(); }));
    EXPECT_FALSE(menu->isVisible());
}

// Each capture command closes the menu at once and reaches the kit once, a
// tenth of a second later.
TEST_F(FloatingPanel, CaptureCommandsReachTheKitOnceAfterTheMenuCloses)
{
    PrivacyScreenshotKit& kit = PrivacyScreenshotKit::shared();
    QQuickWindow main;
    main.setObjectName("mainWindow");
    main.setColor(Qt::darkCyan);
    main.resize(200, 120);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    UserDefaults::standard().setValue("Kestrelvault_hasSeenPrivacyNotice", true);

    ASSERT_TRUE(showPanel());
    ASSERT_TRUE(openMenu());
    QSignalSpy images(&kit.edit(), &PrivacyKitEdit::capturedImageChanged);
    QSignalSpy capturing(&kit.capture(), &PrivacyKitCapture::isCapturingChanged);
    clickRow("floatingCaptureAppWindow");
    EXPECT_FALSE(popover()->isVisible()) << "the menu closes first";
    EXPECT_EQ(capturing.count(), 0) << "the capture waits a tenth of a second";
    ASSERT_TRUE(kvtest::waitUntil([&] { return kit.isEditorOpen(); }));
    QTest::qWait(200);   // proves that nothing happens: one click takes one picture
    EXPECT_EQ(images.count(), 1);
    EXPECT_EQ(kit.edit().capturedImage().size(), QSize(200, 120));
    kit.discard();

    // The selection capture meets the privacy notice first, with its own kind.
    UserDefaults::standard().setValue("Kestrelvault_hasSeenPrivacyNotice", false);
    QSignalSpy notices(&kit.capture(), &PrivacyKitCapture::showPrivacyNoticeChanged);
    ASSERT_TRUE(openMenu());
    clickRow("floatingCaptureSelection");
    EXPECT_FALSE(popover()->isVisible());
    EXPECT_FALSE(kit.capture().showPrivacyNotice());
    ASSERT_TRUE(kvtest::waitUntil([&] { return kit.capture().showPrivacyNotice(); }));
    QTest::qWait(150);   // proves that nothing happens: the notice is asked for once
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(kit.capture().pendingCaptureType(), PrivacyScreenshotKit::CaptureType::selection);
    EXPECT_FALSE(kit.capture().isCapturing());
}

// The window capture takes the window the user works in, never a tool
// window such as the floating panel, even when that one holds the focus.
TEST_F(FloatingPanel, WindowCaptureNeverTakesAToolWindow)
{
    PrivacyScreenshotKit& kit = PrivacyScreenshotKit::shared();
    UserDefaults::standard().setValue("Kestrelvault_hasSeenPrivacyNotice", true);
    QQuickWindow work;
    work.setColor(Qt::darkCyan);
    work.resize(200, 120);
    work.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&work));
    QQuickWindow tool;
    tool.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    tool.resize(60, 60);
    tool.show();
    tool.requestActivate();
    ASSERT_TRUE(kvtest::waitUntil([&] { return QGuiApplication::focusWindow() == &tool; }));

    kit.capture().captureCurrentWindow();
    ASSERT_TRUE(kvtest::waitUntil([&] { return kit.isEditorOpen(); }));
    EXPECT_EQ(kit.edit().capturedImage().size(), QSize(200, 120));
    kit.discard();
}

// The button flips the menu; dragging the button moves the panel and opens nothing.
TEST_F(FloatingPanel, ButtonTogglesTheMenuAndDraggingMovesThePanel)
{
    QQuickWindow* w = showPanel();
    ASSERT_TRUE(w);
    ASSERT_TRUE(openMenu());
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !popover()->isVisible(); }));

    const QPoint start = w->position();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(30, 30));
    for (int x = 28; x >= 10; x -= 3)
        QTest::mouseMove(w, QPoint(x, 32));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(10, 32));
    kvtest::waitUntil([&] { return w->x() < start.x() && w->y() > start.y(); });
    EXPECT_LT(w->x(), start.x());
    EXPECT_GT(w->y(), start.y());
    EXPECT_FALSE(popover()->isVisible()) << "a drag is no click";

    // Hiding the panel takes its open menu with it.
    ASSERT_TRUE(openMenu());
    controller->hide();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !w->isVisible(); }));
    EXPECT_FALSE(popover()->isVisible());
}

} // namespace

// The floating button's shadow is a soft blur around the face, even on all
// sides (no offset), and the face keeps its size under the pointer; the
// in-window button's shadow falls 2 points down.
TEST_F(FloatingPanel, TheButtonsCastSoftShadowsAsDrawn)
{
    struct Case {
        const char* type;
        int diameter;
        bool offsetDown;
    };
    for (const Case c : {Case{"FloatingCaptureButton", 44, false}, Case{"InAppCaptureButton", 50, true}}) {
        std::unique_ptr<QQuickItem> root(show(QByteArray("Rectangle { color: \"white\"\n") + c.type
                                                  + " { objectName: \"face\"; x: 40; y: 40 } }",
                                              QSizeF(160, 160)));
        ASSERT_TRUE(root);
        auto* face = qobject_cast<QQuickItem*>(find("face"));
        ASSERT_TRUE(face);
        ASSERT_TRUE(kvtest::waitForStill(face));
        const QImage grab = window.grabWindow();
        kvtest::saveShot(grab, c.type);
        const int cx = 40 + c.diameter / 2, top = 40, bottom = 40 + c.diameter - 1, right = 40 + c.diameter - 1;
        const auto grey = [&](int x, int y) { return qGray(grab.pixel(x, y)); };
        // Beside the face at its middle: shadow that fades out with distance.
        EXPECT_LT(grey(right + 2, cx), 250) << c.type << ": no shadow beside the face";
        EXPECT_LT(grey(right + 2, cx), grey(right + 5, cx)) << c.type << ": a hard edge, not a blur";
        EXPECT_GE(grey(right + 12, cx), 250) << c.type << ": the shadow reaches too far";
        const int above = grey(cx, top - 3), below = grey(cx, bottom + 3);
        if (c.offsetDown)
            EXPECT_LT(below + 8, above) << c.type << ": the shadow does not fall down";
        else
            EXPECT_NEAR(below, above, 4) << c.type << ": the shadow is offset";
        // Under the pointer.
        QTest::mouseMove(&window, QPoint(cx, cx));
        ASSERT_TRUE(kvtest::waitUntil([&] { return face->property("hovered").toBool(); })) << c.type;
        if (c.offsetDown)
            EXPECT_TRUE(kvtest::waitUntil([&] { return face->scale() > 1.05; })) << c.type;
        else
            EXPECT_EQ(face->scale(), 1.0) << c.type;
        QTest::mouseMove(&window, QPoint(5, 5));
    }
}

namespace {

// The camera button's menu opens above the button, its first time as every
// time after: nothing of it covers the button, wherever the pointer is.
TEST_F(FloatingPanel, TheCameraButtonsMenuOpensAboveItEveryTime)
{
    for (const char* type : {"InAppCaptureButton", "FloatingCaptureButton"}) {
        std::unique_ptr<QQuickItem> root(show(QByteArray("Rectangle { color: \"black\"\n") + type
                                                  + " { objectName: \"face\"; x: 300; y: 330 } }",
                                              QSizeF(480, 400)));
        ASSERT_TRUE(root);
        auto* face = qobject_cast<QQuickItem*>(find("face"));
        QObject* menu = kvtest::findByName(face, "captureMenu");
        ASSERT_TRUE(face && menu) << type;
        ASSERT_TRUE(kvtest::waitForStill(face));
        for (int opening = 1; opening <= 2; ++opening) {
            // Clicked near the face's lower edge, where a menu opened at the
            // pointer would lie on the face.
            QTest::mouseClick(&window, Qt::LeftButton, {},
                              face->mapToScene(QPointF(face->width() / 2, face->height() - 6)).toPoint());
            ASSERT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); })) << type << " " << opening;
            auto* box = menu->property("contentItem").value<QQuickItem*>();
            ASSERT_TRUE(box);
            ASSERT_TRUE(kvtest::waitForStill(box));
            auto* item = box->parentItem();   // the popup's own item
            const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const QRectF button = face->mapRectToScene(QRectF(0, 0, face->width(), face->height()));
            EXPECT_GT(shown.height(), 40) << type << " " << opening;
            EXPECT_LE(shown.bottom(), button.top() + 0.5)
                << type << " opening " << opening << ": the menu " << shown.top() << "–" << shown.bottom()
                << " covers the button from " << button.top();
            kvtest::saveShot(window.grabWindow(), QStringLiteral("capture-menu-%1-%2").arg(type).arg(opening));
            QMetaObject::invokeMethod(menu, "close");
            ASSERT_TRUE(kvtest::waitUntil([&] { return !menu->property("visible").toBool(); }));
        }
    }
}

} // namespace
