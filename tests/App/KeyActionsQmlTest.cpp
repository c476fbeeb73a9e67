// Everyday actions by keyboard alone: the dashboard's buttons, a row's menu
// by the Menu key and Shift+F10 on System Junk and Big Files, Force Quit of
// the framed process, and the wizard's terms read by key.
#include "../Cleanup/CleanupFixture.h"
#include "Cleanup/CleanupService.h"
#include "Performance/ProcessMonitorService.h"
#include "Platform/ProcessTable.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class KeyActionsTest : public kvtest::MainWindowTest {
protected:
    void showTab(int tab)
    {
        content->setProperty("selectedTab", tab);
        settle();
    }
    // Waits until the shown screen has loaded what it shows and stopped moving.
    void settle()
    {
        ASSERT_TRUE(kvtest::waitForStill(find("screenLoader")));
    }
    QString focusName() const
    {
        QQuickItem* item = win->activeFocusItem();
        return item ? item->objectName() : QString();
    }
    bool opened(QObject* popup) { return popup && kvtest::waitUntil([&] { return popup->property("opened").toBool(); }); }
    bool closed(QObject* popup) { return popup && kvtest::waitUntil([&] { return !popup->property("visible").toBool(); }); }

    // Tabs into the list called `listName` (its framed row holds the focus
    // inside it) and checks the ring is drawn; the list, or null.
    QQuickItem* inList(const QString& listName, int limit = 150)
    {
        auto* list = find<QQuickItem>(listName);
        if (!list)
            return nullptr;
        QQuickItem* reached = kvtest::tabTo(win, [&](QQuickItem* it) { return it == list || list->isAncestorOf(it); }, limit);
        if (!reached)
            return nullptr;
        EXPECT_TRUE(kvtest::focusRingShown(reached)) << listName.toStdString();
        return list;
    }

    // The list called `listName` takes the focus by Tab and frames a row;
    // the Menu key and Shift+F10 each open `menuName` for it, and Escape
    // gives the focus back to the list.
    void expectRowMenuByKey(const QString& listName, const QString& menuName)
    {
        QQuickItem* list = inList(listName);
        ASSERT_TRUE(list) << listName.toStdString();
        EXPECT_EQ(list->property("currentIndex").toInt(), 0);
        QObject* menu = find(menuName);
        ASSERT_TRUE(menu);
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
            const std::string what = QKeySequence(key | modifiers).toString().toStdString();
            QTest::keyClick(win, key, modifiers);
            ASSERT_TRUE(opened(menu)) << listName.toStdString() << " " << what;
            kvtest::saveShot(win->grabWindow(), QStringLiteral("rowmenu-%1").arg(listName));
            QTest::keyClick(win, Qt::Key_Escape);
            EXPECT_TRUE(closed(menu)) << what;
            EXPECT_TRUE(kvtest::waitUntil([&] { return list->hasActiveFocus(); })) << what << ": " << focusName().toStdString();
            EXPECT_TRUE(kvtest::focusRingShown(win->activeFocusItem())) << what;
        }
    }
};

// Smart Scan, Review & Clean and the Quick Clean figure are reached by Tab,
// show the ring and answer Return and Space.
TEST_F(KeyActionsTest, DashboardActionsAreButtons)
{
    home.writeFile(".local/share/Trash/files/old.zip", 300'000);
    open();
    for (const auto& [name, key] : {std::pair{"smartScanButton", Qt::Key_Return}, std::pair{"reviewCleanButton", Qt::Key_Space}}) {
        showTab(0);
        ASSERT_TRUE(kvtest::waitUntil([&] { auto* b = find<QQuickItem>(name); return b && b->isVisible(); })) << name;
        QQuickItem* button = kvtest::tabTo(win, name);
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(kvtest::focusRingShown(button)) << name;
        kvtest::saveShot(win->grabWindow(), QStringLiteral("focus-%1").arg(name));
        QTest::keyClick(win, key);
        EXPECT_TRUE(kvtest::waitUntil([&] { return content->property("selectedTab").toInt() == 1; })) << name;
    }
    showTab(0);
    QQuickItem* figure = kvtest::tabTo(win, "quickCleanFigureArea");
    ASSERT_TRUE(figure);
    EXPECT_TRUE(kvtest::focusRingShown(figure));
    QTest::keyClick(win, Qt::Key_Return);
    EXPECT_TRUE(kvtest::waitUntil([&] {
        auto* report = find<QQuickItem>("reportText");
        return report && report->isVisible();
    }));
}

TEST_F(KeyActionsTest, SystemJunkRowMenuOpensByKey)
{
    home.writeFile(".cache/browser-data/blob", 300'000);
    open();
    showTab(1);
    auto* service = window->findChild<kv::CleanupService*>();
    ASSERT_TRUE(service);
    service->setLocationsOverride(kvtest::fixtureLocations(home));
    QObject* vm = find("cleanupViewModel");
    ASSERT_TRUE(vm);
    QMetaObject::invokeMethod(find("startScanButton"), "clicked");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->property("visibleCount").toInt() == 1; }, 10000));
    settle();
    expectRowMenuByKey("cleanupResultList", "cleanupRowMenu");
    if (HasFatalFailure())
        return;
    // Space ticks the framed row.
    const int selected = vm->property("selectedCount").toInt();
    QTest::keyClick(win, Qt::Key_Space);
    EXPECT_NE(vm->property("selectedCount").toInt(), selected);
}

TEST_F(KeyActionsTest, BigFilesRowMenuOpensByKey)
{
    kvtest::sparseFile(home.path() + "/Movies/holiday.mov", 300'000'000);
    open();
    showTab(2);
    QObject* screen = find("bigFileScannerView");
    ASSERT_TRUE(screen);
    kvtest::press(find("scanButton"), "scanButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("bigFileRow") != nullptr; }, 10000));
    settle();
    expectRowMenuByKey("bigFileList", "bigFileRowMenu");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(screen->property("menuFilePath").toString().endsWith("/holiday.mov"));
    // Space selects the framed row as a click does.
    QTest::keyClick(win, Qt::Key_Space);
    EXPECT_TRUE(kvtest::waitUntil([&] { auto* bulk = find<QQuickItem>("bulkActions"); return bulk && bulk->isVisible(); }));
}

// The framed process shows its Force Quit; Delete and Return ask for the
// confirmation, and the confirmation's Force Quit ends a stand-in process.
TEST_F(KeyActionsTest, ForceQuitOfTheFramedProcess)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{child};
    // The child runs sleep once its start time is the exec's.
    std::optional<kv::ProcessTable::Entry> entry;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        for (const kv::ProcessTable::Entry& e : kv::ProcessTable::snapshot())
            if (e.pid == child && e.comm == "sleep")
                entry = e;
        return entry.has_value();
    }));

    auto& service = kv::ProcessMonitorService::shared();
    open();
    showTab(6);
    QObject* screen = find("performanceView");
    ASSERT_TRUE(screen);
    // The sheet reads the real list when it opens; the stand-in replaces it once read.
    QSignalSpy fetched(&service, &kv::ProcessMonitorService::processesChanged);
    screen->setProperty("showTaskManager", true);
    QObject* sheet = find("taskManagerSheet");
    ASSERT_TRUE(opened(sheet));
    ASSERT_TRUE(kvtest::waitUntil([&] { return fetched.count() > 0 && !service.isScanActive(); }, 10000));
    service.setRefreshDelayMs(60'000);
    kv::RunningProcess sleeper{QUuid::createUuid(), child, "sleep", entry->rssBytes, {}, false,
                               kv::ProcessTable::open(child, entry->startTime)};
    ASSERT_TRUE(sleeper.handle);
    service.setProcessesForTest({sleeper});

    QQuickItem* list = inList("processList", 40);
    ASSERT_TRUE(list);
    auto* forceQuit = find<QQuickItem>("forceQuitButton");
    ASSERT_TRUE(forceQuit);
    EXPECT_TRUE(kvtest::waitUntil([&] { return forceQuit->parentItem()->opacity() == 1.0; }));
    kvtest::saveShot(win->grabWindow(), "focus-force-quit");

    QObject* alert = find("forceQuitAlert");
    ASSERT_TRUE(alert);
    // Delete asks; Cancel leaves the process running.
    QTest::keyClick(win, Qt::Key_Delete);
    ASSERT_TRUE(opened(alert));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Force Quit sleep?"));
    kvtest::saveShot(win->grabWindow(), "force-quit-alert");
    QTest::keyClick(win, Qt::Key_Escape);
    ASSERT_TRUE(closed(alert));
    QTest::qWait(100);   // proves that nothing happens: Cancel must not end the process
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);
    EXPECT_TRUE(kvtest::waitUntil([&] { return list->hasActiveFocus(); })) << focusName().toStdString();

    // Return asks too; the confirmation's Force Quit ends it.
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(opened(alert));
    kvtest::press(find("alertAcceptButton", alert), "alertAcceptButton");
    int status = 0;
    EXPECT_TRUE(kvtest::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    service.setProcessesForTest({});
    service.setRefreshDelayMs(1000);
}

// The terms text is reached by Tab, shows the ring, and scrolls by key.
TEST_F(KeyActionsTest, WizardTermsScrollByKey)
{
    kv::UserDefaults::standard().setValue("wizardCurrentStep", 2);
    open(false);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("legalStep") != nullptr; }));
    ASSERT_TRUE(kvtest::waitForStill(find("legalStep")));
    QQuickItem* text = kvtest::tabTo(win, "termsText");
    ASSERT_TRUE(text);
    EXPECT_TRUE(kvtest::focusRingShown(text));
    auto* box = find<QQuickItem>("termsBox");
    ASSERT_TRUE(box);
    auto* flick = qvariant_cast<QQuickItem*>(box->property("contentItem"));
    ASSERT_TRUE(flick);
    auto y = [&] { return flick->property("contentY").toReal(); };
    ASSERT_GT(flick->property("contentHeight").toReal(), flick->height());
    EXPECT_EQ(y(), 0);
    QTest::keyClick(win, Qt::Key_Down);
    const qreal line = y();
    EXPECT_GT(line, 0);
    QTest::keyClick(win, Qt::Key_PageDown);
    EXPECT_GT(y(), line);
    QTest::keyClick(win, Qt::Key_End);
    EXPECT_DOUBLE_EQ(y(), flick->property("contentHeight").toReal() - flick->height());
    QTest::keyClick(win, Qt::Key_PageUp);
    EXPECT_LT(y(), flick->property("contentHeight").toReal() - flick->height());
    QTest::keyClick(win, Qt::Key_Up);
    QTest::keyClick(win, Qt::Key_Home);
    EXPECT_EQ(y(), 0);
    kvtest::saveShot(win->grabWindow(), "focus-terms-text");
}

} // namespace
