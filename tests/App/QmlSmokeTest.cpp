#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Window tests draw the application's controls style, as the application
// does: the test main sets it up in every window-test binary.
TEST(QmlSmoke, WindowTestsUseTheApplicationsControlsStyle)
{
    EXPECT_EQ(QQuickStyle::name(), QStringLiteral("Basic"));
}

// Every screen the window can show loads without a QML error or warning,
// with the views' functions compiled to machine code as the application
// compiles them (the other window tests interpret them: QmlTestMain.cpp).
TEST(QmlSmoke, MainWindowShowsEveryTabWithoutWarnings)
{
    qunsetenv("QV4_FORCE_INTERPRETER");
    kvtest::TempHome home;
    QQmlEngine engine;
    kvtest::qmlWarnings().clear();
    auto previous = qInstallMessageHandler(kvtest::captureQmlWarnings);

    QString error;
    std::unique_ptr<QObject> window = kvtest::createMainWindow(engine, true, &error);
    ASSERT_TRUE(window) << error.toStdString();
    QObject* content = window->findChild<QObject*>("contentView");
    ASSERT_TRUE(content);
    for (int tab = -1; tab <= 16; ++tab) {
        content->setProperty("selectedTab", tab);
        kvtest::waitForFrame(qobject_cast<QQuickWindow*>(window.get()));
    }
    content->setProperty("selectedTab", 0);
    kv::UserDefaults::standard().setValue("hasCompletedSetup", false);
    kvtest::waitForFrame(qobject_cast<QQuickWindow*>(window.get()));
    kvtest::drainEvents();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join("\n").toStdString();
}

} // namespace
