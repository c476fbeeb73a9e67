// Where the keyboard focus goes after an action: back to the control that
// opened a popup in the settings window, into a screen chosen with Return in
// the sidebar, and onto a ticked box that keeps it.
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FocusPathTest : public kvtest::MainWindowTest {
protected:
    bool opened(QObject* popup) { return popup && kvtest::waitUntil([&] { return popup->property("opened").toBool(); }); }
    bool closed(QObject* popup) { return popup && kvtest::waitUntil([&] { return !popup->property("visible").toBool(); }); }
    QString focusName(QQuickWindow* w = nullptr) const
    {
        QQuickItem* item = (w ? w : win)->activeFocusItem();
        return item ? item->objectName() : QString();
    }
};

// An alert or a picker's menu in the settings window hands the focus back to
// the control that opened it, ring and all, so Tab goes on from there.
TEST_F(FocusPathTest, SettingsWindowGetsTheFocusBackAfterAPopup)
{
    open();
    auto* settings = qobject_cast<QQuickWindow*>(find("settingsWindow"));
    ASSERT_TRUE(settings);
    QMetaObject::invokeMethod(window.get(), "openSettings");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    QObject* view = kvtest::findByName(settings, "settingsView");
    ASSERT_TRUE(view);

    struct Case { int tab; const char* control; const char* popup; };
    for (const Case& c : {Case{1, "revertAllButton", "revertConfirmation"}, Case{4, "forcePersonaPicker", "pickerMenu"}}) {
        view->setProperty("selectedTab", c.tab);
        QTest::qWait(100);
        QQuickItem* control = kvtest::tabTo(settings, c.control, 80);
        ASSERT_TRUE(control) << c.control;
        QTest::keyClick(settings, Qt::Key_Return);
        QObject* popup = kvtest::findByName(c.tab == 4 ? static_cast<QObject*>(control) : settings, c.popup);
        ASSERT_TRUE(opened(popup)) << c.popup;
        QTest::keyClick(settings, Qt::Key_Escape);
        ASSERT_TRUE(closed(popup)) << c.popup;
        EXPECT_EQ(settings->activeFocusItem(), control) << c.control << " lost it to " << focusName(settings).toStdString();
        EXPECT_TRUE(kvtest::focusRingShown(control)) << c.control;
        QTest::keyClick(settings, Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(settings, Qt::Key_Tab);
        EXPECT_EQ(settings->activeFocusItem(), control) << c.control;
    }
    settings->close();
}

// Return on a sidebar row puts the focus on the first control of its screen,
// with the ring; the row itself stays selected.
TEST_F(FocusPathTest, ReturnOnASidebarRowFocusesTheScreen)
{
    open();
    auto* loader = find<QQuickItem>("screenLoader");
    ASSERT_TRUE(loader);
    for (int tab : {5, 2}) {
        const QString row = QStringLiteral("sidebarRow_%1").arg(tab);
        ASSERT_TRUE(kvtest::tabTo(win, row, 80)) << tab;
        QTest::keyClick(win, Qt::Key_Return);
        EXPECT_EQ(content->property("selectedTab").toInt(), tab);
        QQuickItem* screen = loader->property("item").value<QQuickItem*>();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(kvtest::waitUntil([&] { return screen->isAncestorOf(win->activeFocusItem()); }))
            << tab << ": focus on " << focusName().toStdString();
        EXPECT_TRUE(kvtest::focusRingShown(win->activeFocusItem())) << focusName().toStdString();
    }
}

// Space on a folder's box in the wizard's storage mapping ticks it and
// leaves the focus on the box, so Space again unticks it.
TEST_F(FocusPathTest, MappingRowKeepsTheFocusWhenTicked)
{
    kv::UserDefaults::standard().setValue("isMappingSandboxMode", true);
    kv::UserDefaults::standard().setValue("wizardCurrentStep", 5);
    open(false);
    const QString name = QStringLiteral("mappingCheckbox_Demo Downloads");
    ASSERT_TRUE(kvtest::waitUntil([&] { auto* b = find<QQuickItem>(name); return b && b->isVisible(); }, 20000));
    QQuickItem* box = kvtest::tabTo(win, name, 40);
    ASSERT_TRUE(box);
    EXPECT_TRUE(kvtest::focusRingShown(box));
    QObject* row = find(QStringLiteral("mappingRow_Demo Downloads"));
    ASSERT_TRUE(row);
    const bool was = row->property("candidate").toMap().value("isSelected").toBool();
    for (bool ticked : {!was, was}) {
        QTest::keyClick(win, Qt::Key_Space);
        QTest::qWait(50);
        row = find(QStringLiteral("mappingRow_Demo Downloads"));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->property("candidate").toMap().value("isSelected").toBool(), ticked);
        EXPECT_EQ(focusName(), name);
    }
}

} // namespace
