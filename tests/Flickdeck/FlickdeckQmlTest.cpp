#include "Demo/DemoDataService.h"
#include "Flickdeck/FlickdeckService.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"
#include "support/SoundLog.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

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
    void TearDown() override
    {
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
};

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
    QTest::qWait(400);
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
        QTest::qWait(10);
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
}

TEST_F(FlickdeckScreen, JoystickTestViewAnswersTheArrowKeys)
{
    QQuickItem* view = show("DebugJoystickView {}");
    ASSERT_TRUE(view);
    view->forceActiveFocus();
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
        QTest::qWait(10);
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from - QPoint(80, 0));
    EXPECT_TRUE(kvtest::waitUntil([&] { return find("lastActionText")->property("text").toString() == "Last Action: trash"; }));
}

} // namespace
